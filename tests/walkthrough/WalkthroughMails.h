#pragma once
// The mailbox of the walk-through and of scripts/demo-servers.sh: 2,000 mails
// over two years, among them the few a person looks at first (a Chinese
// subject, an HTML mail with a remote picture and a script, a mail with a
// 1 MiB attachment, a broken multipart).

#include <ctime>
#include <string>
#include <vector>

namespace testservers {
class TestServers;
struct Account;
} // namespace testservers

namespace walkthrough {

struct SeedMail {
    std::string message; // CRLF line ends
    std::time_t date = 0;
};

// The special mails are the newest four; the rest go back two years from `now`.
struct Mailbox {
    std::vector<SeedMail> mails; // oldest first, the order they are added in
    std::string chineseSubject;
    std::string htmlSubject;
    std::string htmlText;        // a sentence the HTML mail shows
    std::string scriptTitle;     // the document title its script would set
    std::string attachmentSubject;
    std::string attachmentName;
    std::string attachment;      // the attachment's bytes
    std::string brokenSubject;
    std::string brokenText;      // the broken multipart's readable text
};

// `pixelPort`: the port of the HTTP server the HTML mail's picture names.
Mailbox makeMailbox(int pixelPort, std::time_t now, int count = 2000);

// The server folders of the mail service the client was made for, which it
// maps onto its own drafts, sent, deleted and spam folders. Made before the
// account is added, as the service has them from the start.
void createServiceFolders(const testservers::TestServers &servers, const testservers::Account &account);

// Puts the mailbox into the account's INBOX, all unread.
void seed(const testservers::TestServers &servers, const testservers::Account &account, const Mailbox &box);

} // namespace walkthrough
