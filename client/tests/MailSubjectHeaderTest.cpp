// The reader's subject line and header block (offscreen widgets).
#include "browse/MailHeader.h"
#include "browse/MailSubject.h"

#include "addressbook/WContactInfoDialog.h"

#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

// Checks two widgets of the mail reader by driving them directly: the subject label with its line
// breaking and context menu, and the header block with its contact card. The subject test compares
// returned strings, then asks for the menu by emitting the request signal and reads the copy
// action once the menu is up. The header test installs a card provider that records its calls,
// sends made-up mouse moves to the viewport and clears the provider at the end, because the lambda
// refers to a local list.
TEST(MailSubject, LongLetterRunsAreBrokenOthersStay)
{
    const QString letters300 = QString(300, QLatin1Char('a'));
    ASSERT_GE(GetStringWidth(letters300), 720);
    const QString broken = MailSubject::brokenSubject(letters300);
    // The 300 letters come back as 102, 102 and 96, with a space after each part, the last one
    // too: 303 characters.
    EXPECT_EQ(broken, letters300.left(102) + " " + letters300.mid(102, 102) + " " + letters300.mid(204) + " ");
    const struct {
        QString subject;
    } unchanged[] = {
        {QString(99, QLatin1Char('x'))},
        {QString(300, QLatin1Char('7'))},
        {QString(300, QChar(0x4E2D))},
        {QString(20, QLatin1Char('b')) + " " + QString(101, QLatin1Char('c'))},  // the run ends the word
    };
    for (const auto &c : unchanged)
        EXPECT_EQ(MailSubject::brokenSubject(c.subject), c.subject) << c.subject.size();
    EXPECT_EQ(MailSubject::brokenSubject("x  " + letters300), "x  " + broken) << "two spaces stay two";

    // Shown as plain text, whatever it looks like.
    MailSubject subject;
    subject.setSubject("<b>bold</b> <img src=\"file:///etc/x.png\">");
    EXPECT_EQ(subject.textFormat(), Qt::PlainText);
    EXPECT_EQ(subject.text(), "<b>bold</b> <img src=\"file:///etc/x.png\">");
    subject.show();
    emit subject.customContextMenuRequested(QPoint(1, 1));
    EXPECT_FALSE(subject.copyAction()->isEnabled());
    subject.menu()->hide();
    subject.setSelection(0, 3);
    emit subject.customContextMenuRequested(QPoint(1, 1));
    EXPECT_TRUE(subject.copyAction()->isEnabled());
    subject.menu()->hide();
}

TEST(MailHeader, CardIsFilledOncePerLinkAndNeverWhileDragging)
{
    QStringList asked;
    SetContactCardProvider([&](const QString &account, const QString &address, ContactCard &card) {
        asked << account + "|" + address;
        card.name = "Alice";
        return true;
    });
    MailHeader header;
    header.setAccountAddress("me@x.com");
    header.setHtml("<a href=alice@x.com>Alice</a> plain text");
    header.resize(400, 80);
    header.show();
    QApplication::processEvents();
    // A cursor made from the document stands at its start, where the link begins, so this
    // rectangle gives the link's left edge and its row.
    const QRect link = header.cursorRect(QTextCursor(header.document()));
    const QPoint onLink(link.x() + 5, link.center().y());
    const QPoint onText(header.viewport()->width() - 20, link.center().y());

    auto move = [&](const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, at, header.viewport()->mapToGlobal(at), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(header.viewport(), &event);
    };
    move(onLink, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty()) << "dragging a selection";
    move(onLink, Qt::NoButton);
    move(onText, Qt::NoButton);
    move(onLink, Qt::NoButton);
    // Three moves without a button, onto the link, off it and back, lead to a single request; the
    // drag before them added none.
    EXPECT_EQ(asked, QStringList{"me@x.com|alice@x.com"});
    ASSERT_NE(MailHeader::contactCard(), nullptr);
    EXPECT_EQ(MailHeader::contactCard()->card().name, "Alice");
    EXPECT_TRUE(MailHeader::contactCard()->isVisible());
    MailHeader::contactCard()->hide();
    SetContactCardProvider({});
}
