/*
 * Lets tests check how the engine groups and orders mails by date without depending on the
 * machine's zone or clock. SetUp fixes the zone, opens the store and gives the engine a clock that
 * reads the member now. A test then sets now, seeds rows with add() or addAt(), has the engine
 * load them and compares list() or names() with what it expects.
 */
#pragma once
// A fresh store with one IMAP account and a mail-list engine over it, in a
// fixed time zone with daylight saving (Central European) and a "now" the
// test sets, with helpers that seed mails and read the list back.

#include "StorageFixture.h"

#include "mail/imaillist/CMailListEngine.h"

#include <sqlstore/DateTime.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Local time of the fixed zone as a stamp.
inline std::int64_t LocalStamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Depends on the process's time zone, so call it only after UseFixedTimeZone(), which SetUp
    // does first.
    return sqlstore::DateTime::fromLocal(year, month, day, hour, minute, second).stamp();
}

// In POSIX notation the minus sign means east of Greenwich: midnight on 1 January is 23:00 UTC the
// day before, on 1 July 22:00 UTC. Clocks change on the last Sundays of March and October. The
// setting holds for the whole process and is not undone in TearDown.
inline void UseFixedTimeZone()
{
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
}

class MailListFixture : public StorageFixture {
protected:
    // The constructor takes the commonly varied fields in order; the others are set by name
    // afterwards.
    struct Mail {
        Mail(std::string sender_ = std::string(), std::string subject_ = std::string(), std::int64_t time_ = 1000,
             std::uint32_t size_ = 0, int status_ = 0, bool attach_ = false)
            : sender(std::move(sender_)), subject(std::move(subject_)), time(time_), size(size_), status(status_),
              attach(attach_)
        {
        }
        std::string sender;
        std::string subject;
        std::int64_t time;
        std::uint32_t size;
        int status;
        bool attach;
        int delFlag = 0;
        std::string receiver;
        std::string attachName;
        std::string plainText;
    };

    void SetUp() override
    {
        UseFixedTimeZone();
        StorageFixture::SetUp();
        account = addAccount("list@example.test");
        inbox = systemFolder(account, FOLDER_TYPE_INBOX);
        engine = std::make_unique<CMailListEngine>();
        // The lambda reads now at each call, so a test may move the time without setting the clock
        // again. It holds this, so the engine must not outlive the fixture.
        engine->query().setClock([this] { return now; });
    }

    void TearDown() override
    {
        engine.reset();
        StorageFixture::TearDown();
    }

    int add(unsigned folder, const Mail &m)
    {
        CMailInfo mail;
        mail.uFolderID = folder;
        mail.uLastFolderID = folder;
        mail.uAccountFolderID = account;
        mail.sSender = m.sender;
        mail.sSubject = m.subject;
        // The time is narrowed to 32 bits, so stamps must not exceed 2147483647.
        mail.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(m.time));
        mail.uMailSize = m.size;
        mail.iMailStatus = static_cast<int16_t>(m.status);
        mail.uHaveAttach = m.attach;
        mail.iDelFalg = static_cast<int16_t>(m.delFlag);
        mail.sReceiver = m.receiver;
        mail.sAttachName = m.attachName;
        mail.sPlainText = m.plainText;
        const int id = db->addMail(mail);
        EXPECT_GT(id, 0);
        return id;
    }

    int addAt(unsigned folder, std::int64_t time, std::uint32_t size = 0)
    {
        Mail m;
        m.time = time;
        m.size = size;
        return add(folder, m);
    }

    // The shown list as (name, ids), checking the group ids on the way.
    std::vector<std::pair<std::string, std::vector<int>>> list()
    {
        std::vector<std::pair<std::string, std::vector<int>>> out;
        for (int i = 0; i < engine->groupNumber(); ++i) {
            const int id = engine->groupAt(i);
            // Group ids count down from -10 by position: the first is -10, the second -11. Being
            // negative, they cannot collide with mail ids, which are positive.
            EXPECT_EQ(id, -(10 + i));
            std::string name;
            EXPECT_TRUE(engine->groupName(id, name));
            std::vector<int> mails;
            for (int j = 0; j < engine->mailNumber(id); ++j)
                mails.push_back(engine->mailAt(id, j));
            out.emplace_back(name, mails);
        }
        return out;
    }

    // Goes through list(), so the group id checks run here too.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto &group : list())
            out.push_back(group.first);
        return out;
    }

    unsigned account = 0;
    unsigned inbox = 0;
    std::int64_t now = 0;
    std::unique_ptr<CMailListEngine> engine;
};
