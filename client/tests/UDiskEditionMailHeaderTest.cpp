// The reader's header block in both editions: an address under the mouse
// fills the contact card only in the desktop edition.
#include "UDiskEditionTest.h"

#include "browse/MailHeader.h"

#include "addressbook/WContactInfoDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

// A synthetic mouse move over the link drives the whole check: the stub provider records each
// address it is asked about, and the card's visibility is read afterwards.
TEST(UDiskEditionMailHeader, AnAddressOpensACardOnlyInTheDesktopEdition)
{
    QStringList asked;
    // The callback captures the local list by reference, so the empty provider set at the end has
    // to replace it before the list goes out of scope.
    SetContactCardProvider([&](const QString &, const QString &address, ContactCard &card) {
        asked << address;
        card.name = "Alice";
        return true;
    });
    MailHeader header;
    header.setAccountAddress("me@x.com");
    header.setHtml("<a href=alice@x.com>Alice</a> plain text");
    header.resize(400, 80);
    header.show();
    QApplication::processEvents();
    // A fresh cursor stands at the document's start, so this rectangle marks the left edge of the
    // link; 5 pixels further right lies within "Alice", not on its border.
    const QRect link = header.cursorRect(QTextCursor(header.document()));
    const QPoint onLink(link.x() + 5, link.center().y());
    QMouseEvent move(QEvent::MouseMove, onLink, header.viewport()->mapToGlobal(onLink), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header.viewport(), &move);

    EXPECT_EQ(asked, ForEdition(QStringList{"alice@x.com"}, QStringList{}));
    const bool cardShows = MailHeader::contactCard() && MailHeader::contactCard()->isVisible();
    EXPECT_EQ(cardShows, ForEdition(true, false));
    // The card is reached through a static accessor, not through the local header, so it is hidden
    // here lest it stay on screen for later tests.
    if (MailHeader::contactCard())
        MailHeader::contactCard()->hide();
    SetContactCardProvider({});
}
