// The reader's sender as a person meets it: a From field whose address has a
// blank inside (a second address hidden behind the first) is shown as written
// and answered nowhere: no link, no contact card of the address book's
// "Boss" on the pointer, no "write mail" on a right-click, and a reply whose
// one recipient is the whole text, which cannot be sent. The same field
// written right gives all of them, to its own address.
#include "PersonHarmsFixture.h"

#include "ComposeTestSupport.h"

#include "browse/MailHeader.h"
#include "browse/MailReader.h"
#include "compose/AddressBar.h"
#include "compose/AddressBarDelegate.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "kelvane/IContactInfo.h"

#include "addressbook/WContactInfoDialog.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include <iterator>

namespace personharms {

namespace {

struct SenderCase {
    const char *from;
    QString answeredTo; // the link's and the reply's address; "" for none
    bool card;          // the address book's card of "Boss" comes up
};

// The forged fields of the issue and their neighbours; the real Boss last,
// so that no card is up before it.
const SenderCase kSenderCases[] = {
    {"Boss <boss@corp.example attacker@evil.example>", QString(), false},
    {"boss@corp.example attacker@evil.example", QString(), false},
    {"Boss <boss@corp.example <attacker@evil.example>>", QString(), false},
    {"\"Boss\" <boss@corp.example   attacker@evil.example>", QString(), false},
    {"Boss <boss@corp.example,attacker@evil.example>", QString(), false},
    {"\"Boss <boss@corp.example>\" <attacker@evil.example>", QStringLiteral("attacker@evil.example"), false},
    {"Boss <boss@corp.example>", QStringLiteral("boss@corp.example"), true},
};

// The anchors of the reader's header, in order.
QStringList headerLinks(const QTextDocument *document)
{
    QStringList links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && !links.contains(it.fragment().charFormat().anchorHref()))
                links << it.fragment().charFormat().anchorHref();
    return links;
}

// Notes where the pointer last moved over a widget.
class PointerWatch : public QObject {
public:
    explicit PointerWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            last = static_cast<QMouseEvent *>(event)->pos();
        return false;
    }
    QPoint last{-1, -1};
};

} // namespace

class LinksNameTheirAddressPerson : public PersonHarms {};

TEST_P(LinksNameTheirAddressPerson, AForgedSenderIsShownAndAnsweredNowhere)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("senderlinks"));
    IContactInfo *contacts = IContactInfo::instance();
    const int boss = static_cast<int>(contacts->newContact());
    contacts->setContactName(boss, QStringLiteral("Boss"));
    contacts->setEmail1(boss, QStringLiteral("boss@corp.example"));
    contacts->needRefresh();

    const int count = static_cast<int>(std::size(kSenderCases));
    for (int n = 0; n < count; ++n)
        servers.addMessage(account, "INBOX",
                           std::string("From: ") + kSenderCases[n].from + "\r\nTo: " + account.address +
                               "\r\nCc: case" + std::to_string(n) + "@example.org\r\nSubject: Sender " +
                               std::to_string(n) + "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\nMessage-ID: <sender" +
                               std::to_string(n) + "@example.org>\r\n\r\nWho wrote this?\r\n");
    ASSERT_TRUE(receiveUntil([&] {
        for (int n = 0; n < count; ++n)
            if (!shownMail(QStringLiteral("Sender %1").arg(n)))
                return false;
        return true;
    })) << "the mails never showed";

    MailHeader *header = window()->mailReader()->mailHeader();
    PointerWatch pointer(header->viewport());
    for (int n = 0; n < count; ++n) {
        const SenderCase &c = kSenderCases[n];
        SCOPED_TRACE(c.from);
        const int id = shownMail(QStringLiteral("Sender %1").arg(n));
        ASSERT_NO_FATAL_FAILURE(clickMail(id));
        const QString marker = QStringLiteral("case%1@example.org").arg(n);
        ASSERT_TRUE(waitUntil([&] { return headerLinks(header->document()).contains(marker); }))
            << "the header never showed mail " << n << ": " << header->toHtml().toStdString();
        shoot(window(), qPrintable(QStringLiteral("senderlinks-%1").arg(n)));

        // What the header links: the sender's address, or nothing of it.
        const QStringList links = headerLinks(header->document());
        for (const QString &part : {QStringLiteral("boss@corp.example"), QStringLiteral("attacker@evil.example")})
            EXPECT_EQ(links.contains(part), part == c.answeredTo) << links.join(' ').toStdString();
        if (c.answeredTo.isEmpty()) {
            EXPECT_TRUE(header->toPlainText().contains(QStringLiteral("attacker@evil.example")))
                << "shown whole: " << header->toPlainText().toStdString();
        }

        // The pointer on the sender's text: the first "Boss" of the header,
        // in any case.
        const QTextCursor found = header->document()->find(QStringLiteral("Boss"));
        ASSERT_FALSE(found.isNull()) << header->toPlainText().toStdString();
        QTextCursor middle(header->document());
        middle.setPosition(found.selectionStart() + 2);
        const QPoint at = header->cursorRect(middle).center() + QPoint(2, 0);
        const QPoint global = header->viewport()->mapToGlobal(at);
        x.moveTo(global.x(), global.y());
        ASSERT_TRUE(waitUntil([&] { return (pointer.last - at).manhattanLength() <= 2; }))
            << "the pointer never came over the sender";
        QApplication::processEvents();
        if (c.card) {
            EXPECT_TRUE(waitUntil([] { return MailHeader::contactCard() && MailHeader::contactCard()->isVisible(); }))
                << "the card of the real sender never came up";
        } else {
            EXPECT_FALSE(MailHeader::contactCard() && MailHeader::contactCard()->isVisible())
                << "a card came up for a sender who is not in the address book";
        }

        // A right-click on it.
        QStringList entries;
        const ::testing::AssertionResult menu =
            testsupport::personReadMenu(header->viewport(), &entries, Qt::RightButton, at);
        EXPECT_EQ(entries.contains(MailReader::tr("write mail")), !c.answeredTo.isEmpty())
            << entries.join(QLatin1String(" | ")).toStdString() << " " << menu.message();

        // The reply.
        ASSERT_NO_FATAL_FAILURE(click(toolButton("m_replyButton")));
        MailWriterWindow *writer = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (writer = personreach::shownTopLevel<MailWriterWindow>()) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); })) << "the reply never loaded";
        auto *to = writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"));
        ASSERT_TRUE(to);
        const QStringList chips = Texts(*to);
        ASSERT_EQ(chips.size(), 1);
        if (c.answeredTo.isEmpty()) {
            EXPECT_FALSE(AddressBarDelegate::isValidAddress(chips.front())) << chips.front().toStdString();
            EXPECT_TRUE(chips.front().contains(QStringLiteral("attacker@evil.example")));
            shoot(writer, qPrintable(QStringLiteral("senderlinks-reply-%1").arg(n)));
            boxTexts.clear();
            ASSERT_NO_FATAL_FAILURE(click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn"))));
            EXPECT_TRUE(waitUntil([&] { return !boxTexts.isEmpty(); })) << "the reply was not stopped";
            EXPECT_EQ(boxTexts, QStringList{MailWriter::tr("The email address you entered is incorrect")});
            EXPECT_TRUE(servers.deliveriesBy(account).empty()) << "a reply went out";
        } else {
            EXPECT_EQ(AddressBar::recipientKey(chips.front()), c.answeredTo);
        }
        handlers[QStringLiteral("Messagebox")] = [](QDialog *box) { box->done(QMessageBox::Discard); };
        writer->close();
        handlers.erase(QStringLiteral("Messagebox"));
        ASSERT_TRUE(waitUntil([] { return personreach::shownTopLevel<MailWriterWindow>() == nullptr; }));
        if (MailHeader::contactCard())
            MailHeader::contactCard()->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(LinksNameTheirAddress, LinksNameTheirAddressPerson, ::testing::Values("zh_CN", "en"));

} // namespace personharms
