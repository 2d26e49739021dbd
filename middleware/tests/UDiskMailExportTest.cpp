// The mail side of the USB-disk installation over a real mail store: texts
// copied to the disk, the delete list and what the portable client keeps
// after reading it, the POP3 UID lists, the POP3 estimate and a disk that
// fills during the export.

#include "UDiskMailExportFixture.h"

#include "transport/pop3/CPop3StatEvent.h"
#include "testsupport/Polling.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <unistd.h>

namespace {

std::set<unsigned> idsOf(const std::string &list)
{
    std::set<unsigned> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.insert(static_cast<unsigned>(std::stoul(item)));
    return out;
}

} // namespace

TEST_F(UDiskMailExport, TextsDeleteListAndWhatThePortableClientKeeps)
{
    // Two POP3 accounts whose server UIDs collide, an IMAP account whose
    // newest mail has no text yet, and an account that is not exported.
    const unsigned p = account("p@nimbo.test", PROTOCOL_POP3);
    const unsigned q = account("q@other.test", PROTOCOL_POP3);
    const unsigned i = account("i@nimbo.test", PROTOCOL_IMAP);
    const unsigned n = account("n@other.test", PROTOCOL_POP3);
    const unsigned p1 = mail(p, "1", 300, "Subject: p1\r\n\r\nfirst\r\n");
    const unsigned p2 = mail(p, "2", 200);
    const unsigned p3 = mail(p, "3", 100, "Subject: p3\r\n\r\nold\r\n");
    const unsigned q1 = mail(q, "1", 300, "Subject: q1\r\n\r\n" + std::string(5000, 'q'));
    const unsigned q2 = mail(q, "2", 250, "Subject: q2\r\n\r\nsecond\r\n");
    const unsigned q3 = mail(q, "9", 50, "Subject: q3\r\n\r\nold\r\n");
    const unsigned i1 = mail(i, "11", 300);
    const unsigned i2 = mail(i, "12", 200, "Subject: i2\r\n\r\nimap\r\n");
    const unsigned i3 = mail(i, "13", 100, "Subject: i3\r\n\r\nold\r\n");
    const unsigned n1 = mail(n, "1", 300, "Subject: n1\r\n\r\nnot exported\r\n");
    // The seen and kept lists of p as a former export left them.
    WriteText(programDir + "/maillist/" + std::to_string(p) + ".dat", "a\r\nb\r\n");
    WriteText(programDir + "/maillist/" + std::to_string(p) + "_.dat", "c\r\nd\r\n");

    UDiskRecorder recorder;
    {
        UDiskMail facade;
        install(facade, exportOf({p, q, i}, q, 2));
    }
    for (const auto &e : recorder.withCode(kUDiskInstallFailed))
        ADD_FAILURE() << "installation failed, reason " << e.reason;
    EXPECT_EQ(recorder.progress().back().percent, 100);

    for (unsigned id : {p1, q1, q2, i2}) {
        EXPECT_FALSE(localText(id).empty());
        EXPECT_EQ(diskText(id), localText(id)) << id;
    }
    for (unsigned id : {p2, p3, q3, i1, i3, n1})
        EXPECT_FALSE(Exists(MakeMailFilePath(disk + "/NimboYonder/storage/all", id))) << id;

    const std::string client = disk + "/NimboYonder";
    const std::string list = ReadText(client + "/NimboUFILE");
    EXPECT_EQ(list.back(), ',');
    EXPECT_EQ(idsOf(list), (std::set<unsigned>{p2, p3, q3, i1, i3}));
    EXPECT_EQ(ReadText(client + "/maillist/" + std::to_string(p) + "_.dat"), "1\r\n2\r\n");
    EXPECT_EQ(ReadText(client + "/maillist/" + std::to_string(p) + ".dat"), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(ReadText(client + "/maillist/" + std::to_string(q) + "_.dat"), "1\r\n2\r\n");
    EXPECT_FALSE(Exists(client + "/maillist/" + std::to_string(i) + "_.dat"));

    // The portable client's first start on the copied store.
    store.reset();
    db->closeDataBase();
    ASSERT_EQ(chdir(client.c_str()), 0);
    SetProgramFolder(client);
    ASSERT_TRUE(db->openDataBase());
    store = std::make_unique<Storage>();
    EXPECT_TRUE(store->clearNimboUDisk());
    EXPECT_FALSE(Exists(client + "/NimboUFILE"));
    CMailInfo m;
    for (unsigned id : {p1, q1, q2, i2, n1})
        EXPECT_GT(db->getMail(id, m), 0) << id;
    for (unsigned id : {p2, p3, q3, i1, i3})
        EXPECT_FALSE(db->getMail(id, m) > 0) << id;
    SetProgramFolder(programDir);
}

TEST_F(UDiskMailExport, ADiskThatFillsDuringTheExportFailsTheInstallation)
{
    const unsigned p = account("p@nimbo.test", PROTOCOL_POP3);
    for (int k = 0; k < 5; ++k)
        mail(p, std::to_string(k), 100 + k, "Subject: m\r\n\r\n" + std::string(2000, 'x'));
    UDiskRecorder recorder;
    std::atomic<bool> armed{false};
    recorder.listener = [&armed](const UDiskRecorder::Event &e) {
        if (e.code == kUDiskProgress && e.progress.step == 5 && !armed.exchange(true))
            udisk::SetWriteFault(2, ENOSPC);
    };
    {
        UDiskMail facade;
        install(facade, exportOf({p}, p, 1000));
    }
    recorder.listener = nullptr;
    EXPECT_TRUE(armed);
    const auto failed = recorder.withCode(kUDiskInstallFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].reason, UDISK_FAIL_NO_SPACE);
    EXPECT_NE(recorder.progress().back().percent, 100);
    EXPECT_FALSE(Exists(disk + "/NimboYonder"));
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
}

TEST_F(UDiskMailExport, Pop3UidListsOfAnAccount)
{
    const std::string client = disk + "/client";
    fs::create_directories(client + "/maillist");
    WriteText(client + "/maillist/7.dat", "a\r\nb\r\n");
    WriteText(client + "/maillist/7_.dat", "c\r\nd\r\n");
    ASSERT_TRUE(cmExportMail::writeMailLists(client, 7, {"d", "e"}));
    EXPECT_EQ(ReadText(client + "/maillist/7.dat"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(ReadText(client + "/maillist/7_.dat"), "d\r\ne\r\n");

    // No former lists, a folder to make; a list file that is not a file is
    // read as empty.
    const std::string fresh = disk + "/fresh";
    fs::create_directories(fresh + "/maillist/8_.dat");
    EXPECT_FALSE(cmExportMail::writeMailLists(fresh, 8, {"x"}));
    ASSERT_TRUE(cmExportMail::writeMailLists(fresh, 9, {"x", "", "y"}));
    EXPECT_EQ(ReadText(fresh + "/maillist/9.dat"), "");
    EXPECT_EQ(ReadText(fresh + "/maillist/9_.dat"), "x\r\ny\r\n");
}

TEST_F(UDiskMailExport, Pop3EstimateTakesOnlyTheAnswerToItsOwnRequest)
{
    const unsigned p = account("p@nimbo.test", PROTOCOL_POP3);
    const int id = static_cast<int>(p);
    cmExportMail::setPop3Timeout(300);
    CPop3StatEvent *event = CPop3StatEvent::instance();
    cmExportMail exporter(nullptr);
    std::function<void()> answer;
    services.onPop3List = [&](int, int) { answer(); };
    auto measure = [&](ACCOUNT_CAPACITY &entry) {
        entry = ACCOUNT_CAPACITY();
        entry.mailCount = 1000;
        return exporter.measure(id, entry, true);
    };
    ACCOUNT_CAPACITY entry;

    answer = [&] { event->postAnswer(id, true, 7, 7000); };
    EXPECT_TRUE(measure(entry));
    EXPECT_EQ(entry.serverMailCount, 7);
    EXPECT_EQ(entry.serverBytes, 7000);

    answer = [] {};  // the server does not answer in time
    EXPECT_FALSE(measure(entry));
    EXPECT_EQ(entry.serverMailCount, 0);

    // The next estimate: the late answer to the one before comes first, then
    // its own.
    answer = [&] {
        event->postAnswer(id, true, 99, 99000);
        event->postAnswer(id, true, 5, 500);
    };
    EXPECT_TRUE(measure(entry));
    EXPECT_EQ(entry.serverMailCount, 5);
    EXPECT_EQ(entry.serverBytes, 500);

    // A failed STAT ends the wait: with a time-out longer than any test, only
    // the answer can.
    cmExportMail::setPop3Timeout(int(2 * testsupport::kHangLimitMs));
    answer = [&] { event->postAnswer(id, false, 0, 0); };
    bool measured = true;
    EXPECT_TRUE(testsupport::endsUnaided([&] { measured = measure(entry); }, [] {})) << "waited out the time-out";
    EXPECT_FALSE(measured);
    EXPECT_EQ(entry.serverMailCount, 0);

    services.pop3Refused = true;  // not a POP3 account of the receiver
    EXPECT_FALSE(measure(entry));
    services.pop3Refused = false;
    answer = [&] { event->postAnswer(id, true, 3, 30); };
    EXPECT_TRUE(measure(entry));
    EXPECT_EQ(entry.serverMailCount, 3);
}
