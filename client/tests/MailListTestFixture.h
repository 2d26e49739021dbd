#pragma once
// What the mail list's widget tests share: a fresh store with the mail-list
// facade over its own engine (MailListFacadeFixture), a fixed time zone,
// "now" and locale, a few dozen mails over several date bands in the POP3
// account's inbox, and a stand-in facade with a fixed group table for the
// cases a store cannot give (empty groups).

#include "MailListFacadeFixture.h"
#include "MailListFixture.h"

#include "browse/MailListModel.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QApplication>
#include <QLocale>

#include <string>
#include <vector>

// Wednesday, 6 March 2024, 15:00 in the fixed zone: the date bands are
// Today, Yesterday, Monday, Last week, Last month and Earlier.
inline std::int64_t ListNow()
{
    return LocalStamp(2024, 3, 6, 15, 0);
}

// Tells the model that the list changed, as the facade does after a load
// (the model drops its field cache).
inline void PostListChanged()
{
    NotifyIdList changed;
    changed.operation = kIdsReload;
    ExecNotify(kNotifyMailList, kMailListChanged, &changed);
}

class SeededMailList : public MailListFacadeFixture {
protected:
    struct Spec {
        std::string sender;
        std::string subject;
        std::int64_t time = 0;
        std::uint32_t size = 3000;
        bool read = true;
        bool star = false;
        std::string attachName;  // "|a.pdf|b.txt": two attachments
        bool encrypted = false;
        std::string receiver = "me@example.com;";
    };

    void SetUp() override
    {
        UseFixedTimeZone();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        MailListFacadeFixture::SetUp();
        engine->query().setClock([] { return ListNow(); });
        inbox = folder(pop, FOLDER_TYPE_INBOX);
    }

    void TearDown() override
    {
        MailListModel::instance()->clearSearch();
        MailListFacadeFixture::TearDown();
        PostListChanged();
        QLocale::setDefault(m_locale);
    }

    int add(const Spec &s, int folderId = 0)
    {
        CMailInfo m;
        m.uFolderID = static_cast<unsigned>(folderId ? folderId : inbox);
        m.uLastFolderID = m.uFolderID;
        m.uAccountFolderID = static_cast<unsigned>(pop);
        m.sSender = s.sender;
        m.sSubject = s.subject;
        m.sReceiver = s.receiver;
        m.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(s.time));
        m.uMailSize = s.size;
        m.iMailStatus = s.read ? 1 : 0;
        m.uMailStar = s.star;
        m.sAttachName = s.attachName;
        m.uHaveAttach = !s.attachName.empty();
        m.uEncrypt = s.encrypted;
        const int id = db->addMail(m);
        EXPECT_GT(id, 0);
        return id;
    }

    // Thirty mails: four today, three yesterday, three on Monday, six last
    // week, six last month and eight before. Every third is unread, every
    // fourth starred, every fifth has an attachment; "Sealed" was sent
    // encrypted.
    void seed()
    {
        const std::vector<std::int64_t> times = {
            LocalStamp(2024, 3, 6, 9),  LocalStamp(2024, 3, 6, 10), LocalStamp(2024, 3, 6, 11),
            LocalStamp(2024, 3, 6, 14), LocalStamp(2024, 3, 5, 9),  LocalStamp(2024, 3, 5, 12),
            LocalStamp(2024, 3, 5, 18), LocalStamp(2024, 3, 4, 8),  LocalStamp(2024, 3, 4, 9),
            LocalStamp(2024, 3, 4, 20), LocalStamp(2024, 2, 26, 9), LocalStamp(2024, 2, 27, 9),
            LocalStamp(2024, 2, 28, 9), LocalStamp(2024, 2, 29, 9), LocalStamp(2024, 3, 1, 9),
            LocalStamp(2024, 3, 3, 9),  LocalStamp(2024, 2, 2, 9),  LocalStamp(2024, 2, 5, 9),
            LocalStamp(2024, 2, 8, 9),  LocalStamp(2024, 2, 11, 9), LocalStamp(2024, 2, 14, 9),
            LocalStamp(2024, 2, 20, 9), LocalStamp(2023, 12, 1, 9), LocalStamp(2023, 11, 1, 9),
            LocalStamp(2023, 10, 1, 9), LocalStamp(2023, 9, 1, 9),  LocalStamp(2023, 8, 1, 9),
            LocalStamp(2023, 7, 1, 9),  LocalStamp(2023, 6, 1, 9),  LocalStamp(2022, 1, 1, 9),
        };
        const char *const people[] = {"王伟 <wang.wei@example.com>", "Alice Smith <alice@example.org>",
                                      "\"Li, Na\" <li.na@example.cn>", "bob@example.net"};
        const char *const topics[] = {"项目进度周报", "Quarterly report", "会议纪要", "Re: 出差报销流程",
                                      "Release plan"};
        for (std::size_t i = 0; i < times.size(); ++i) {
            Spec s;
            s.sender = people[i % 4];
            s.subject = std::string(topics[i % 5]) + " " + std::to_string(i);
            s.time = times[i];
            s.size = static_cast<std::uint32_t>(1000 + i * 997);
            s.read = i % 3 != 0;
            s.star = i % 4 == 0;
            s.attachName = i % 5 == 0 ? "|plan.pdf" : "";
            if (i == 1) {
                s.subject = "Sealed";
                s.encrypted = true;
            }
            seeded.push_back(add(s));
        }
    }

    // Runs what the bus queued for the widgets (a view's reset after a list
    // change, a pane's title).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void showFolder(int folderId)
    {
        list->setCurrentMailFolder(folderId);
        settle();
    }

    // Shows the inbox grouped by a sort code.
    void show(int code)
    {
        ASSERT_TRUE(store->setFolderSortType(static_cast<unsigned>(inbox), static_cast<unsigned>(code)));
        list->setCurrentMailFolder(inbox);
    }

    int inbox = 0;
    std::vector<int> seeded;  // in the order of seed()

private:
    QLocale m_locale;
};

// A facade with a fixed table of groups (empty ones allowed) and a shown
// folder the test sets; it lists the ids it is given, reads nothing.
class FixedMailList : public IMailList {
public:
    explicit FixedMailList(std::vector<std::vector<int>> groups, int folderId = 7)
        : groups(std::move(groups)), folder(folderId), m_previous(m_pInstance)
    {
        m_pInstance = this;
        PostListChanged();
    }
    ~FixedMailList() override
    {
        m_pInstance = m_previous;
        PostListChanged();
    }

    int groupNumber() override { return static_cast<int>(groups.size()); }
    int groupAt(int position) override { return position >= 0 && position < groupNumber() ? -(10 + position) : -1; }
    bool isGroupID(int id) override { return id <= 0 && -id - 10 >= 0 && -id - 10 < groupNumber(); }
    QString groupName(int id) override { return isGroupID(id) ? QStringLiteral("group %1").arg(-id - 10) : QString(); }
    int mailNumber(int id) override { return isGroupID(id) ? static_cast<int>(groups[-id - 10].size()) : 0; }
    int mailAt(int id, int position) override
    {
        return position >= 0 && position < mailNumber(id) ? groups[-id - 10][position] : 0;
    }
    int group(int mailId) override
    {
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (int id : groups[g])
                if (id == mailId)
                    return -(10 + static_cast<int>(g));
        return -1;
    }
    int groupIndex(int id) override { return isGroupID(id) ? -id - 10 : -1; }
    int index(int mailId) override
    {
        for (const auto &g : groups)
            for (std::size_t i = 0; i < g.size(); ++i)
                if (g[i] == mailId)
                    return static_cast<int>(i);
        return -1;
    }
    int currentMailFolder() override { return folder; }

    std::vector<std::vector<int>> groups;
    int folder;

private:
    IMailList *m_previous;
};
