#pragma once
// The harms a person met at the program, each met again from where a person
// starts: the program started as main starts it over the loopback servers
// (PersonReach), and driven through the X server with real clicks and keys,
// so that the keyboard goes where the program's focus sends it.

#include "PersonReachFixture.h"

#include "quarlen/IMimeParse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "XKeyboard.h"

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
    // Clicks `at` of `widget` (its middle by default) through the X server.
    // A normal window under the click takes the keyboard first, as a window
    // manager gives it on a click (the suite's Xvfb runs none).
    void click(QWidget *widget, QPoint at = QPoint(-1, -1), unsigned button = 1)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << widget->objectName().toStdString();
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        QWidget *top = widget->window();
        if (!(top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip))
            focusWindow(top);
        const QPoint global = widget->mapToGlobal(at);
        x.click(global.x(), global.y(), button);
        testsupport::spin(50);
    }

    // The top-level window gets the X keyboard focus.
    void focusWindow(QWidget *top)
    {
        ASSERT_TRUE(x.display()) << "no X server";
        XSetInputFocus(x.display(), top->winId(), RevertToParent, CurrentTime);
        XSync(x.display(), False);
        EXPECT_TRUE(waitUntil([top] { return QApplication::activeWindow() == top; }))
            << top->metaObject()->className() << " never became the active window";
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

    // The item `text` of the next menu that opens, clicked through the X
    // server once the menu shows (a menu runs a loop of its own).
    void chooseFromNextMenu(const QString &text)
    {
        auto *poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [this, poll, text] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            for (QAction *action : menu->actions())
                if (action->isVisible() && action->text().contains(text)) {
                    const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
                    x.click(at.x(), at.y());
                    return;
                }
            ADD_FAILURE() << "no menu item " << text.toStdString();
            menu->close();
        });
        poll->start();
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
        view->scrollTo(index);
        QApplication::processEvents();
        const QRect rect = view->visualRect(index);
        click(view->viewport(), QPoint(qMin(rect.left() + 60, view->viewport()->width() - 20), rect.center().y()));
    }

    // The shown list's row of mail `id` clicked.
    void clickMail(int id)
    {
        const QModelIndex index = MailListModel::instance()->indexOfId(id, 0);
        ASSERT_TRUE(index.isValid()) << "mail " << id << " is not listed";
        ASSERT_NO_FATAL_FAILURE(clickRow(listView(), index));
        ASSERT_TRUE(waitUntil([&] { return listView()->selectedIds().contains(id); })) << "mail " << id;
    }

    // The folder tree's row of the folder clicked; returns once the list
    // shows that folder.
    void openFolder(int folderId)
    {
        ASSERT_NO_FATAL_FAILURE(clickRow(folderTree(), MailFolderModel::instance()->folderIndex(folderId)));
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == folderId; }));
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
