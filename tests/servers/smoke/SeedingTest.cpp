// What the test library puts into an account is what an IMAP client sees
// (folders, subscriptions, flags and keywords, arrival order, INTERNALDATE),
// what the server changes reads back through messages(), and a reset leaves
// an empty account.

#include "testservers/TestServers.h"

#include <libetpan/libetpan.h>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Flags = std::set<std::string>;

// A field keeps its default when the server's answer lacks that item, so a missing UID shows as 0
// and a missing date as the epoch.
struct Fetched {
    uint32_t uid = 0;
    Flags flags;
    std::string header;
    std::time_t internalDate = 0;
};

// Turns an IMAP date with its zone into seconds since the epoch. The fields are read as if they
// were UTC and the zone's offset is then taken off: 23:13:20 +0100 on 14 November 2023 gives
// 1700003600 - 3600 = 1700000000.
std::time_t toTime(const mailimap_date_time &d)
{
    std::tm tm{};
    tm.tm_year = d.dt_year - 1900;
    tm.tm_mon = d.dt_month - 1;
    tm.tm_mday = d.dt_day;
    tm.tm_hour = d.dt_hour;
    tm.tm_min = d.dt_min;
    tm.tm_sec = d.dt_sec;
    // The sign is set aside first, so that hours and minutes split the same way on both sides of
    // UTC: -0330 becomes 330, then 3 * 60 + 30 = 210 minutes, or 12600 seconds, and the sign comes
    // back in the return line.
    const int zone = d.dt_zone < 0 ? -d.dt_zone : d.dt_zone; // +hhmm
    const int offset = (zone / 100 * 60 + zone % 100) * 60;
    return timegm(&tm) - (d.dt_zone < 0 ? -offset : offset);
}

// Gives a flag the same spelling the tests pass to addMessage(), so both sides compare as strings.
// Keywords stand without a backslash; an extension flag gets its backslash put back.
std::string flagName(const mailimap_flag &flag)
{
    switch (flag.fl_type) {
    case MAILIMAP_FLAG_ANSWERED: return "\\Answered";
    case MAILIMAP_FLAG_FLAGGED: return "\\Flagged";
    case MAILIMAP_FLAG_DELETED: return "\\Deleted";
    case MAILIMAP_FLAG_SEEN: return "\\Seen";
    case MAILIMAP_FLAG_DRAFT: return "\\Draft";
    case MAILIMAP_FLAG_KEYWORD: return flag.fl_data.fl_keyword;
    default: return std::string("\\") + flag.fl_data.fl_extension;
    }
}

// Plain IMAP as the account; each call reports its own failure.
class ImapClient {
public:
    // GoogleTest's ASSERT macros cannot be used in a constructor or in a function that returns a
    // value, so failures here are recorded with EXPECT and the test goes on.
    ImapClient(const testservers::TestServers &servers, const testservers::Account &account)
        : m_imap(mailimap_new(0, nullptr), &mailimap_free)
    {
        EXPECT_EQ(mailimap_socket_connect(m_imap.get(), servers.host().c_str(), uint16_t(servers.imapPort())),
                  MAILIMAP_NO_ERROR_NON_AUTHENTICATED);
        EXPECT_EQ(mailimap_login(m_imap.get(), account.login.c_str(), account.password.c_str()), MAILIMAP_NO_ERROR);
    }

    // Asks LSUB for the subscribed folders or LIST for the existing ones. The names stay in the
    // encoded form the server sends, and are copied into the set before the result that holds them
    // is freed.
    std::set<std::string> list(bool subscribed)
    {
        clist *result = nullptr;
        const int rc = subscribed ? mailimap_lsub(m_imap.get(), "", "*", &result)
                                  : mailimap_list(m_imap.get(), "", "*", &result);
        EXPECT_EQ(rc, MAILIMAP_NO_ERROR);
        std::set<std::string> names;
        if (!result)
            return names;
        for (clistiter *it = clist_begin(result); it; it = clist_next(it))
            names.insert(static_cast<mailimap_mailbox_list *>(clist_content(it))->mb_name);
        mailimap_list_result_free(result);
        return names;
    }

    // The folder's message count.
    uint32_t select(const std::string &folder)
    {
        // The selected folder is also the one fetchAll() reads, so a test calls this first.
        EXPECT_EQ(mailimap_select(m_imap.get(), folder.c_str()), MAILIMAP_NO_ERROR) << folder;
        return m_imap->imap_selection_info ? m_imap->imap_selection_info->sel_exists : 0;
    }

    void append(const std::string &folder, const std::string &message)
    {
        // The message goes up with \Flagged, which the test later looks for in the stored copy.
        // The null date leaves the INTERNALDATE to the server.
        mailimap_flag_list *flags = mailimap_flag_list_new_empty();
        mailimap_flag_list_add(flags, mailimap_flag_new_flagged());
        EXPECT_EQ(mailimap_append(m_imap.get(), folder.c_str(), flags, nullptr, message.data(), message.size()),
                  MAILIMAP_NO_ERROR);
        mailimap_flag_list_free(flags);
    }

    // Fetches UID, flags, date and header of each message in the selected folder. The header is
    // asked for with BODY.PEEK, because a plain BODY fetch would set \Seen and change the flags
    // under test.
    std::vector<Fetched> fetchAll()
    {
        mailimap_fetch_type *type = mailimap_fetch_type_new_fetch_att_list_empty();
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
        mailimap_fetch_type_new_fetch_att_list_add(
            type, mailimap_fetch_att_new_body_peek_section(mailimap_section_new_header()));
        // The 0 stands for "*", so the set is 1:*, from the first message to the last.
        mailimap_set *all = mailimap_set_new_interval(1, 0);
        clist *result = nullptr;
        EXPECT_EQ(mailimap_fetch(m_imap.get(), all, type, &result), MAILIMAP_NO_ERROR);
        mailimap_set_free(all);
        mailimap_fetch_type_free(type);

        std::vector<Fetched> messages;
        if (!result)
            return messages;
        for (clistiter *m = clist_begin(result); m; m = clist_next(m)) {
            Fetched f;
            auto *att = static_cast<mailimap_msg_att *>(clist_content(m));
            for (clistiter *i = clist_begin(att->att_list); i; i = clist_next(i)) {
                auto *item = static_cast<mailimap_msg_att_item *>(clist_content(i));
                // libetpan sorts the items of one message into two kinds: flags are dynamic, while
                // UID, date and body sections are static. A message without flags may have no list
                // at all, hence the null check.
                if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC && item->att_data.att_dyn->att_list) {
                    for (clistiter *g = clist_begin(item->att_data.att_dyn->att_list); g; g = clist_next(g)) {
                        auto *flag = static_cast<mailimap_flag_fetch *>(clist_content(g));
                        // \Recent comes as a type of its own and is left out: it tells about the
                        // session, not about what was stored with the message.
                        if (flag->fl_type == MAILIMAP_FLAG_FETCH_OTHER)
                            f.flags.insert(flagName(*flag->fl_flag));
                    }
                } else if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC) {
                    const mailimap_msg_att_static *s = item->att_data.att_static;
                    if (s->att_type == MAILIMAP_MSG_ATT_UID)
                        f.uid = s->att_data.att_uid;
                    else if (s->att_type == MAILIMAP_MSG_ATT_INTERNALDATE)
                        f.internalDate = toTime(*s->att_data.att_internal_date);
                    else if (s->att_type == MAILIMAP_MSG_ATT_BODY_SECTION && s->att_data.att_body_section->sec_body_part)
                        f.header.assign(s->att_data.att_body_section->sec_body_part,
                                        s->att_data.att_body_section->sec_length);
                }
            }
            messages.push_back(f);
        }
        mailimap_fetch_list_free(result);
        return messages;
    }

private:
    std::unique_ptr<mailimap, decltype(&mailimap_free)> m_imap;
};

std::string message(const std::string &subject)
{
    return "Subject: " + subject + "\r\nFrom: <sender@example.test>\r\n\r\nbody of " + subject + "\r\n";
}

// Makes flag lists comparable whatever their order, since neither the server nor messages()
// returns them in the order they were given.
Flags toSet(const std::vector<std::string> &flags)
{
    return Flags(flags.begin(), flags.end());
}

// Seeds an account through the library, looks at it through IMAP, then lets the client append a
// message and reads everything back through messages(). Both directions are checked against the
// same rows.
TEST(Seeding, ImapSeesFoldersFlagsOrderAndDates)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account account = servers.newAccount("seeding");
    servers.createFolder(account, "Archive/2024", true);
    servers.createFolder(account, "Entwürfe & Co");
    servers.addMessage(account, "Entwürfe & Co", message("draft"), {"\\Draft"});

    struct Row {
        std::string subject;
        std::vector<std::string> flags;
    };
    // Two rows share $Forwarded, so the second must reuse the letter the first was given:
    // "answered" takes 'a' for it, and "gone" takes 'a' again and 'b' for Work.
    std::vector<Row> rows = {
        {"plain", {}},
        {"read", {"\\Seen", "\\Flagged"}},
        {"answered", {"\\Answered", "$Forwarded"}},
        {"gone", {"\\Deleted", "\\Draft", "$Forwarded", "Work"}},
    };
    // Added within microseconds of each other: the order must still hold.
    for (int i = 0; i < 12; ++i)
        rows.push_back({"numbered " + std::to_string(i), {}});
    // Each message gets its own second, from 1700000000 for the first to 1700000015 for the
    // sixteenth, so a date that ended up on the wrong message would show.
    const std::time_t date = 1700000000;
    for (size_t i = 0; i < rows.size(); ++i)
        servers.addMessage(account, "INBOX", message(rows[i].subject), rows[i].flags, date + std::time_t(i));

    ImapClient imap(servers, account);
    // LIST shows names in IMAP's modified UTF-7: "ü" (U+00FC) becomes "&APw-" and a plain "&"
    // becomes "&-". Archive is listed although it was only created as the parent of Archive/2024,
    // and it is not among the subscriptions below.
    EXPECT_EQ(imap.list(false),
              (std::set<std::string>{"INBOX", "Archive", "Archive/2024", "Entw&APw-rfe &- Co"}));
    EXPECT_EQ(imap.list(true), (std::set<std::string>{"Archive/2024"}));
    EXPECT_EQ(imap.select("Entw&APw-rfe &- Co"), 1u);

    ASSERT_EQ(imap.select("INBOX"), rows.size());
    const std::vector<Fetched> fetched = imap.fetchAll();
    ASSERT_EQ(fetched.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].subject);
        // A new mailbox numbers its messages from 1, so the UIDs also prove that the server saw
        // them in the order they were added.
        EXPECT_EQ(fetched[i].uid, i + 1);
        EXPECT_NE(fetched[i].header.find("Subject: " + rows[i].subject + "\r\n"), std::string::npos);
        EXPECT_EQ(fetched[i].flags, toSet(rows[i].flags));
        EXPECT_EQ(fetched[i].internalDate, date + std::time_t(i));
    }

    // The server's own writes read back: its UIDs, and a message a client appended.
    imap.append("INBOX", message("appended"));
    const std::vector<testservers::StoredMessage> stored = servers.messages(account, "INBOX");
    ASSERT_EQ(stored.size(), rows.size() + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(stored[i].uid, i + 1);
        EXPECT_EQ(toSet(stored[i].flags), toSet(rows[i].flags));
        // The files hold LF line ends, so the text differs from what message() built only in its
        // missing CRs.
        EXPECT_EQ(stored[i].data, "Subject: " + rows[i].subject + "\nFrom: <sender@example.test>\n\nbody of "
                                      + rows[i].subject + "\n");
    }
    // The appended message follows the sixteen seeded ones and so has UID 17. A 0 here would mean
    // that the server's UID list was not matched to the file.
    EXPECT_EQ(stored.back().uid, rows.size() + 1);
    EXPECT_EQ(toSet(stored.back().flags), (Flags{"\\Flagged"}));
    EXPECT_NE(stored.back().data.find("Subject: appended\n"), std::string::npos);
}

TEST(Seeding, ResetLeavesAnEmptyInbox)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account account = servers.newAccount("reset");
    servers.createFolder(account, "Old", true);
    servers.addMessage(account, "INBOX", message("old"));
    {
        // The inner block destroys this client, and with it the connection, before the mailbox is
        // removed. Its one message shows that there was something to reset.
        ImapClient imap(servers, account);
        EXPECT_EQ(imap.select("INBOX"), 1u);
    }

    servers.resetMailbox(account);

    // A fresh login after the reset must find INBOX again, with neither the old folder nor its
    // subscription.
    ImapClient imap(servers, account);
    EXPECT_EQ(imap.list(false), (std::set<std::string>{"INBOX"}));
    EXPECT_TRUE(imap.list(true).empty());
    EXPECT_EQ(imap.select("INBOX"), 0u);
}

TEST(Seeding, RefusesNamesAndFlagsItCannotStore)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account account = servers.newAccount("refuse");
    // These cover an empty name, empty levels at the start, the end and in the middle, "..", and a
    // level named like one of a Maildir's own directories.
    for (const char *folder : {"", "/INBOX", "INBOX/", "a//b", "..", "a/../../b", "Work/cur"})
        EXPECT_THROW(servers.addMessage(account, folder, message("x")), std::runtime_error) << folder;
    // The first two start with a backslash but have no Maildir letter; the other two hold
    // characters a keyword may not have, a space and a parenthesis.
    for (const char *flag : {"\\Recent", "\\Unknown", "two words", "(paren"})
        EXPECT_THROW(servers.addMessage(account, "INBOX", message("x"), {flag}), std::runtime_error) << flag;
    EXPECT_THROW(servers.newAccount("colon", "pass:word"), std::runtime_error);
}

} // namespace
