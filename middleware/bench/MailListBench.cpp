// Figures of the mail list over one large folder: the time to open it
// grouped by date until the ids and fields of the first 50 rows are known,
// the time of searches over subject and sender, and the resident memory
// with the list loaded.
//
//   kelvane_maillist_bench [count] [folder]
//
// count defaults to 100000 mails (dates over two years, a few thousand
// senders, Chinese subjects, about 4 KB of plain text each); folder
// (default: a new folder under /tmp) holds the database and is kept only
// when given.

#include "kelvane/CCMIStorage.h"
#include "mail/imaillist/CMailListEngine.h"
#include "store/CTamsin.h"

#include "base/ProgramFolder.h"

#include <sqlstore/Database.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

const char *const kFamily[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "胡", "朱", "高",
                               "林", "何", "郭", "马", "罗"};
const char *const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明",
                              "超", "秀英", "华", "平", "刚"};
const char *const kTopics[] = {"项目进度周报", "会议纪要", "季度预算审批", "客户反馈汇总", "合同修订意见",
                               "系统升级通知", "招聘面试安排", "出差报销流程", "产品发布计划", "安全检查提醒",
                               "Quarterly review", "Re: 周末加班安排", "Fwd: 培训资料", "年度总结"};
const char kParagraph[] =
    "各位同事好，附件是本周的工作进展，请在周五之前确认各自负责的部分。如有问题请及时沟通，"
    "我们会在下次例会上讨论解决方案。The attached report covers the milestones reached this week "
    "and the open issues that still need an owner. Please review it before Friday.\n";

void seed(unsigned folder, unsigned count)
{
    std::mt19937 random(20261212);
    const std::int64_t now = std::time(nullptr);
    const std::int64_t twoYears = 2LL * 365 * 86400;
    CTamsin *db = CTamsin::getInstance();
    std::list<CMailInfo> batch;
    for (unsigned n = 0; n < count; ++n) {
        CMailInfo mail;
        const unsigned person = random() % 4000;
        mail.sSender = std::string(kFamily[person % 20]) + kGiven[(person / 20) % 20] + " <user" +
                       std::to_string(person) + "@example.com>";
        mail.sReceiver = "me@example.com";
        mail.sSubject = std::string(kTopics[random() % 14]) + " " + std::to_string(random() % 1000);
        mail.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(now - static_cast<std::int64_t>(random() % twoYears)));
        mail.uMailSize = 2000 + random() % 3000000;
        mail.iMailStatus = static_cast<int16_t>(random() % 3 == 0 ? 0 : 1);
        mail.uHaveAttach = random() % 5 == 0;
        mail.uFolderID = folder;
        mail.uLastFolderID = folder;
        while (mail.sPlainText.size() < 4000)
            mail.sPlainText += kParagraph;
        batch.push_back(std::move(mail));
        if (batch.size() == 2000) {
            db->addMail(batch);
            batch.clear();
        }
    }
    if (!batch.empty())
        db->addMail(batch);
}

// Opens the folder as the list does and reads the fields the first 50 rows
// show; the time from the open until they are known.
double openFirstRows(CMailListEngine &engine, unsigned folder, int &rows)
{
    const auto start = Clock::now();
    engine.showFolder(static_cast<int>(folder));
    rows = 0;
    CCMIStorage *store = CCMIStorage::getInstance();
    for (int g = 0; g < engine.groupNumber() && rows < 50; ++g) {
        const int group = engine.groupAt(g);
        ++rows;  // the group's own row
        for (int i = 0; i < engine.mailNumber(group) && rows < 50; ++i, ++rows) {
            std::string subject;
            store->getSubject(static_cast<unsigned>(engine.mailAt(group, i)), subject);
            store->getSender(static_cast<unsigned>(engine.mailAt(group, i)));
            unsigned size = 0;
            store->getSize(static_cast<unsigned>(engine.mailAt(group, i)), size);
        }
    }
    return msSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned count = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000u;
    std::string dir = argc > 2 ? argv[2] : std::string();
    const bool keep = !dir.empty();
    if (dir.empty()) {
        char name[] = "/tmp/kelvane-maillist-XXXXXX";
        if (!::mkdtemp(name)) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = name;
    }
    std::filesystem::create_directories(dir);
    if (::chdir(dir.c_str()) != 0) {
        std::perror("chdir");
        return 1;
    }
    SetProgramFolder(dir);
    if (!CTamsin::getInstance()->openDataBase()) {
        std::fprintf(stderr, "cannot open the mail database in %s\n", dir.c_str());
        return 1;
    }
    CCMIStorage *store = CCMIStorage::getInstance();
    const int account = store->addAccountFolder("bench@example.com", PROTOCOL_IMAP);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
    if (inbox <= 0) {
        std::fprintf(stderr, "no inbox\n");
        return 1;
    }

    auto start = Clock::now();
    seed(static_cast<unsigned>(inbox), count);
    std::printf("seeded %u mails in %.0f ms; RSS %ld KiB\n", count, msSince(start), rssKiB());
    std::fflush(stdout);

    CMailListEngine engine;
    int rows = 0;
    const double first = openFirstRows(engine, static_cast<unsigned>(inbox), rows);
    std::printf("first open by date (code %d), makes the list index: %8.1f ms\n", engine.sortCode(), first);
    for (int i = 0; i < 3; ++i) {
        const double ms = openFirstRows(engine, static_cast<unsigned>(inbox), rows);
        std::printf("open by date until %d rows are known:             %8.1f ms  (goal <= 50)  %d mails, %d groups\n",
                    rows, ms, engine.totalMailNumber(), engine.groupNumber());
    }
    std::printf("RSS with the list loaded: %ld KiB  (aim <= 150 MB)\n", rssKiB());

    const struct {
        const char *what;
        SearchList search;
    } searches[] = {
        {"subject \"会议\"", {{"会议", SEARCH_SUBJECT}}},
        {"sender \"王伟\"", {{"王伟", SEARCH_SENDER}}},
        {"sender \"USER12\" and subject \"REVIEW\"", {{"USER12", SEARCH_SENDER}, {"REVIEW", SEARCH_SUBJECT}}},
        {"subject \"no such text\"", {{"NO SUCH TEXT", SEARCH_SUBJECT}}},
    };
    for (const auto &s : searches) {
        for (int i = 0; i < 2; ++i) {
            start = Clock::now();
            engine.setSearch(s.search);
            std::printf("search %-40s %8.1f ms  (goal <= 50)  %d mails\n", s.what, msSince(start),
                        engine.totalMailNumber());
        }
    }
    engine.clearSearch();
    std::printf("RSS at the end: %ld KiB\n", rssKiB());

    CTamsin::getInstance()->closeDataBase();
    if (!keep)
        std::filesystem::remove_all(dir);
    return 0;
}
