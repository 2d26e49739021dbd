#pragma once
// The harms a person met at the program, each met again from where a person
// starts: the program started as main starts it over the loopback servers
// (PersonReach), and driven through the X server with real clicks and keys,
// so that the keyboard goes where the program's focus sends it.

#include "PersonReachFixture.h"

#include "compose/MailWriterWindow.h"
#include "quarlen/IMimeParse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "testsupport/XKeyboard.h"

#include <iostream>

namespace personharms {

using testsupport::waitUntil;

// The HTML text of a message as the sink received it.
inline std::string htmlOf(const std::string &message)
{
    IMimeParse *parser = createIMimeParse();
    parser->loadText(message);
    stString html;
    parser->getHtmlText(html, false);
    destroyIMimeParse(parser);
    return html.text;
}

class PersonHarms : public personreach::PersonReach {
protected:
    // Clicks `at` of `widget` (its middle by default) through the X server,
    // as a person can (testsupport::personPress).
    void click(QWidget *widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(testsupport::personPress(widget, button, at));
    }
    // Double-clicks `at` of `widget` as a person does: the two clicks go
    // out together, not each after the program has handled the last.
    void doubleClick(QWidget *widget, QPoint at = QPoint())
    {
        ASSERT_TRUE(testsupport::personDoubleClick(widget, at));
    }

    // Keys typed and pressed through the X server into whatever has the focus.
    void type(const std::string &text)
    {
        x.type(text);
        testsupport::spin(50);
    }
    void press(KeySym key)
    {
        x.press(key);
        testsupport::spin(50);
    }

    // Clicks into the field and types `text` after what it holds.
    void typeInto(QWidget *field, const std::string &text)
    {
        ASSERT_NO_FATAL_FAILURE(click(field));
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << field->objectName().toStdString();
        type(text);
        // The keys come through the X server when they come: the next step
        // waits until the field holds them.
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            ASSERT_TRUE(waitUntil([&] { return line->text().contains(QString::fromStdString(text)); }))
                << field->objectName().toStdString() << " holds " << line->text().toStdString();
        }
    }

    // A row of a list or tree clicked on its text.
    void clickRow(QAbstractItemView *view, const QModelIndex &index)
    {
        ASSERT_TRUE(index.isValid());
        // A row the model holds but the view has not laid out yet has no
        // place on the screen (see clickMail).
        ASSERT_TRUE(waitUntil([&] { return view->visualRect(index).isValid(); })) << "the view never laid the row out";
        view->scrollTo(index);
        QApplication::processEvents();
        click(view->viewport(), rowPoint(view, index));
    }
    // Where a person clicks a row: on its text, past the toggles at its left.
    static QPoint rowPoint(QAbstractItemView *view, const QModelIndex &index)
    {
        const QRect rect = view->visualRect(index);
        return QPoint(qMin(rect.left() + 60, view->viewport()->width() - 20), rect.center().y());
    }

    // The shown list's row of mail `id` clicked. Mail that comes in while
    // the pointer is on its way moves the rows under it: the click then
    // chooses another mail, and the person, seeing that, clicks the mail's
    // new row (never the same place twice, which would be a double click).
    void clickMail(int id)
    {
        QPoint clicked;
        for (int tries = 0; tries < 5; ++tries) {
            QModelIndex index;
            // The view lays the row out once it has heard of the mail.
            ASSERT_TRUE(waitUntil([&] {
                index = MailListModel::instance()->indexOfId(id, 0);
                return index.isValid() && listView()->visualRect(index).isValid();
            })) << "mail " << id << " is not listed";
            listView()->scrollTo(index);
            QApplication::processEvents();
            const QPoint at = rowPoint(listView(), index);
            if (at == clicked)
                break;
            ASSERT_NO_FATAL_FAILURE(click(listView()->viewport(), at));
            clicked = at;
            const QSet<int> &chosen = listView()->selectedIds();
            if (chosen.contains(id) || chosen.isEmpty())
                break;
            std::cout << "the click on mail " << id << " chose mail " << *chosen.constBegin()
                      << ": the list moved under the pointer; clicking again" << std::endl;
        }
        ASSERT_TRUE(waitUntil([&] { return listView()->selectedIds().contains(id); })) << "mail " << id;
    }

    // The folder tree's row of the folder clicked; returns once the list
    // shows that folder.
    void openFolder(int folderId)
    {
        ASSERT_NO_FATAL_FAILURE(clickRow(folderTree(), MailFolderModel::instance()->folderIndex(folderId)));
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == folderId; }));
    }

    // The mail of `subject` selected and Reply pressed; the writer once it is
    // the active window (null when it never is).
    // `button`: the tool bar's button that opens the writer (a reply by
    // default, "m_forwardButton" for a forward).
    MailWriterWindow *pressReplyOn(const QString &subject, const char *button = "m_replyButton")
    {
        const int id = shownMail(subject);
        EXPECT_NE(id, 0) << "the mail is not listed";
        clickMail(id);
        click(toolButton(button));
        MailWriterWindow *writer = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return (writer = qobject_cast<MailWriterWindow *>(QApplication::activeWindow())) != nullptr;
        })) << "the writer never became the active window";
        return writer;
    }

    // Send pressed on a writer window; the HTML text of the one message
    // the sink received.
    std::string sendAndReadSent(QWidget *writer)
    {
        click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn")));
        std::vector<testservers::Delivery> sent;
        EXPECT_TRUE(waitUntil([&] { return !(sent = servers.deliveriesBy(account)).empty(); })) << "nothing was sent";
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? std::string() : htmlOf(sent[0].data);
    }

    QString shotName(const char *step) const
    {
        return QStringLiteral("personharms-%1-%2").arg(QLatin1String(step), QLatin1String(GetParam()));
    }
    void shoot(QWidget *widget, const char *step)
    {
        testsupport::spin(200);
        testsupport::saveShot(widget->grab().toImage(), shotName(step));
    }

    XKeyboard x;
};

} // namespace personharms
