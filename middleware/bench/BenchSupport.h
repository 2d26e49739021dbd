#pragma once
// What the mail-list benchmarks share: a clock, the resident memory, and
// the mails they seed into one folder.

#include "store/CTamsin.h"

#include "base/ProgramFolder.h"

#include <sqlstore/DateTime.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <random>
#include <string>
#include <unistd.h>

using BenchClock = std::chrono::steady_clock;

inline double msSince(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

// The process's resident memory in KiB; -1 when unknown.
inline long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Makes `dir` (a new folder under /tmp from `pattern`, "...-XXXXXX", when it
// is empty) the current folder and the program folder, where the store
// keeps its database. False, with a message, when that fails.
inline bool EnterBenchFolder(std::string &dir, const char *pattern)
{
    if (dir.empty()) {
        std::string name = pattern;
        if (!::mkdtemp(name.data())) {
            std::perror("mkdtemp");
            return false;
        }
        dir = name;
    }
    std::filesystem::create_directories(dir);
    if (::chdir(dir.c_str()) != 0) {
        std::perror("chdir");
        return false;
    }
    SetProgramFolder(dir);
    return true;
}

// Dates over the last two years, a few thousand senders with Chinese names,
// Chinese and English subjects, sizes up to 3 MB, a third unread, a fifth
// with attachments, and a plain text of about `textBytes` each. The same
// seed gives the same mails.
inline void SeedBenchMails(unsigned folder, unsigned count, std::size_t textBytes = 4000)
{
    static const char *const family[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                         "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
    static const char *const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                        "勇", "艳", "杰", "涛", "明", "超", "秀英", "华", "平", "刚"};
    static const char *const topics[] = {"项目进度周报", "会议纪要", "季度预算审批", "客户反馈汇总", "合同修订意见",
                                         "系统升级通知", "招聘面试安排", "出差报销流程", "产品发布计划", "安全检查提醒",
                                         "Quarterly review", "Re: 周末加班安排", "Fwd: 培训资料", "年度总结"};
    static const char paragraph[] =
        "各位同事好，附件是本周的工作进展，请在周五之前确认各自负责的部分。如有问题请及时沟通，"
        "我们会在下次例会上讨论解决方案。The attached report covers the milestones reached this week "
        "and the open issues that still need an owner. Please review it before Friday.\n";

    std::mt19937 random(20261212);
    const std::int64_t now = std::time(nullptr);
    const std::int64_t twoYears = 2LL * 365 * 86400;
    CTamsin *db = CTamsin::getInstance();
    std::list<CMailInfo> batch;
    for (unsigned n = 0; n < count; ++n) {
        CMailInfo mail;
        const unsigned person = random() % 4000;
        mail.sSender = std::string(family[person % 20]) + given[(person / 20) % 20] + " <user" +
                       std::to_string(person) + "@example.com>";
        mail.sReceiver = "me@example.com";
        mail.sSubject = std::string(topics[random() % 14]) + " " + std::to_string(random() % 1000);
        mail.cMailTime =
            sqlstore::DateTime(static_cast<std::int32_t>(now - static_cast<std::int64_t>(random() % twoYears)));
        mail.uMailSize = 2000 + random() % 3000000;
        mail.iMailStatus = static_cast<int16_t>(random() % 3 == 0 ? 0 : 1);
        mail.uHaveAttach = random() % 5 == 0;
        mail.uFolderID = folder;
        mail.uLastFolderID = folder;
        while (mail.sPlainText.size() < textBytes)
            mail.sPlainText += paragraph;
        batch.push_back(std::move(mail));
        if (batch.size() == 2000) {
            db->addMail(batch);
            batch.clear();
        }
    }
    if (!batch.empty())
        db->addMail(batch);
}
