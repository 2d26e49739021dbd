// How long the core takes to bring a large mailbox into the store, beside
// Python's imaplib fetching the same headers bare in the same run, and the
// IMAP engine's own range fetch.
//
//   kelvane_receive_bench [messages] [pass|full|seed]   (default 10000 pass;
//                                    needs ORVANA_TEST_SERVERS, see run_receive_bench.sh)
//
// pass: a numbered account with an empty INBOX gets `messages` new messages;
// one receive pass stores their headers (the bodies follow on a worker).
// full: a fresh account whose INBOX holds `messages` messages of real sizes
// (realMessage: 2 KB texts to 200 KB with attachments) is numbered, then all
// its older mail is downloaded (syncOld on the account root with -1): the
// time until the last header is stored, then until every body is.
// With ORVANA_BENCH_LOGIN and ORVANA_BENCH_PASSWORD set, full works on that
// account as it is (run_sync_bench.sh seeds it once for several runs).
// seed: makes an account with `messages` messages of real sizes in its INBOX and prints
// "account <login> <password>", "imap <port>" and "ca <file>".
//
// Every mode removes its work folder when it ends.

#include "ArrivalClock.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/NotifyCodes.h"
#include "store/CTamsin.h"
#include "transport/imap/ImapReceivePass.h"
#include "transport/TransportWorkers.h"
#include "util/WorkerStop.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"
#include "imap/CcxSocketImap.h"
#include "platform/cmQueryConfigure.h"
#include "testservers/TestServers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// User and system time of every thread of this process so far.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

// A mailbox of real sizes for the full sync, the same for every run: about
// half plain texts of 2-8 KB, a quarter text and HTML of 8-30 KB, the rest
// with base64 attachments, up to 200 KB (about 27 KB on average).
std::string realMessage(int n)
{
    std::mt19937 random(static_cast<unsigned>(n) * 2654435761u + 17u);
    const auto between = [&random](size_t low, size_t high) { return low + random() % (high - low + 1); };
    static const char paragraph[] =
        "各位同事好，附件是本周的工作进展，请在周五之前确认各自负责的部分。如有问题请及时沟通，"
        "我们会在下次例会上讨论解决方案。The attached report covers the milestones reached this week "
        "and the open issues that still need an owner. Please review it before Friday.\r\n";
    const auto text = [&](size_t bytes) {
        std::string out;
        while (out.size() < bytes)
            out += paragraph;
        return out;
    };
    const auto html = [&](size_t bytes) {
        std::string out = "<html><body>\r\n";
        while (out.size() < bytes)
            out += "<p style=\"font-family:Arial;color:#333\">" + std::string(paragraph) + "</p>\r\n";
        return out + "</body></html>\r\n";
    };
    // Base64 lines of random bytes (any run of the alphabet in fours decodes).
    const auto base64 = [&](size_t bytes) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        out.reserve(bytes + bytes / 38);
        for (size_t line = 0; line < bytes; line += 76) {
            for (size_t i = 0; i < 76; ++i)
                out += alphabet[random() % 64];
            out += "\r\n";
        }
        return out;
    };
    std::string head = "Return-Path: <sender" + std::to_string(n % 97) + "@example.test>\r\n"
                       "Received: from mx.example.test by imap.example.test with ESMTP id "
                       + std::to_string(100000 + n) + "\r\n"
                       "Message-ID: <" + std::to_string(n) + ".real@example.test>\r\n"
                       "Date: Mon, 7 Oct 2024 10:" + std::to_string(10 + n % 50) + ":00 +0800\r\n"
                       "From: \"Sender " + std::to_string(n % 97) + "\" <sender" + std::to_string(n % 97)
                       + "@example.test>\r\n"
                       "To: bench@example.test\r\n"
                       "Subject: =?UTF-8?B?5rWL6K+V6YKu5Lu2?= number " + std::to_string(n) + "\r\n"
                       "MIME-Version: 1.0\r\n";
    const int kind = n % 20;
    if (kind < 11)
        return head + "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
               + text(between(2000, 8000));
    const std::string outer = "=_outer_" + std::to_string(n), inner = "=_inner_" + std::to_string(n);
    const std::string alternative = "Content-Type: multipart/alternative; boundary=\"" + inner + "\"\r\n\r\n--" + inner
        + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + text(between(kind < 16 ? 3000 : 1000, kind < 16 ? 12000 : 3000)) + "\r\n--" + inner
        + "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + html(between(kind < 16 ? 5000 : 1000, kind < 16 ? 18000 : 4000)) + "\r\n--" + inner + "--\r\n";
    if (kind < 16)
        return head + alternative;
    std::string mixed = head + "Content-Type: multipart/mixed; boundary=\"" + outer + "\"\r\n\r\n--" + outer + "\r\n"
        + alternative;
    const auto attach = [&](const std::string &type, const std::string &name, size_t bytes) {
        mixed += "\r\n--" + outer + "\r\nContent-Type: " + type + "; name=\"" + name
            + "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name
            + "\"\r\n\r\n" + base64(bytes);
    };
    if (kind < 19) {
        attach("application/pdf", "report-" + std::to_string(n) + ".pdf", between(25000, 110000));
    } else {
        attach("image/jpeg", "photo-" + std::to_string(n) + ".jpg", between(40000, 90000));
        attach("application/vnd.openxmlformats-officedocument.wordprocessingml.document",
               "plan-" + std::to_string(n) + ".docx", between(60000, 100000));
    }
    return mixed + "\r\n--" + outer + "--\r\n";
}

// imaplib over STARTTLS, three runs: its bare fetch of every header of INBOX
// on a session opened and selected beforehand, and the whole session doing
// what a receive pass does on the wire (connect, STARTTLS, login, LIST,
// SELECT, UID SEARCH, the same fetch, LOGOUT). The medians are what the pass
// (one run) is compared with; the best fetch is shown as well. -1 on failure.
struct PythonTimes {
    double fetch = -1;
    double bestFetch = -1;
    double session = -1;
};

PythonTimes PythonFetch(const testservers::TestServers &servers, const testservers::Account &who, int count)
{
    const std::string script =
        "import imaplib, ssl, sys, time\n"
        "s = time.monotonic()\n"
        "m = imaplib.IMAP4(sys.argv[1], int(sys.argv[2]))\n"
        "m.starttls(ssl.create_default_context(cafile=sys.argv[5]))\n"
        "m.login(sys.argv[3], sys.argv[4]); m.list(); m.select('INBOX'); m.uid('SEARCH', 'UID', '1:*')\n"
        "t = time.monotonic()\n"
        "typ, data = m.uid('FETCH', '1:*', '(UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])')\n"
        "e = time.monotonic() - t\n"
        "m.logout()\n"
        "print(sum(1 for d in data if isinstance(d, tuple)), e, time.monotonic() - s)\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + servers.host() + " "
                                + std::to_string(servers.imapPort()) + " " + who.login + " " + who.password + " " + servers.caFile();
    std::vector<double> fetches, sessions;
    for (int round = 0; round < 3; ++round) {
        if (FILE *pipe = popen(command.c_str(), "r")) {
            int fetched = 0;
            double fetch = 0, session = 0;
            if (std::fscanf(pipe, "%d %lf %lf", &fetched, &fetch, &session) == 3 && fetched == count) {
                fetches.push_back(fetch);
                sessions.push_back(session);
            }
            pclose(pipe);
        }
    }
    PythonTimes times;
    if (fetches.size() < 3)
        return times;
    std::sort(fetches.begin(), fetches.end());
    std::sort(sessions.begin(), sessions.end());
    times.fetch = fetches[1];
    times.bestFetch = fetches[0];
    times.session = sessions[1];
    return times;
}

// The engine's range fetch of the same headers, best of three.
double EngineFetch(const testservers::TestServers &servers, const testservers::Account &who, int count)
{
    CcxSocketImap imap;
    if (!imap.Connect(servers.host(), servers.imapPort()) || !imap.Login(who.login, who.password)
        || !imap.SelectMailbox("INBOX"))
        return -1;
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        auto bundle = imap.FetchHeaders(1, 0);
        const double took = seconds(start);
        if (bundle && bundle->get_MessageCount() == count)
            best = best < 0 ? took : std::min(best, took);
    }
    imap.Logout();
    return best;
}

size_t StoredIn(CCMIStorage *store, unsigned folder)
{
    std::vector<uint32_t> uids;
    store->getMailsUIDInFolder(folder, uids);
    return uids.size();
}

long peakResidentMiB()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The work folder of the run: the program folder with the store and the
// configuration; removed when the run ends.
class WorkFolder {
public:
    WorkFolder()
    {
        char pattern[] = "/tmp/kelvane_receive_bench.XXXXXX";
        if (const char *dir = mkdtemp(pattern))
            m_path = dir;
    }
    ~WorkFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    bool enter() const
    {
        if (m_path.empty() || chdir(m_path.c_str()) != 0)
            return false;
        SetProgramFolder(m_path);
        ::mkdir((m_path + "/config").c_str(), 0700);
        return true;
    }

private:
    std::string m_path;
};

// The account in the store and the configuration; its INBOX folder, 0 on failure.
unsigned AddBenchAccount(const testservers::TestServers &servers, const testservers::Account &who, int &id)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    id = store->addAccountFolder(who.login, PROTOCOL_IMAP);
    std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, nullptr));
    if (!config || !config->createSection(who.login, "IMAP"))
        return 0;
    config->setString("账户ID", std::to_string(id));
    config->setString("密码", who.password);
    config->setString("收件服务器", servers.host());
    config->setString("收件端口", std::to_string(servers.imapPort()));
    config->setString("收件SSL", "0");
    config->setString("定时收取", "0");
    return static_cast<unsigned>(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX));
}

// Seeds the INBOX with `count` messages: header-sized ones, or of real sizes.
void Seed(testservers::TestServers &servers, const testservers::Account &who, int count, bool realSizes)
{
    std::printf("seeding %d messages...\n", count);
    unsigned long long bytes = 0;
    for (int i = 1; i <= count; ++i) {
        const std::string text = realSizes ? realMessage(i) : message(i);
        bytes += text.size();
        servers.addMessage(who, "INBOX", text);
    }
    std::printf("seeded %d messages, %.1f MiB\n", count, bytes / 1048576.0);
}

// The first full sync of the account: numbering, then every older mail with its body.
int FullSync(testservers::TestServers &servers, const testservers::Account &who, int count, bool compare)
{
    const double engine = compare ? EngineFetch(servers, who, count) : -1;
    const double python = compare ? PythonFetch(servers, who, count).fetch : -1;
    int id = 0;
    const unsigned inbox = AddBenchAccount(servers, who, id);
    if (!inbox) {
        std::fprintf(stderr, "no configuration store\n");
        return 1;
    }
    CCMIStorage *store = CCMIStorage::getInstance();

    // The facade numbers the new account, then downloads its older mail.
    const auto numbering = Clock::now();
    IMailReceiver *receiver = IMailReceiver::instance();
    while (!receiver->isAccountReadyForDownload(id) && seconds(numbering) < 120)
        usleep(5000);
    const double numbered = seconds(numbering);
    // The stored mails are counted as the store announces them: a look at
    // the folder every few milliseconds would cost the sync its time.
    static std::atomic<int> announced{0};
    announced = 0;
    const NotifyCallback onStored = [](int code, void *, void *) {
        if (code == kStoredMail || code == kStoredUnreadMail)
            ++announced;
    };
    AddNotify(kNotifyStored, onStored, nullptr);
    ArrivalClock::start();
    const auto start = Clock::now();
    const int rc = receiver->syncOld(id, -1);
    while (announced < count && seconds(start) < 600)
        usleep(2000);
    const double headers = seconds(start);
    DeleteNotify(onStored, nullptr);
    std::vector<unsigned> missing;
    for (;;) {
        missing.clear();
        store->getOnlyDownLoadHead(static_cast<unsigned>(id), missing);
        if (missing.empty() || seconds(start) > 1800)
            break;
        usleep(20000);
    }
    const double bodies = seconds(start);

    std::printf("\nfirst full sync of a fresh account with %d messages in INBOX (Dovecot on loopback)\n", count);
    std::printf("  %-48s %8.3f s\n", "numbering of the account", numbered);
    std::printf("  %-48s %8.3f s  (%zu stored, result %d)\n", "older-mail download, last header stored", headers,
                StoredIn(store, inbox), rc);
    if (python > 0)
        std::printf("  %-48s %8.3f s\n", "python3 imaplib (STARTTLS), one UID FETCH 1:*", python);
    if (engine > 0)
        std::printf("  %-48s %8.3f s\n", "engine (STARTTLS), FetchHeaders of the range", engine);
    std::printf("  %-48s %8.3f s  (%zu still missing)\n", "every body stored", bodies, missing.size());
    ArrivalClock::stop();
    const ArrivalClock &steps = ArrivalClock::running();
    std::printf("  %-48s waiting %.2f s, rows %.2f s, files %.2f s, sync %.2f s, commit %.2f s (%d commits)\n",
                "storing thread", steps.parse, steps.rows, steps.files, steps.sync, steps.commit, steps.commits);
    std::printf("  %-48s %ld MiB\n", "peak resident size", peakResidentMiB());
    std::printf("full sync: %.3f s\n", numbered + bodies);
    receiver->stopWorkers();
    TransportWorkers::instance().stopAll(std::chrono::seconds(10));
    return missing.empty() ? 0 : 1;
}

// One receive pass over `count` new messages of a numbered account.
int Pass(testservers::TestServers &servers, const testservers::Account &who, int count)
{
    int id = 0;
    const unsigned inbox = AddBenchAccount(servers, who, id);
    if (!inbox) {
        std::fprintf(stderr, "no configuration store\n");
        return 1;
    }
    CCMIStorage *store = CCMIStorage::getInstance();
    // Numbered while the INBOX was empty: everything after is new mail.
    store->SetImapNumControl(static_cast<unsigned>(id), 0);
    AccountMgr::Instance();
    Seed(servers, who, count, false);
    // What the seeding (and an earlier run's bodies) wrote is on the disk
    // before anything is timed, so that neither side meets its write-back.
    ::sync();
    // Dovecot indexes the new mail and builds its header cache here,
    // outside the timings.
    const double engine = EngineFetch(servers, who, count);
    const PythonTimes python = PythonFetch(servers, who, count);
    ::sync();

    WorkerStop stop;
    ArrivalClock::start();
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    const int rc = ImapReceivePass(id, stop);
    const double passTook = seconds(start);
    const double passCpu = cpuSeconds() - cpuBefore;
    ArrivalClock::stop();
    const size_t stored = StoredIn(store, inbox);

    std::printf("\nreceive pass over %d new messages in INBOX (Dovecot on loopback)\n", count);
    std::printf("  %-48s %8.3f s  (%zu stored, result %d)\n", "receive pass, headers stored", passTook, stored, rc);
    std::printf("  %-48s %8.3f s\n", "receive pass, processor time of all its threads", passCpu);
    if (python.fetch > 0) {
        std::printf("  %-48s %8.3f s  (median of 3, best %.3f s)\n", "python3 imaplib (STARTTLS), one UID FETCH 1:*",
                    python.fetch, python.bestFetch);
        std::printf("  %-48s %8.3f s  (median of 3)\n", "python3 imaplib, connect to logout, same commands",
                    python.session);
    } else {
        std::printf("  python3 imaplib: no result\n");
    }
    if (engine > 0)
        std::printf("  %-48s %8.3f s\n", "engine (STARTTLS), FetchHeaders of the range", engine);
    const ArrivalClock &steps = ArrivalClock::running();
    std::printf("  %-48s first row at %.3f s, last commit at %.3f s\n", "receive pass", steps.firstRowAt,
                steps.lastCommitAt);
    std::printf("  %-48s waiting %.3f s, rows %.3f s, files %.3f s, sync %.3f s, commit %.3f s (%d commits)\n",
                "storing thread", steps.parse, steps.rows, steps.files, steps.sync, steps.commit, steps.commits);
    const auto bodies = Clock::now();
    TransportWorkers::instance().waitIdle(std::chrono::minutes(10));
    std::printf("  %-48s %8.3f s\n", "bodies stored after the pass", seconds(bodies));
    // The pass also parses every header and stores it durably; imaplib
    // keeps the answers as bytes.
    if (python.fetch > 0) {
        std::printf("ratio to the best fetch: %.2f\n", passTook / python.bestFetch);
        std::printf("ratio to the whole session: %.2f\n", passTook / python.session);
        std::printf("ratio: %.2f\n", passTook / python.fetch);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string mode = argc > 2 ? argv[2] : "pass";
    try {
        testservers::TestServers &servers = testservers::TestServers::instance();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        const char *login = std::getenv("ORVANA_BENCH_LOGIN");
        const char *password = std::getenv("ORVANA_BENCH_PASSWORD");
        const bool given = mode == "full" && login && password;
        const testservers::Account who =
            given ? testservers::Account{login, password, login} : servers.newAccount("rbench");
        if (mode == "seed") {
            Seed(servers, who, count, true);
            std::printf("account %s %s\nimap %d\nca %s\n", who.login.c_str(), who.password.c_str(),
                        servers.imapPort(), servers.caFile().c_str());
            return 0;
        }
        WorkFolder work;
        if (!work.enter()) {
            std::perror("work folder");
            return 1;
        }
        int rc = 0;
        if (mode == "full") {
            if (!given)
                Seed(servers, who, count, true);
            rc = FullSync(servers, who, count, !given);
        } else {
            rc = Pass(servers, who, count);
        }
        if (!given)
            servers.resetMailbox(who);
        CTamsin::getInstance()->closeDataBase();
        return rc;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
