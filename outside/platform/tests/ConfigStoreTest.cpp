/*
 * Drives the configuration store through its public calls on files in a temporary folder. A
 * typical test opens a store, changes it, destroys it and opens a new one on the same file to see
 * what was kept. Destroying a store commits its changes, so the inner blocks, the lambdas and the
 * one-statement temporaries decide when another store can see a change. The remaining checks cover
 * listing order, signatures, competing processes, damaged files, leftovers on disk, refused paths
 * and Enc_Dec.
 */
#include "LogCapture.h"

#include "platform/cmQueryConfigure.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

typedef cmQueryConfigure::PairList PairList;
typedef std::unique_ptr<cmQueryConfigure> Accessor;

// Takes ownership of the raw pointer, so the end of the scope deletes the store and commits. In a
// statement such as open(7, file)->list(pairs) the store lives until the semicolon.
Accessor open(int group, const std::string &file)
{
    return Accessor(QueryConfigure(group, file.c_str()));
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // caller goes on. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The initial text reveals what a failed read does to its output: "<missing:>" means getString
// cleared the value, "<missing:not read>" that it left it alone. Tests that expect "<missing:>"
// therefore check the clearing as well.
std::string valueOf(cmQueryConfigure &store, const std::string &key)
{
    std::string value = "not read";
    return store.getString(key, value) ? value : "<missing:" + value + ">";
}

// Keys and values the callers write, and texts that could break a line-based
// file: every one must come back byte for byte.
const std::pair<std::string, std::string> kTrickyKeys[] = {
    {"发件人姓名", "张三"},
    {"定时收取", ""},
    {"显示名称", "  blanks around  "},
    {"邮件文件夹路径", "a=b;c#[x]|y"},
    {"签名", "line 1\nline 2\r\nline 3\t"},
    {"path", "C:\\x41\\folder"},
    {"bytes", "\xFF\xFE not UTF-8 \xE4\xB8"},
    {"[key]", "looks like a section"},
    {"=key", "starts with equals"},
    {"; key", "looks like a comment"},
    {" key ", "blank ends"},
    {std::string("nul\0key", 7), std::string("nul\0value", 9)},
};

} // namespace

TEST(ConfigStoreTest, EveryOperationRoundTripsThroughTheFile)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("config/config.ini"); // the folder is made on the first write
    {
        // Both stores of this block are open on the same file at once. They are destroyed in
        // reverse order, general first, so the commit of accounts must keep the group that general
        // has just written.
        Accessor accounts = open(0, file);
        ASSERT_TRUE(accounts);
        EXPECT_EQ(accounts->group(), 0);
        EXPECT_FALSE(accounts->selectSection("a@example.com", "IMAP"));
        // Creating a section also selects it: the setString calls that follow land in it without a
        // selectSection. Each later createSection moves the target on in the same way.
        ASSERT_TRUE(accounts->createSection("a@example.com", "IMAP"));
        for (const auto &kv : kTrickyKeys)
            ASSERT_TRUE(accounts->setString(kv.first, kv.second)) << kv.first;
        EXPECT_EQ(valueOf(*accounts, "发件人姓名"), "张三"); // seen before the commit
        EXPECT_TRUE(accounts->createSection("b@example.net", "POP"));
        EXPECT_TRUE(accounts->setString("密码", "pw"));
        EXPECT_TRUE(accounts->createSection("gone@example.org", "POP"));
        EXPECT_FALSE(accounts->setString("", "an empty key is refused"));
        // Writes into group 6 through a store opened on group 0. The flag is read back at the end
        // of the test as the text "true".
        EXPECT_TRUE(accounts->set(6, "软件名称", true));
        EXPECT_FALSE(accounts->set(8, "no such group", true));

        Accessor general = open(1, file);
        EXPECT_TRUE(general->setString("字体类型", "微软雅黑"));
        EXPECT_TRUE(general->setString("开机自动启动", "false"));
        EXPECT_TRUE(general->setString("字体类型", "Microsoft YaHei")); // replaces, keeps its place
    }
    {
        // This store is opened after the first commit, so the removal acts on sections read from
        // the file, not on ones still in memory.
        Accessor accounts = open(0, file);
        EXPECT_TRUE(accounts->del_user("gone@example.org", "POP"));
        EXPECT_FALSE(accounts->removeSection("never@example.org", "POP"));
    }

    Accessor accounts = open(0, file);
    PairList sections;
    accounts->listSections(sections);
    EXPECT_EQ(sections, (PairList{{"a@example.com", "IMAP"}, {"b@example.net", "POP"}}));
    PairList pairs;
    // In group 0 list gives the same name and type pairs as listSections; in group 1 below it
    // gives keys with their values.
    accounts->list(pairs);
    EXPECT_EQ(pairs, sections);

    ASSERT_TRUE(accounts->selectSection("a@example.com", "IMAP"));
    for (const auto &kv : kTrickyKeys)
        EXPECT_EQ(valueOf(*accounts, kv.first), kv.second) << kv.first;
    EXPECT_EQ(valueOf(*accounts, "密码"), "<missing:>"); // another section's key
    EXPECT_FALSE(accounts->selectSection("a@example.com", "POP")); // the type is part of the name

    Accessor general = open(1, file);
    // The vector still holds the two accounts from above, so the comparison also proves that list
    // replaces the content instead of appending to it.
    general->list(pairs);
    EXPECT_EQ(pairs, (PairList{{"字体类型", "Microsoft YaHei"}, {"开机自动启动", "false"}}));
    EXPECT_EQ(valueOf(*open(6, file), "软件名称"), "true");
}

TEST(ConfigStoreTest, AccountsAreListedByWeightAlsoAfterAReload)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("config.ini");
    // The store is local to the lambda, so each call commits before listed() opens the file. On
    // the second call the sections already exist; createSection then has to select them so that
    // the new weights replace the old ones.
    const auto save = [&](const std::vector<std::string> &order) {
        Accessor accounts = open(0, file);
        for (size_t i = 0; i < order.size(); ++i) {
            accounts->createSection(order[i], "IMAP");
            accounts->setString("账户权重设置", std::to_string(i + 1));
            accounts->setString("账户ID", std::to_string(10 + i));
        }
    };
    const auto listed = [&]() {
        PairList sections;
        open(0, file)->listSections(sections);
        std::vector<std::string> names;
        for (const auto &s : sections)
            names.push_back(s.first);
        return names;
    };

    // Ten accounts give the weights "1" to "10". Compared as text, "10" would sort right after "1"
    // and j@x would come second, so the order must be numeric.
    save({"c@x", "a@x", "b@x", "d@x", "e@x", "f@x", "g@x", "h@x", "i@x", "j@x"});
    EXPECT_EQ(listed(), (std::vector<std::string>{"c@x", "a@x", "b@x", "d@x", "e@x", "f@x", "g@x",
                                                 "h@x", "i@x", "j@x"}));
    // Moving accounts rewrites their weights in the new order ("10" after "9").
    save({"j@x", "a@x", "c@x", "b@x", "d@x", "e@x", "f@x", "g@x", "h@x", "i@x"});
    // After the first save the order of creation and the order of weights agree. Only here do they
    // differ: c@x was created first but now has weight 3, and j@x, created last, has weight 1.
    EXPECT_EQ(listed(), (std::vector<std::string>{"j@x", "a@x", "c@x", "b@x", "d@x", "e@x", "f@x",
                                                 "g@x", "h@x", "i@x"}));
    {
        Accessor accounts = open(0, file);
        accounts->createSection("new@x", "POP"); // no weight yet: listed last
    }
    EXPECT_EQ(listed().back(), "new@x");
}

TEST(ConfigStoreTest, AnAccountsSignatureContentFollowsTheSignatureItNames)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("config.ini");
    // The empty type keeps a signature's section apart from an account's section, which carries a
    // type such as "IMAP". The result of selectSection is ignored, as the signature may not exist
    // yet.
    const auto addSign = [&](const std::string &name, const std::string &html) {
        Accessor signatures = open(3, file);
        signatures->selectSection(name, "");
        signatures->setString("修改签名", html);
    };
    // The signature to delete is given as the value, so no section has to be selected first.
    const auto delSign = [&](const std::string &name) { open(3, file)->setString("删除签名", name); };
    // Opens a new store for each read, so it sees what has been committed and not the state of an
    // earlier store.
    const auto userSign = [&](const std::string &key) {
        Accessor signatures = open(3, file);
        signatures->selectSection("a@example.com", "IMAP");
        return valueOf(*signatures, key);
    };

    // The signature deliberately has the same name as the account used below, so that a mix-up of
    // the two sections would show.
    addSign("a@example.com", "<p>work</p>");
    addSign("home", "<p>home</p>");
    {
        Accessor signatures = open(3, file);
        signatures->selectSection("a@example.com", "IMAP");
        signatures->setString("新建邮件签名", "a@example.com");
        signatures->setString("回复/转发签名", "home");
        // Read back at once, as the settings dialog does after saving.
        EXPECT_EQ(valueOf(*signatures, "新建邮件签名内容"), "<p>work</p>");
    }
    EXPECT_EQ(userSign("新建邮件签名"), "a@example.com");
    EXPECT_EQ(userSign("回复/转发签名内容"), "<p>home</p>");

    // Only the signature is written here, not the account's section. The account must still see
    // the new text, so the content has to follow the name and cannot be a copy made when the
    // signature was chosen.
    addSign("a@example.com", "<p>changed</p>");
    EXPECT_EQ(userSign("新建邮件签名内容"), "<p>changed</p>");

    PairList listed;
    open(3, file)->list(listed); // the account's section is not a signature
    EXPECT_EQ(listed, (PairList{{"a@example.com", "<p>changed</p>"}, {"home", "<p>home</p>"}}));

    delSign("home");
    open(3, file)->list(listed);
    EXPECT_EQ(listed, (PairList{{"a@example.com", "<p>changed</p>"}}));
    EXPECT_EQ(userSign("回复/转发签名内容"), "<missing:>");
    EXPECT_EQ(userSign("回复/转发签名"), "home"); // the account keeps its choice
}

TEST(ConfigStoreTest, ChangesAreSeenOnceCommittedAlsoByOtherProcesses)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("config.ini");

    Accessor writer = open(7, file);
    writer->setString("isLock", "true");
    // Opened while the writer holds an uncommitted change. It must not see the change now, nor
    // after the writer's commit, because it keeps the state it was opened with.
    Accessor earlier = open(7, file);
    EXPECT_EQ(valueOf(*earlier, "isLock"), "<missing:>");
    writer.reset();
    EXPECT_EQ(valueOf(*earlier, "isLock"), "<missing:>"); // a snapshot
    EXPECT_EQ(valueOf(*open(7, file), "isLock"), "true");

    // Writers in several processes at once: each commit is merged into the
    // current file, so no process loses another's keys.
    const int kProcesses = 4, kKeys = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each round opens and destroys its own store, so every key is a separate commit: 80
            // commits from four processes compete for the file.
            for (int k = 0; k < kKeys; ++k) {
                Accessor store(QueryConfigure(7, file.c_str()));
                if (!store || !store->setString("p" + std::to_string(p) + "k" + std::to_string(k), "v"))
                    _exit(1);
            }
            // _exit skips the destructors of the objects copied by fork. A normal return would let
            // the child remove the temporary folder and run the rest of the tests a second time.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    PairList pairs;
    open(7, file)->list(pairs);
    // 4 processes with 20 keys each, plus the isLock key committed before them: 81 pairs.
    EXPECT_EQ(pairs.size(), size_t(1 + kProcesses * kKeys));
    EXPECT_EQ(valueOf(*open(7, file), "isLock"), "true");
}

TEST(ConfigStoreTest, ADamagedFileReadsAsEmptyIsLoggedAndIsKeptAside)
{
    testsupport::TempDir dir;
    const std::string good = dir.file("good.ini");
    {
        Accessor accounts = open(0, good);
        for (int i = 0; i < 5; ++i) {
            accounts->createSection("user" + std::to_string(i) + "@example.com", "IMAP");
            accounts->setString("密码", "secret");
        }
    }
    const std::string whole = readFile(good);
    ASSERT_GT(whole.size(), 100u);

    // The cut at a line end leaves only whole lines, so the loss must be noticed without a broken
    // line to give it away. The last three texts finish with the "; end" line, which leaves the
    // fault they are named after as the reason for refusal. The length 13 carries the binary text
    // past its leading zero byte.
    const struct {
        const char *name;
        std::string text;
    } damaged[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"cut at a line end", whole.substr(0, whole.rfind("\n[") + 1)},
        {"empty", ""},
        {"binary", std::string("\x00\x01\x02\xFF garbage", 13)},
        {"another INI file", "[General]\nkey=value\n"},
        {"unknown group", whole.substr(0, whole.find("\n[")) + "\n[9]\nk=v\n; end\n"},
        {"bad escape", whole.substr(0, whole.find("\n[")) + "\n[1]\nk=\\xZZ\n; end\n"},
        {"stray line", whole.substr(0, whole.find("\n[")) + "\n[1]\nno equals sign\n; end\n"},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".ini");
        writeFile(file, c.text);
        // Must exist before the store is opened, since the message is expected before anything has
        // been written.
        LogCapture log;
        {
            Accessor accounts = open(0, file);
            ASSERT_TRUE(accounts);
            PairList sections;
            accounts->listSections(sections);
            EXPECT_TRUE(sections.empty());
            EXPECT_NE(log.text().find("is damaged"), std::string::npos);
            accounts->createSection("fresh@example.com", "POP");
        }
        // The first write keeps the damaged file for the user and writes a sound one.
        EXPECT_EQ(readFile(file + ".damaged"), c.text);
        PairList sections;
        open(0, file)->listSections(sections);
        EXPECT_EQ(sections, (PairList{{"fresh@example.com", "POP"}}));
    }

    // A byte-order mark added by an editor is not damage.
    writeFile(good, "\xEF\xBB\xBF" + whole);
    PairList sections;
    open(0, good)->listSections(sections);
    EXPECT_EQ(sections.size(), 5u);
}

TEST(ConfigStoreTest, TheFileIsPrivateAndNoTemporaryFileRemains)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("config.ini");
    // A leftover temporary file must neither block the next write nor survive it.
    writeFile(file + ".tmp", "left by a crash");
    open(1, file)->setString("客户端锁定密码", "x");

    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(access((file + ".tmp").c_str(), F_OK), 0);
    EXPECT_EQ(valueOf(*open(1, file), "客户端锁定密码"), "x");
}

TEST(ConfigStoreTest, QueryConfigureRefusesWhatItCannotUse)
{
    testsupport::TempDir dir;
    EXPECT_EQ(QueryConfigure(-1, dir.file("c.ini").c_str()), nullptr);
    EXPECT_EQ(QueryConfigure(8, dir.file("c.ini").c_str()), nullptr);
    EXPECT_EQ(QueryConfigure(0, dir.path().c_str()), nullptr); // a folder
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(QueryConfigure(0, dir.file("fifo").c_str()), nullptr); // and without waiting for a writer

    // A store whose folder cannot be made is read as empty and refuses writes.
    writeFile(dir.file("plain"), "a file, not a folder");
    // "plain" is a regular file, so no folder can be made at that path. Opening still succeeds,
    // and the failure is reported by the write calls themselves, before the commit.
    Accessor store = open(1, dir.file("plain/config.ini"));
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->setString("k", "v"));
    EXPECT_FALSE(store->createSection("s", ""));
}

TEST(ConfigStoreTest, EncDecIsReversibleAndRejectsWhatItDidNotMake)
{
    testsupport::TempDir dir;
    Accessor store = open(1, dir.file("c.ini"));
    for (const std::string &plain : {std::string(), std::string("secret"), std::string("锁定密码 123"),
                                    std::string(1000, 'x'), std::string("a\0b", 3)}) {
        std::string sealed, again, opened;
        ASSERT_TRUE(store->Enc_Dec(plain, sealed, true));
        ASSERT_TRUE(store->Enc_Dec(plain, again, true));
        EXPECT_NE(sealed, again); // a fresh nonce each time
        // Searching for an empty text finds it at position 0, so this check would fail for the
        // empty plain text.
        if (!plain.empty()) {
            EXPECT_EQ(sealed.find(plain), std::string::npos);
        }
        for (char c : sealed)
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << "not printable";
        ASSERT_TRUE(store->Enc_Dec(sealed, opened, false));
        EXPECT_EQ(opened, plain);

        std::string tampered = sealed;
        // Swaps the middle character for one that is sure to differ: 'A' becomes 'B', anything
        // else becomes 'A'. A single changed character must be enough for a refusal.
        tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(store->Enc_Dec(tampered, opened, false));
    }
    std::string out;
    // The empty text is refused although an empty plain text can be sealed above, so sealing
    // nothing still yields a non-empty text.
    for (const char *bad : {"", "secret", "1:", "1:!!!!", "2:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})
        EXPECT_FALSE(store->Enc_Dec(bad, out, false)) << bad;
}
