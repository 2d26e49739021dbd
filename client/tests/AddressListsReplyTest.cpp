// Replies to mails whose names hold what addresses are made of: the reply goes
// to the address the From field writes, reply-all adds the To and Cc
// addresses, and the quote header links each of them (on Xvfb, with the real
// mail facade).
#include "AddressListsCases.h"
#include "WriterFixture.h"

#include "basewidgets/WebWait.h"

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
