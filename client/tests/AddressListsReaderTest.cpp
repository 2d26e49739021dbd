// The reader pane's header for mails whose names hold what addresses are made
// of: every link goes to the address the field writes, never to one a name
// holds (on Xvfb, through the store and the real body road).
#include "AddressListsCases.h"
#include "ReaderFixture.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// The header's links in order: (target, text shown).
QList<std::pair<QString, QString>> HeaderLinks(const QTextDocument *document)
{
    QList<std::pair<QString, QString>> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (href.isEmpty())
                continue;
            if (!links.isEmpty() && links.last().first == href && fragment.position() > 0
                && document->characterAt(fragment.position() - 1) != QChar(';'))
                links.last().second += fragment.text(); // one link in several fragments
            else
                links.append({href, fragment.text()});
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
