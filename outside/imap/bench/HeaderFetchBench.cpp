// Header fetch speed of the IMAP engine against the loopback Dovecot, beside
// Python's imaplib doing the same fetch in the same run.
//
//   imap_header_bench [messages]     (default 10000; needs ORVANA_TEST_SERVERS,
//                                      see run_header_bench.sh)
//
// Prints messages per second for: the engine's range fetch (over STARTTLS on
// the plain port; one UID FETCH for a small mailbox, a UID SEARCH and one UID
// FETCH per 1000 messages for a larger one), imaplib's batch fetch (also
// over STARTTLS, one UID FETCH), five alternated runs of each with median,
// minimum and maximum, and the engine's one-UID-at-a-time fetch with a NOOP
// before each, the way the receive pass walks new mail. The last line is
// the ratio of the medians, engine / imaplib.
//
// Then what the mail agent's look at the same unchanged folder costs (one
// EXAMINE with CONDSTORE, which tells HIGHESTMODSEQ unchanged), beside the
// full UID FETCH 1:* (FLAGS) listing it replaces, and the look after one flag
// change (SELECT and one UID FETCH ... CHANGEDSINCE ... VANISHED).

#include "ImapWatchConnection.h"
#include "imap/CcxSocketImap.h"
#include "testservers/TestServers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string message(int n)
{
    return "Return-Path: <sender" + std::to_string(n % 97) + "@example.test>\r\n"
           "Received: from mx.example.test by imap.example.test with ESMTP id " + std::to_string(100000 + n) + "\r\n"
           "Message-ID: <" + std::to_string(n) + ".bench@example.test>\r\n"
           "Date: Mon, 7 Oct 2024 10:00:00 +0800\r\n"
           "From: \"Sender " + std::to_string(n % 97) + "\" <sender" + std::to_string(n % 97) + "@example.test>\r\n"
           "To: bench@example.test\r\n"
           "Subject: =?UTF-8?B?5rWL6K+V6YKu5Lu2?= number " + std::to_string(n) + "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "\r\n"
           "Body of message " + std::to_string(n) + ".\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    try {
        testservers::TestServers &servers = testservers::TestServers::instance();
        // The plain port upgrades with STARTTLS: trust the servers' certificate.
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        const testservers::Account me = servers.newAccount("bench");
        std::printf("seeding %d messages...\n", count);
        for (int i = 1; i <= count; ++i)
            servers.addMessage(me, "INBOX", message(i));

        CcxSocketImap imap;
        if (!imap.Connect(servers.host(), servers.imapPort()) || !imap.Login(me.login, me.password)
            || !imap.SelectMailbox("INBOX")) {
            std::fprintf(stderr, "cannot open INBOX: %s\n", imap.lastErrorText().c_str());
            return 1;
        }
        imap.Noop(); // Dovecot indexes the new mail here, outside the timings

        // Dovecot builds its header cache on the first fetch: that one is
        // not timed, and each client then gets the best of three rounds.
        auto warm = imap.FetchHeaders(1, 0);
        if (!warm || warm->get_MessageCount() != count) {
            std::fprintf(stderr, "batch fetch failed (%d messages): %s\n", warm ? warm->get_MessageCount() : -1,
                         imap.lastErrorText().c_str());
            return 1;
        }
        warm.reset();

        const std::string script =
            "import imaplib, ssl, sys, time\n"
            "m = imaplib.IMAP4(sys.argv[1], int(sys.argv[2]))\n"
            "m.starttls(ssl.create_default_context(cafile=sys.argv[5]))\n"
            "m.login(sys.argv[3], sys.argv[4]); m.select('INBOX')\n"
            "t = time.monotonic()\n"
            "typ, data = m.uid('FETCH', '1:*', '(UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])')\n"
            "e = time.monotonic() - t\n"
            "print(sum(1 for d in data if isinstance(d, tuple)), e)\n"
            "m.logout()\n";
        const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + servers.host() + " "
                                    + std::to_string(servers.imapPort()) + " " + me.login + " " + me.password + " "
                                    + servers.caFile();
        std::vector<double> batches, pythons;
        int pythonCount = 0;
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            auto bundle = imap.FetchHeaders(1, 0);
            const double took = seconds(start);
            if (!bundle || bundle->get_MessageCount() != count) {
                std::fprintf(stderr, "batch fetch failed: %s\n", imap.lastErrorText().c_str());
                return 1;
            }
            batches.push_back(took);
            if (FILE *pipe = popen(command.c_str(), "r")) {
                double pythonTook = 0;
                if (std::fscanf(pipe, "%d %lf", &pythonCount, &pythonTook) == 2)
                    pythons.push_back(pythonTook);
                pclose(pipe);
            }
        }
        const double batch = median(batches);
        const double python = pythons.empty() ? 0 : median(pythons);

        const int single = count < 2000 ? count : 2000;
        const auto start = Clock::now();
        int fetched = 0;
        for (int uid = 1; uid <= single; ++uid)
            if (imap.Noop() && imap.FetchHeaders(uint64_t(uid)))
                ++fetched;
        const double perUid = seconds(start);

        std::printf("\nheaders of %d messages from Dovecot on loopback\n", count);
        std::printf("  %-44s %9.0f messages/s  (median %.3f s, min %.3f, max %.3f)\n",
                    "engine (STARTTLS), FetchHeaders of the range", count / batch, batch,
                    *std::min_element(batches.begin(), batches.end()), *std::max_element(batches.begin(), batches.end()));
        if (pythonCount == count && !pythons.empty())
            std::printf("  %-44s %9.0f messages/s  (median %.3f s, min %.3f, max %.3f)\n",
                        "python3 imaplib (STARTTLS), one UID FETCH", count / python, python,
                        *std::min_element(pythons.begin(), pythons.end()),
                        *std::max_element(pythons.begin(), pythons.end()));
        else
            std::printf("  python3 imaplib: no result\n");
        std::printf("  %-44s %9.0f messages/s  (%d messages, %.3f s)\n", "engine, NOOP + UID FETCH per message",
                    fetched / perUid, fetched, perUid);
        imap.Logout();

        // The agent's look at the unchanged folder, against the full listing.
        ImapWatchConnection watch;
        if (!watch.Connect(servers.host(), servers.imapPort()) || !watch.Login(me.login, me.password)
            || !watch.enableQresync()) {
            std::fprintf(stderr, "no QRESYNC session: %s\n", watch.lastErrorText().c_str());
            return 1;
        }
        std::vector<ImapMessageFlags> flags;
        std::vector<uint32_t> vanished;
        double look = 1e9;
        double listing = 1e9;
        double changed = 1e9;
        size_t listed = 0;
        size_t reported = 0;
        for (int round = 0; round < 5; ++round) {
            auto start = Clock::now();
            const auto before = watch.Status("INBOX", true);
            look = std::min(look, seconds(start));
            if (!before || !before->hasModSeq) {
                std::fprintf(stderr, "no HIGHESTMODSEQ: %s\n", watch.lastErrorText().c_str());
                return 1;
            }
            start = Clock::now();
            if (!watch.SelectMailbox("INBOX") || !watch.FetchFlags(1, 0, 0, false, flags, vanished)) {
                std::fprintf(stderr, "flag listing failed: %s\n", watch.lastErrorText().c_str());
                return 1;
            }
            listing = std::min(listing, seconds(start));
            listed = flags.size();
            // One message re-flagged: the look finds it by its mod-sequence.
            watch.SetFlag(1 + round, "FLAGGED", 1);
            start = Clock::now();
            const auto after = watch.Status("INBOX", true);
            if (!after || !watch.SelectMailbox("INBOX")
                || !watch.FetchFlags(1, before->uidNext - 1, before->highestModSeq, true, flags, vanished)) {
                std::fprintf(stderr, "changed look failed: %s\n", watch.lastErrorText().c_str());
                return 1;
            }
            changed = std::min(changed, seconds(start));
            reported = flags.size();
        }
        watch.Logout();
        std::printf("\nmail agent, one look at an unchanged folder of %d messages\n", count);
        std::printf("  %-58s %8.2f ms\n", "EXAMINE (CONDSTORE): HIGHESTMODSEQ unchanged, nothing more", look * 1000);
        std::printf("  %-58s %8.2f ms  (%zu messages)\n", "replaces SELECT + UID FETCH 1:* (FLAGS), the full listing",
                    listing * 1000, listed);
        std::printf("  %-58s %8.2f ms  (%zu message)\n", "after one flag change: + UID FETCH CHANGEDSINCE VANISHED",
                    changed * 1000, reported);
        servers.resetMailbox(me);
        if (pythonCount == count && python > 0)
            std::printf("ratio: %.2f\n", batch / python);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
