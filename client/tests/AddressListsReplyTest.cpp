// Replies to mails whose names hold what addresses are made of: the reply goes
// to the address the From field writes, reply-all adds the To and Cc
// addresses, and the quote header links each of them (on Xvfb, with the real
// mail facade).
#include "AddressListsCases.h"
#include "WriterFixture.h"

#include "compose/AddressBarDelegate.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WebWait.h"
#include "testsupport/OldRowsOfNames.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class AddressListsReply : public WriterFixture {
protected:
    QStringList keys(const char *name) const
    {
        QStringList out;
        const AddressBar *chips = bar(name);
        for (int row = 0; row < chips->count(); ++row)
            out << AddressBar::recipientKey(chips->item(row)->text());
        return out;
    }

    // The quote header's links: "target|text".
    QStringList quoteLinks()
    {
        content(); // waits for the document
        QVariant result;
        EXPECT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(), QStringLiteral(R"JS(
JSON.stringify(Array.from(document.querySelectorAll('blockquote[type=cite] a')).map(function (a) {
  return decodeURIComponent(a.getAttribute('href')) + '|' + a.textContent;
})))JS"),
                                  &result));
        QStringList out;
        for (const QJsonValue &v : QJsonDocument::fromJson(result.toString().toUtf8()).array())
            out << v.toString();
        return out;
    }
};

} // namespace

TEST_F(AddressListsReply, RepliesAndTheQuoteHeaderTakeTheWrittenAddresses)
{
    for (const AddressListsCase &c : kAddressListsCases) {
        SCOPED_TRACE(c.what);
        const int id = importMail(AddressListsMail(c), inbox);
        ASSERT_GT(id, 0);
        cacheBody(id, "<p>Body of the mail</p>");

        open(id, WriteType::WriteReply);
        EXPECT_EQ(keys("m_addresseeEdit"), QStringList{c.sender});
        const QStringList links = quoteLinks();
        ASSERT_FALSE(links.isEmpty());
        EXPECT_EQ(links.first(), QStringLiteral("mailto:%1|%2").arg(c.sender, c.senderName));
        QStringList targets;
        for (const QString &link : links)
            targets << link.section(QLatin1Char('|'), 0, 0);
        QStringList expected;
        for (const QString &address : QStringList{c.sender} + c.recipients + c.copies)
            expected << QStringLiteral("mailto:") + address;
        EXPECT_EQ(targets, expected);

        open(id, WriteType::WriteReplyAll);
        EXPECT_EQ(keys("m_addresseeEdit"), QStringList{c.sender} + c.recipients);
        EXPECT_EQ(keys("m_carbonCopyEdit"), c.copies);
    }
}

namespace {

// The reply tests over a row whose sender and recipients are as a build
// stored them.
class StoredRowReply : public AddressListsReply {
protected:
    int stored(const std::string &sender, const std::string &recipients)
    {
        const int id = importMail(AddressListsMail(kAddressListsCases[0]), inbox);
        EXPECT_GT(id, 0);
        CMailInfo row;
        EXPECT_TRUE(db->getMail(static_cast<unsigned>(id), row));
        row.sSender = sender;
        row.sReceiver = recipients;
        row.sCcReceiver.clear();
        EXPECT_TRUE(db->setMail(static_cast<unsigned>(id), row));
        cacheBody(id, "<p>Body of the mail</p>");
        return id;
    }
};

} // namespace

// A reply's chip writes the sender's name as the row holds it: no quote marks
// for a '.', the "(...)" and the '@' kept, quotes only where the chip needs
// them; the quote header links the address under that name.
class StoredFormsReadAsBeforeReply : public StoredRowReply {};

TEST_F(StoredFormsReadAsBeforeReply, ChipsAndQuoteHeaderKeepTheStoredNames)
{
    const struct {
        const char *stored;
        QString chip;
        QString address;
        QString name;
    } cases[] = {
        {"J. Smith<j@x.example>", "J. Smith<j@x.example>", "j@x.example", "J. Smith"},
        {"\"J. Smith\"<j@x.example>", "J. Smith<j@x.example>", "j@x.example", "J. Smith"},
        {"Smith (Sales)<s@x.example>", "Smith (Sales)<s@x.example>", "s@x.example", "Smith (Sales)"},
        {"Bob :-(<bob@example.com>", "Bob :-(<bob@example.com>", "bob@example.com", "Bob :-("},
        {"Wang (temp<wang@example.com>", "Wang (temp<wang@example.com>", "wang@example.com", "Wang (temp"},
        {"wei@home<wei@example.com>", "wei@home<wei@example.com>", "wei@example.com", "wei@home"},
        {"Smith, John<john@x.example>", "\"Smith, John\"<john@x.example>", "john@x.example", "Smith, John"},
        {"\"Boss <boss@corp.example>\"<attacker@evil.example>", "\"Boss <boss@corp.example>\"<attacker@evil.example>",
         "attacker@evil.example", "Boss <boss@corp.example>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        open(stored(c.stored, "Me<own@x.example>;"), WriteType::WriteReply);
        EXPECT_EQ(Texts(*bar("m_addresseeEdit")), QStringList{c.chip});
        EXPECT_TRUE(AddressBarDelegate::isValidAddress(c.chip));
        const QStringList links = quoteLinks();
        ASSERT_FALSE(links.isEmpty());
        EXPECT_EQ(links.first(), QStringLiteral("mailto:%1|%2").arg(c.address, c.name));
    }
}

// A sender whose address has a blank inside (as this build and an earlier one
// stored it): the reply names no part of it (its one chip is the whole text,
// which cannot be sent), reply-all adds no part of it, and the quote header
// quotes it as written without a link.
class LinksNameTheirAddressReply : public StoredRowReply {};

TEST_F(LinksNameTheirAddressReply, NoReplyGoesToAPartOfTheAddress)
{
    for (const char *sender : {"Boss<boss@corp.example attacker@evil.example>",
                               "boss<boss@corp.example attacker@evil.example>",
                               "Boss<boss@corp.example <attacker@evil.example>"}) {
        SCOPED_TRACE(sender);
        const int id = stored(sender, "Me<own@x.example>;Ann<ann@x.example>;");
        open(id, WriteType::WriteReply);
        const QStringList chips = Texts(*bar("m_addresseeEdit"));
        ASSERT_EQ(chips.size(), 1);
        EXPECT_FALSE(AddressBarDelegate::isValidAddress(chips.front()));
        for (const QString &key : keys("m_addresseeEdit")) {
            EXPECT_NE(key, QStringLiteral("boss@corp.example"));
            EXPECT_NE(key, QStringLiteral("attacker@evil.example"));
        }
        EXPECT_EQ(quoteLinks(),
                  (QStringList{QStringLiteral("mailto:own@x.example|Me"), QStringLiteral("mailto:ann@x.example|Ann")}));
        EXPECT_TRUE(content().contains(QStringLiteral("attacker@evil.example")));

        open(id, WriteType::WriteReplyAll);
        QStringList all = keys("m_addresseeEdit") + keys("m_carbonCopyEdit");
        EXPECT_FALSE(all.contains(QStringLiteral("boss@corp.example"))) << all.join(' ').toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("attacker@evil.example"))) << all.join(' ').toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("ann@x.example")));
    }
}

// A reply to a row whose sender's name carries a '<' (the first builds'
// unquoted form and the later quoted one): its chip goes to the mail's own
// address under that name, and the quote header links it there.
class NamesWithBracketsReply : public StoredRowReply {};

TEST_F(NamesWithBracketsReply, TheChipAndTheQuoteHeaderGoToTheMailsOwnAddress)
{
    const struct {
        const char *stored;
        QString address;
        QString name;
    } cases[] = {
        {"张三 <zhang<a@x.example>", "a@x.example", QString::fromUtf8("张三 <zhang")},
        {"Boss <b@x.example><own@x.example>", "own@x.example", "Boss <b@x.example>"},
        {"Boss<b@x.example><own@x.example>", "own@x.example", "Boss<b@x.example>"},
        {"\"张三 <zhang\"<a@x.example>", "a@x.example", QString::fromUtf8("张三 <zhang")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        open(stored(c.stored, "Me<me@x.example>;"), WriteType::WriteReply);
        const QStringList chips = Texts(*bar("m_addresseeEdit"));
        ASSERT_EQ(chips.size(), 1);
        EXPECT_EQ(chips.front(), NameAddressText(c.name, c.address));
        EXPECT_TRUE(AddressBarDelegate::isValidAddress(chips.front()));
        EXPECT_EQ(keys("m_addresseeEdit"), QStringList{c.address});
        const QStringList links = quoteLinks();
        ASSERT_FALSE(links.isEmpty());
        EXPECT_EQ(links.first(), QStringLiteral("mailto:%1|%2").arg(c.address, c.name));
    }
}

// A reply to a row whose sender's name holds a '<' with no blank before it,
// in the form of each build that stored it: its one chip goes to the address
// the row meant under that name and the quote header links it there; a row
// that stays whole gives a chip that cannot be sent and no link, and
// reply-all adds no part of it.
class OldRowsOfNamesWithBracketsReply : public StoredRowReply {};

TEST_F(OldRowsOfNamesWithBracketsReply, TheChipAndTheQuoteHeaderGoToTheAddressTheRowMeant)
{
    for (const testsupport::OldNameRow &row : testsupport::OldRowsOfNames("own@x.example")) {
        SCOPED_TRACE(row.build + ": " + row.stored);
        const int id = stored(row.stored, "Me<me@x.example>;" + row.stored + ";");
        open(id, WriteType::WriteReply);
        const QStringList chips = Texts(*bar("m_addresseeEdit"));
        ASSERT_EQ(chips.size(), 1);
        const QStringList links = quoteLinks();
        ASSERT_FALSE(links.isEmpty());
        if (row.address.empty()) {
            EXPECT_FALSE(AddressBarDelegate::isValidAddress(chips.front())) << chips.front().toStdString();
            EXPECT_EQ(links, QStringList{QStringLiteral("mailto:me@x.example|Me")});
            open(id, WriteType::WriteReplyAll);
            for (const QString &key : keys("m_addresseeEdit") + keys("m_carbonCopyEdit")) {
                EXPECT_NE(key, QStringLiteral("own@x.example"));
                EXPECT_NE(key, QStringLiteral("b@x.example"));
            }
        } else {
            const QString address = QString::fromStdString(row.address);
            const QString name = QString::fromStdString(row.name);
            // A chip drops a name's quote marks.
            EXPECT_EQ(chips.front(), NameAddressText(QString(name).remove(QLatin1Char('"')), address));
            EXPECT_TRUE(AddressBarDelegate::isValidAddress(chips.front()));
            EXPECT_EQ(keys("m_addresseeEdit"), QStringList{address});
            EXPECT_EQ(links.first(), QStringLiteral("mailto:%1|%2").arg(address, name));
            EXPECT_EQ(links.size(), 3) << links.join(' ').toStdString();
        }
    }
}
