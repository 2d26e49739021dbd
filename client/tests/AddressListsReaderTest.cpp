// The reader pane's header for mails whose names hold what addresses are made
// of: every link goes to the address the field writes, never to one a name
// holds (on Xvfb, through the store and the real body road).
#include "AddressListsCases.h"
#include "ReaderFixture.h"

#include "basewidgets/TextUtil.h"
#include "testsupport/OldRowsOfNames.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// The header's links in order: (target, text shown).
QList<std::pair<QString, QString>> HeaderLinks(const QTextDocument *document)
{
    QList<std::pair<QString, QString>> links;
    int lastEnd = -1; // where the last link's fragment ended
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (href.isEmpty())
                continue;
            if (!links.isEmpty() && links.last().first == href && fragment.position() == lastEnd)
                links.last().second += fragment.text(); // one link in several fragments
            else
                links.append({href, fragment.text()});
            lastEnd = fragment.position() + fragment.length();
        }
    }
    return links;
}

class AddressListsReader : public MailReaderPane {};

} // namespace

TEST_F(AddressListsReader, HeaderLinksGoToTheWrittenAddresses)
{
    for (const AddressListsCase &c : kAddressListsCases) {
        SCOPED_TRACE(c.what);
        const int id = importMail(AddressListsMail(c), inbox);
        ASSERT_GT(id, 0);
        show(id);
        const auto links = HeaderLinks(reader->mailHeader()->document());
        QStringList targets;
        for (const auto &link : links)
            targets << link.first;
        EXPECT_EQ(targets, QStringList{c.sender} + c.recipients + c.copies)
            << reader->mailHeader()->toHtml().toStdString();
        ASSERT_FALSE(links.isEmpty());
        EXPECT_EQ(links.first().second, c.senderName);
        EXPECT_FALSE(reader->mailHeader()->toPlainText().contains(QStringLiteral("corp.example>")));
    }
}

// Rows an earlier build stored, names never quoted ("(...)", '.', '@' as
// read), and the next build's quoted ones: each address links under its name.
class StoredFormsReadAsBeforeReader : public MailReaderPane {
protected:
    int stored(const std::string &sender, const std::string &recipients)
    {
        const int id = importMail(AddressListsMail(kAddressListsCases[0]), inbox);
        EXPECT_GT(id, 0);
        CMailInfo row = mailOf(static_cast<unsigned>(id));
        row.sSender = sender;
        row.sReceiver = recipients;
        row.sCcReceiver.clear();
        EXPECT_TRUE(db->setMail(static_cast<unsigned>(id), row));
        return id;
    }
};

TEST_F(StoredFormsReadAsBeforeReader, StoredAddressesLinkUnderTheirNames)
{
    const struct {
        const char *stored;
        QString address;
        QString name;
    } cases[] = {
        {"Bob :-(<bob@example.com>", "bob@example.com", "Bob :-("},
        {"Wang (temp<wang@example.com>", "wang@example.com", "Wang (temp"},
        {"Smith (Sales)<smith@example.com>", "smith@example.com", "Smith (Sales)"},
        {"J. Smith<j.smith@example.com>", "j.smith@example.com", "J. Smith"},
        {"\"J. Smith\"<j.smith@example.com>", "j.smith@example.com", "J. Smith"},
        {"wei@home<wei@example.com>", "wei@example.com", "wei@home"},
        {"'Bob Smith'<b@example.com>", "b@example.com", "'Bob Smith'"},
        {"Smith, John<john@example.com>", "john@example.com", "Smith, John"},
        {"\"Boss <boss@corp.example>\"<attacker@evil.example>", "attacker@evil.example",
         "Boss <boss@corp.example>"},
    };
    // Each form as the sender, and all of them as one list an earlier build
    // joined, each entry followed by ';'.
    std::string list;
    QStringList addresses, names;
    for (const auto &c : cases) {
        list += std::string(c.stored) + ";";
        addresses << c.address;
        names << c.name;
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        show(stored(c.stored, list));
        const auto links = HeaderLinks(reader->mailHeader()->document());
        QStringList targets, texts;
        for (const auto &link : links) {
            targets << link.first;
            texts << link.second;
        }
        EXPECT_EQ(targets, QStringList{c.address} + addresses) << reader->mailHeader()->toHtml().toStdString();
        EXPECT_EQ(texts, QStringList{c.name} + names);
    }
}

// Addresses that a header names with a blank inside (kept whole by the
// reader of header fields), as this build and an earlier one stored them:
// no link to any part of them, the text shown as written; their neighbours
// with characters an attribute must escape link to exactly their address.
class LinksNameTheirAddressReader : public StoredFormsReadAsBeforeReader {};

TEST_F(LinksNameTheirAddressReader, OnlyASingleAddressIsLinked)
{
    const struct {
        const char *stored;
        QString link; // "" for none
    } cases[] = {
        {"Boss<boss@corp.example attacker@evil.example>", ""},
        {"boss<boss@corp.example attacker@evil.example>", ""},
        {"Boss<boss@corp.example <attacker@evil.example>", ""},
        {"Boss<boss@corp.example\tattacker@evil.example>", ""},
        {"Boss<boss@corp.exampleattacker@evil.example>", ""},
        {"Boss<boss@corp.example>", "boss@corp.example"},
        {"O'Brien<o'brien@example.com>", "o'brien@example.com"},
        {"A & B<a&b@example.com>", "a&b@example.com"},
        {"用户<用户@例子.广告>", "用户@例子.广告"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        show(stored(c.stored, c.stored));
        const auto links = HeaderLinks(reader->mailHeader()->document());
        const QString plain = reader->mailHeader()->toPlainText();
        if (c.link.isEmpty()) {
            EXPECT_TRUE(links.isEmpty()) << reader->mailHeader()->toHtml().toStdString();
            // Shown whole, as sender and as recipient.
            EXPECT_EQ(plain.count(QStringLiteral("boss@corp.example")), 2) << plain.toStdString();
            EXPECT_EQ(plain.count(QStringLiteral("attacker@evil.example")), 2) << plain.toStdString();
        } else {
            ASSERT_EQ(links.size(), 2) << reader->mailHeader()->toHtml().toStdString();
            EXPECT_EQ(links[0].first, c.link);
            EXPECT_EQ(links[1].first, c.link);
            EXPECT_EQ(links[0].second, MailAddressName(QString::fromUtf8(c.stored)));
        }
    }
}

// Rows whose names carry a '<', as the first builds stored them from an
// encoded name (unquoted) and later ones quoted: each links to the mail's own
// address under its name; a forged address after such a name links nowhere.
class NamesWithBracketsReader : public StoredFormsReadAsBeforeReader {};

TEST_F(NamesWithBracketsReader, SendersAndRecipientsLinkToTheirOwnAddress)
{
    const struct {
        const char *stored;
        QString link; // "" for none
        QString name;
    } cases[] = {
        {"张三 <zhang<a@x.example>", "a@x.example", QString::fromUtf8("张三 <zhang")},
        {"Boss <b@x.example><own@x.example>", "own@x.example", "Boss <b@x.example>"},
        {"Boss<b@x.example><own@x.example>", "own@x.example", "Boss<b@x.example>"},
        {"\"张三 <zhang\"<a@x.example>", "a@x.example", QString::fromUtf8("张三 <zhang")},
        {"\"Boss <b@x.example>\"<own@x.example>", "own@x.example", "Boss <b@x.example>"},
        {"张三 <zhang<boss@corp.example <attacker@evil.example>", "", QString()},
        {"Boss<boss@corp.example<attacker@evil.example>", "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        show(stored(c.stored, std::string(c.stored) + ";Ann<ann@x.example>;"));
        const auto links = HeaderLinks(reader->mailHeader()->document());
        QStringList targets, texts;
        for (const auto &link : links) {
            targets << link.first;
            texts << link.second;
        }
        if (c.link.isEmpty()) {
            EXPECT_EQ(targets, QStringList{"ann@x.example"}) << reader->mailHeader()->toHtml().toStdString();
            EXPECT_EQ(reader->mailHeader()->toPlainText().count(QStringLiteral("attacker@evil.example")), 2);
        } else {
            EXPECT_EQ(targets, (QStringList{c.link, c.link, "ann@x.example"}))
                << reader->mailHeader()->toHtml().toStdString();
            EXPECT_EQ(texts, (QStringList{c.name, c.name, "Ann"}));
        }
    }
}

// Rows of names that hold a '<' with no blank before it, in the form of each
// build that stored them: as the sender and among the recipients, each links
// to the address the row meant under its name; a row that stays whole is
// shown as written and links nowhere.
class OldRowsOfNamesWithBracketsReader : public StoredFormsReadAsBeforeReader {};

TEST_F(OldRowsOfNamesWithBracketsReader, EachRowLinksToTheAddressItMeant)
{
    for (const testsupport::OldNameRow &row : testsupport::OldRowsOfNames("own@x.example")) {
        SCOPED_TRACE(row.build + ": " + row.stored);
        show(stored(row.stored, row.stored + ";Ann<ann@x.example>;"));
        const auto links = HeaderLinks(reader->mailHeader()->document());
        QStringList targets, texts;
        for (const auto &link : links) {
            targets << link.first;
            texts << link.second;
        }
        const QString html = reader->mailHeader()->toHtml();
        if (row.address.empty()) {
            EXPECT_EQ(targets, QStringList{"ann@x.example"}) << html.toStdString();
            EXPECT_EQ(reader->mailHeader()->toPlainText().count(QString::fromStdString(row.stored)), 2)
                << reader->mailHeader()->toPlainText().toStdString();
        } else {
            const QString address = QString::fromStdString(row.address);
            const QString name = QString::fromStdString(row.name);
            EXPECT_EQ(targets, (QStringList{address, address, "ann@x.example"})) << html.toStdString();
            EXPECT_EQ(texts, (QStringList{name, name, "Ann"}));
        }
    }
}
