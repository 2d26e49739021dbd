// A message the composer builds, as the mail core builds it, is accepted by
// an SMTP server and by an IMAP server's APPEND, arrives unchanged, and reads
// back through the parser as it was written.

#include "quarlen/IMimePackage.h"
#include "quarlen/IMimeParse.h"
#include "testservers/CurlUpload.h"
#include "testservers/TestServers.h"

#include "testsupport/TempDir.h"

#include <curl/curl.h>
#include <libetpan/libetpan.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Drops a CR only when an LF follows at once, so "a\r\nb\rc" becomes "a\nb\rc". The length check
// keeps a CR at the very end from reading past the text.
std::string WithLfLineEnds(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

class ComposedMail : public ::testing::Test {
protected:
    // Each test builds its own message. A failed ASSERT in here keeps the test body from running,
    // so the tests can count on a message that is not empty.
    void SetUp() override
    {
        const std::string picture = dir.file("chart.png");
        std::ofstream(picture, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(300, 'p');
        const std::string attachment = dir.file("季度报告.pdf");
        // 9 bytes of header, 5000 dots and 3 closing bytes make the 5012 that expectReadsBack
        // looks for.
        std::ofstream(attachment, std::ios::binary) << "%PDF-1.4\n" << std::string(5000, '.') << "\n.\n";

        IMimePackage *package = createMimePackage();
        ASSERT_NE(package, nullptr);
        package->addHeader("MIME-Version", "1.0");
        package->addHeader("x-PcFlag", "flag-1");
        package->addHeader("X-Mailer", "pc_ombrel 1.0");
        package->addHeader("Date", "Sat, 12 Dec 2026 10:00:00 +0800");
        package->setFrom("发件人 <" + sender.address + ">", "utf-8");
        package->setTo({"收件人 <carol@example.test>"}, "utf-8");
        package->setCc({}, "utf-8");
        package->setBcc({}, "utf-8");
        package->setSubject("季度报告：请在周五之前审阅并回复意见，谢谢大家的配合与支持", "utf-8");
        package->setAttachments({attachment});
        // A line of a single dot must survive SMTP's dot-stuffing.
        package->setHtmlText("<p>请看附件。</p>\n.\n<p><img src=\"file://" + picture + "\"></p>", "utf-8",
                             "quoted-printable");
        package->build();
        package->writeMessage(message, "");
        // The message has been written into the fixture's own string by now, so the package can
        // go.
        destroyMimePackage(package);
        ASSERT_FALSE(message.empty());
    }

    void expectReadsBack(const std::string &text)
    {
        IMimeParse *parser = createIMimeParse();
        parser->loadText(text);
        stString subject;
        parser->getSubject(subject);
        EXPECT_EQ(subject.text, "季度报告：请在周五之前审阅并回复意见，谢谢大家的配合与支持");
        std::list<stMimePart> parts;
        parser->getAttachments(parts);
        // The HTML's embedded picture must not be listed as an attachment, only the PDF. The
        // ASSERT also guards front() against an empty list.
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts.front().name, "季度报告.pdf");
        // The size of the decoded file, not of its longer transfer encoding.
        EXPECT_EQ(parts.front().size, 5012);
        destroyIMimeParse(parser);
    }

    const testservers::TestServers &servers = testservers::TestServers::instance();
    // Initialised from servers, so it has to stay declared after it. An account made for each test
    // lets the tests expect exactly one message.
    const testservers::Account sender = servers.newAccount("composed");
    testsupport::TempDir dir;
    std::string message;
};

TEST_F(ComposedMail, SmtpServerReceivesItUnchanged)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
        curl_slist_append(nullptr, "<carol@example.test>"), &curl_slist_free_all);
    const std::string url = "smtp://" + servers.host() + ":" + std::to_string(servers.smtpPort());
    // libcurl keeps only a pointer to this object and to the recipient list, so both have to
    // outlive curl_easy_perform. String options such as the sender's address are copied, so
    // temporaries will do there.
    testservers::CurlUpload upload{message};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERNAME, sender.login.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, sender.password.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + sender.address + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &testservers::CurlUpload::read);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // For an smtp URL this makes libcurl send a mail, fetching its text through the read callback.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    ASSERT_EQ(curl_easy_perform(c), CURLE_OK);

    const std::vector<testservers::Delivery> sent = servers.deliveriesBy(sender);
    ASSERT_EQ(sent.size(), 1u);
    // Compared byte for byte, so the line holding a single dot must come out exactly as it went
    // in.
    EXPECT_EQ(sent[0].data, message);
    expectReadsBack(sent[0].data);
}

TEST_F(ComposedMail, ImapServerAcceptsItsAppend)
{
    std::unique_ptr<mailimap, decltype(&mailimap_free)> imap(mailimap_new(0, nullptr), &mailimap_free);
    // Not an error despite the comparison: libetpan reports a successful connection that still
    // needs a login with this code.
    ASSERT_EQ(mailimap_socket_connect(imap.get(), servers.host().c_str(), uint16_t(servers.imapPort())),
              MAILIMAP_NO_ERROR_NON_AUTHENTICATED);
    ASSERT_EQ(mailimap_login(imap.get(), sender.login.c_str(), sender.password.c_str()), MAILIMAP_NO_ERROR);
    mailimap_flag_list *flags = mailimap_flag_list_new_empty();
    // The list takes over the flag, so freeing the list below releases both.
    mailimap_flag_list_add(flags, mailimap_flag_new_seen());
    // EXPECT rather than ASSERT, so that the flags are still freed and the session logged out if
    // the append fails.
    EXPECT_EQ(mailimap_append(imap.get(), "INBOX", flags, nullptr, message.data(), message.size()),
              MAILIMAP_NO_ERROR);
    mailimap_flag_list_free(flags);
    mailimap_logout(imap.get());

    const std::vector<testservers::StoredMessage> stored = servers.messages(sender, "INBOX");
    ASSERT_EQ(stored.size(), 1u);
    // The stored copy is read back with bare LF line ends, so the sent message is converted before
    // the comparison; anything else that differs is a real change.
    EXPECT_EQ(stored[0].data, WithLfLineEnds(message));
    expectReadsBack(stored[0].data);
}

} // namespace
