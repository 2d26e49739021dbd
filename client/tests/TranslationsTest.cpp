// The shipped language: the translation files as committed, the Chinese
// texts the program must carry, the choice of language by the desktop's
// locale (the program's own road, in a process of its own per locale), a
// missing translation, and the main window in Chinese and in English with a
// mail open (on Xvfb, for the reader's web view).
#include "ShellFakes.h"
#include "ShownAccountFixture.h"

#include "browse/MailFolder.h"
#include "browse/MailList.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "shell/MainWindow.h"
#include "shell/ToolBar.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/FilterRuleData.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/IWork.h"
#include "kelvane/NotifyCodes.h"

#include "accounts/LoginProbe.h"

#include "basewidgets/UiLanguage.h"

#include "base/WorkInfo.h"

#include "testsupport/TempDir.h"
#include "testsupport/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

// One message element of a translation file, with the file and context it came from so that a
// failure can name its place.
struct TsMessage {
    QString file;
    QString context;
    QString source;
    QString translation;
    QString type; // "" finished, "unfinished", "vanished", "obsolete"
};

// Every message of every translation file of one language in the tree.
std::vector<TsMessage> ReadTsFiles(const QString &language, QStringList *files = nullptr)
{
    std::vector<TsMessage> messages;
    // <folder>/translations and outside/<folder>/translations
    const QDir root(QStringLiteral(ORVANA_SOURCE_DIR));
    QStringList paths;
    for (const QDir &base : {root, QDir(root.filePath(QStringLiteral("outside")))}) {
        for (const QString &folder : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString ts = base.filePath(folder + QStringLiteral("/translations/") + language + QStringLiteral(".ts"));
            // Folders without translations for this language are simply passed over. A caller that
            // needs a certain number of files has to check it through `files`.
            if (QFile::exists(ts))
                paths << ts;
        }
    }
    for (const QString &path : paths) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QXmlStreamReader xml(&file);
        QString context;
        TsMessage message;
        // A pull parser that keeps two things between elements: the context, which holds for all
        // messages until the next name element, and the message being built. The message is stored
        // when its translation element is met, after its source has been read.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("message")) {
                // Starts a fresh record so that nothing of the message before remains. The type is
                // replaced as soon as the translation element is read.
                message = TsMessage{path, context, QString(), QString(), QStringLiteral("unfinished")};
            } else if (xml.name() == QLatin1String("source")) {
                message.source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                // The attribute has to be read before the text, because readElementText moves the
                // reader on to the end tag. A finished message has no type attribute, which gives
                // an empty string here.
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                message.translation = xml.readElementText();
                messages.push_back(message);
            }
        }
        // Broken XML ends the loop just as the end of the file does. Without this check a file cut
        // short would pass as a shorter list of good messages.
        EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    }
    if (files)
        *files = paths;
    return messages;
}

// Collects the placeholders as a set, so a translation may reorder or repeat them but not drop or
// add one. "%1 to %2" and "%1 到 %2" both give {%1, %2}.
std::set<QString> Placeholders(const QString &text)
{
    std::set<QString> found;
    static const QRegularExpression pattern(QStringLiteral("%[1-9]"));
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// Names a message in a failure text as its path within the source tree, its context in brackets
// and its source text.
std::string Where(const TsMessage &m)
{
    return (QDir(QStringLiteral(ORVANA_SOURCE_DIR)).relativeFilePath(m.file) + QStringLiteral(" [") + m.context +
            QStringLiteral("] ") + m.source)
        .toStdString();
}

} // namespace

TEST(TranslationsFiles, EveryChineseMessageIsTranslatedAndNoneHasVanished)
{
    QStringList files;
    const std::vector<TsMessage> messages = ReadTsFiles(QStringLiteral("zh_CN"), &files);
    // The client, the core, the calendar widgets, the backup program and the
    // two widget libraries.
    EXPECT_GE(files.size(), 6) << files.join(QLatin1Char(' ')).toStdString();
    // The lower limits matter because the checks sit in a loop. With no files found the loop would
    // run zero times and the test would pass.
    EXPECT_GT(messages.size(), 700u);
    for (const TsMessage &m : messages) {
        // Any type at all is a failure here, be it unfinished, vanished or obsolete.
        EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString() << ": " << Where(m);
        EXPECT_FALSE(m.translation.isEmpty()) << Where(m);
        EXPECT_EQ(Placeholders(m.translation), Placeholders(m.source)) << Where(m);
    }
}

TEST(TranslationsFiles, EnglishCorrectionsAreFinishedAndKeepTheirPlaceholders)
{
    const std::vector<TsMessage> messages = ReadTsFiles(QStringLiteral("en"));
    EXPECT_GT(messages.size(), 100u);
    for (const TsMessage &m : messages) {
        EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString() << ": " << Where(m);
        // The English files hold only texts that differ from the source. A message without an
        // entry is shown in its source text anyway, so an equal entry would have no effect.
        EXPECT_NE(m.translation, m.source) << "a correction that corrects nothing: " << Where(m);
        EXPECT_EQ(Placeholders(m.translation), Placeholders(m.source)) << Where(m);
    }
}

TEST(TranslationsFiles, ChineseTextsOfTheSpecificationAreCarriedAsWritten)
{
    // Keyed by context and source together, since the same source text may be translated
    // differently in another context.
    std::map<std::pair<QString, QString>, QString> chinese;
    for (const TsMessage &m : ReadTsFiles(QStringLiteral("zh_CN")))
        chinese[{m.context, m.source}] = m.translation;
    // Context, source text and expected Chinese. The source text is a key and must match the
    // program's character for character, odd spellings included; a tidied one would not be found.
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"SysSettingDialog", "System Settings", "系统设置"},
        {"SysSettingDialog", "Convention", "常规"},
        {"SysSettingDialog", "Signature", "签名"},
        {"SysSettingDialog", "Close the main window:", "关闭主窗口："},
        {"SysSettingDialog", "Reroru Email Notifier:", "新邮件提醒："},
        {"SysSettingDialog", "Restore Defaults", "恢复默认值"},
        {"SysSettingDialog", "Automatic reply reference the original message", "回复时自动引用原始邮件"},
        {"SysSettingDialog", "Change Lock Pwd", "修改锁定密码"},
        {"SysSettingDialog", "tips", "提示"},
        {"SysSettingDialog", "Lock code has been removed", "锁定密码已经移除"},
        {"AboutDialog", "About", "关于"},
        {"AboutDialog", "version:", "版本号："},
        {"ImportDialog", "Import Old Mail", "导入老邮件"},
        {"ImportDialog", "Click Start button to import old mails", "点击【开始】按钮，导入老邮件"},
        {"ImportDialog", "tip", "提示"},
        {"QObject", "rosterName", "姓名"},
        {"QObject", "rosterPhoneNum", "手机号码"},
        {"QObject", "rosterDpm_Job", "职位/部门"},
        {"QObject", "QQ", "qq"},
        {"ActivitiesTooltips", "%1 to %2", "%1 到 %2"},
        {"ActivitiesTooltips", "Remind:", "提醒："},
        {"NewActivitiesSubject", "All Day Event", "全天事件"},
        {"NewActivitiesSubject", "Please input the subject!", "请输入主题"},
        {"NewActivitiesSubject", "The endDateTime must greater than the startDateTime!", "结束时间必须大于开始时间"},
        {"NewActivitiesSubject", "Please input the start date!", "请输入开始日期"},
        {"NewActivitiesSubject", "mis ago", "分钟前"},
        {"NewActivitiesToolBar", "SaveAndClose", "保存并关闭"},
        {"NewActivitiesToolBar", "repetition period", "重复周期"},
        {"NewActivitiesWindow", "new local activities", "新建本地活动"},
        {"NewActivitiesWindow", "new sync activities(%1)", "新建同步活动（%1）"},
        // The core's texts.
        {"IWork", "Receiving mail", "正在收取邮件"},
        {"IWork", "Synchronizing %1", "正在同步%1"},
        {"IWork", "Checking for new mail", "正在检查新邮件"},
        {"IWork", "Receiving failed: please check your settings and the network", "收取邮件出现错误，请检查您的设置和网络"},
        {"IWork", "Sending mail %1 of %2", "正在发送第%1封邮件,共%2封"},
        {"AccountMgr", "Wrong user name or password", "用户名或密码错误"},
        {"AccountMgr", "Timed out", "超时错误"},
        {"AccountMgr", "The domain name cannot be resolved", "域名无法解析"},
        {"AccountMgr", "Login failed", "登录失败"},
        {"IMailList", "Today", "今天"},
        {"IMailList", "Last week", "上周"},
        {"IMailList", "Earlier", "更早"},
        {"IMailList", "Tiny (<25K)", "微小(<25K)"},
        {"IMailList", "Huge (>5M)", "巨大(>5M)"},
        {"IMailFolder", "Inbox", "收件箱"},
        {"IMailFolder", "Spam", "垃圾邮件"},
        {"IGroupFolderInfo", "Local address book", "本地通讯录"},
        {"ICalendar", "Local calendars", "本地日历"},
        {"ICalendar", "My calendar", "我的日历"},
        {"FilterRuleData", "When a mail arrives, if ", "如果邮件到达时,如果"},
    };
    for (const auto &row : rows) {
        const auto found = chinese.find({QString::fromUtf8(std::get<0>(row)), QString::fromUtf8(std::get<1>(row))});
        // Asserted because the next line reads through the iterator, which must not be the end of
        // the map.
        ASSERT_NE(found, chinese.end()) << std::get<0>(row) << " " << std::get<1>(row);
        EXPECT_EQ(found->second, QString::fromUtf8(std::get<2>(row))) << std::get<0>(row) << " " << std::get<1>(row);
    }
}

TEST(TranslationsFiles, TheProgramCarriesItsTextsAndQtsOwn)
{
    // The translations loaded below lie in the resources, which have to be registered before the
    // first load.
    InitShellResources();
    QTranslator own;
    ASSERT_TRUE(own.load(QStringLiteral(":/rs/zh_CN.qm")));
    // The translator is asked directly and is not installed. The answer therefore shows what this
    // one file holds, whatever language is active in the application.
    EXPECT_EQ(own.translate("ToolBar", "Formard"), QString::fromUtf8("转发"));
    EXPECT_EQ(own.translate("IWork", "mail send success"), QString::fromUtf8("邮件发送成功")) << "the core's texts";
    EXPECT_EQ(own.translate("Dialog", "Cancel"), QString::fromUtf8("取消")) << "the base widgets' texts";
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/rs/en.qm")));
    EXPECT_EQ(english.translate("ToolBar", "Formard"), QStringLiteral("Forward"));
    EXPECT_EQ(english.translate("ToolBar", "Readed/Unreaded"), QStringLiteral("Un/Read")) << "short enough for its button";
    // An empty answer means the file has no entry. The application then falls back on the source
    // text, which is what a correct English text needs.
    EXPECT_TRUE(english.translate("ToolBar", "Reply").isEmpty()) << "a right source text stays as it is";
    // Qt's Chinese catalogue names its modules' catalogues, which cannot be
    // followed inside the resources: the build merges them into one.
    QTranslator qt;
    ASSERT_TRUE(qt.load(QStringLiteral(":/rs/qt_zh_CN.qm")));
    EXPECT_EQ(qt.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
}

TEST(TranslationsChoice, FirstLanguageTheProgramHasWinsElseChinese)
{
    struct Row {
        QStringList desktop;
        const char *override;
        UiLanguage expected;
    };
    // The desktop's list is walked in order and the first Chinese or English entry decides: with
    // fr-FR, zh-CN, en-US it is Chinese. If none fits, as with de-DE alone or an empty list,
    // Chinese is taken. A known override beats the list, also in the long form "en_US.UTF-8",
    // while an unknown one such as "fr" is passed over and the list decides again.
    const Row rows[] = {
        {{"zh-CN"}, "", UiLanguage::Chinese},
        {{"zh-TW", "zh"}, "", UiLanguage::Chinese},
        {{"en-US"}, "", UiLanguage::English},
        {{"en-GB", "en"}, "", UiLanguage::English},
        {{"de-DE"}, "", UiLanguage::Chinese},
        {{"de-DE", "en-US"}, "", UiLanguage::English},
        {{"fr-FR", "zh-CN", "en-US"}, "", UiLanguage::Chinese},
        {{}, "", UiLanguage::Chinese},
        {{"zh-CN"}, "en", UiLanguage::English},
        {{"en-US"}, "zh_CN", UiLanguage::Chinese},
        {{"en-US"}, "en_US.UTF-8", UiLanguage::English},
        {{"en-US"}, "fr", UiLanguage::English},
        {{"de-DE"}, "klingon", UiLanguage::Chinese},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ChooseUiLanguage(row.desktop, QString::fromLatin1(row.override)), row.expected)
            << row.desktop.join(QLatin1Char(',')).toStdString() << " / " << row.override;
}

TEST(TranslationsChoice, TheProgramFollowsTheDesktopLocaleAndTheOverride)
{
    struct Row {
        const char *lang;
        const char *override; // nullptr: ORVANA_LANG unset
        const char *expected;
    };
    // The probe prints the language it chose and one word translated with it, so a right choice
    // with a translation that failed to load does not pass.
    const Row rows[] = {
        {"zh_CN.UTF-8", nullptr, "zh_CN 转发"}, {"en_US.UTF-8", nullptr, "en Forward"},
        {"de_DE.UTF-8", nullptr, "zh_CN 转发"}, {"C", nullptr, "zh_CN 转发"},
        {"zh_CN.UTF-8", "en", "en Forward"},    {"en_US.UTF-8", "zh_CN", "zh_CN 转发"},
        {"de_DE.UTF-8", "en", "en Forward"},    {"C", "en", "en Forward"},
        {"de_DE.UTF-8", "zh_CN", "zh_CN 转发"},
    };
    for (const Row &row : rows) {
        // The child starts from the test's own environment. The variables removed next could
        // outrank LANG or set the override, and the result would then depend on the machine the
        // test runs on.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "ORVANA_LANG"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(row.lang));
        // The probe needs no display this way.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A null pointer leaves the variable out entirely, which is not the same as setting it to
        // an empty text.
        if (row.override)
            env.insert(QStringLiteral("ORVANA_LANG"), QString::fromLatin1(row.override));
        testsupport::TempDir folder; // the probe's core finds nothing of another run
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setWorkingDirectory(QString::fromStdString(folder.path()));
        probe.start(QStringLiteral(ORVANA_LANGUAGE_PROBE), QStringList());
        // Also false when the probe could not be started. Its exit code and output mean nothing
        // before it has finished, so the test stops here.
        ASSERT_TRUE(probe.waitForFinished(testsupport::kHangLimitMs)) << row.lang;
        EXPECT_EQ(probe.exitCode(), 0) << row.lang << ": " << probe.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QString::fromUtf8(row.expected))
            << "LANG=" << row.lang << " ORVANA_LANG=" << (row.override ? row.override : "(unset)");
    }
}

// Goes through a folder without files, a file that is no translation, and the shipped resources.
// Each object in the folder cases has a block of its own, so it is gone before the next one is
// made.
TEST(TranslationsChoice, MissingOrUnreadableFilesShowTheSourceTextsAndSaySo)
{
    testsupport::TempDir folder;
    const QString path = QString::fromStdString(folder.path());
    {
        const UiTranslation missing(UiLanguage::Chinese, path);
        EXPECT_TRUE(missing.problem().contains(QStringLiteral("zh_CN.qm"))) << missing.problem().toStdString();
        EXPECT_TRUE(missing.problem().contains(QStringLiteral("qt_zh_CN.qm"))) << missing.problem().toStdString();
        // The problem text names both missing files yet stays on one line.
        EXPECT_EQ(missing.problem().count(QLatin1Char('\n')), 0) << "one line";
        EXPECT_EQ(QCoreApplication::translate("ToolBar", "Formard"), QStringLiteral("Formard"));
    }
    QFile garbage(path + QStringLiteral("/en.qm"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The file exists and can be opened but its content is no catalogue, so the failure comes from
    // loading and not from looking for it.
    garbage.write("not a translation");
    // Closing writes the buffered bytes out, so that the translation below reads the whole
    // content.
    garbage.close();
    {
        const UiTranslation unreadable(UiLanguage::English, path);
        EXPECT_TRUE(unreadable.problem().contains(QStringLiteral("en.qm"))) << unreadable.problem().toStdString();
        EXPECT_EQ(QCoreApplication::translate("ToolBar", "Formard"), QStringLiteral("Formard"));
    }
    InitShellResources();
    // Without a folder the files come from the resources, which is why they are registered just
    // before.
    const UiTranslation shipped(UiLanguage::Chinese);
    EXPECT_TRUE(shipped.problem().isEmpty()) << shipped.problem().toStdString();
    EXPECT_EQ(QCoreApplication::translate("ToolBar", "Formard"), QString::fromUtf8("转发"));
}

namespace {

// Tool bar buttons whose label is wider than the button, so that it shows
// cut. Two pixels a side are the glyphs' own blank edges.
QString CutLabels(MainWindow &window)
{
    // Visibility is asked relative to the tool bar, so buttons on pages that are not current are
    // left out. A button 70 pixels wide may carry a label of up to 74; one of 75 is reported with
    // both widths. An empty result means that nothing is cut.
    QStringList cut;
    for (QPushButton *button : window.toolBar()->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(window.toolBar()) && !button->text().isEmpty() &&
            button->fontMetrics().horizontalAdvance(button->text()) > button->width() + 4)
            cut << QStringLiteral("%1 (%2 px in %3)")
                       .arg(button->text())
                       .arg(button->fontMetrics().horizontalAdvance(button->text()))
                       .arg(button->width());
    }
    return cut.join(QStringLiteral(", "));
}

// The same on each of the tool bar's four pages (mail, folder, view, settings).
QString CutLabelsOnEveryPage(MainWindow &window)
{
    QStringList cut;
    for (int page = 0; page < 4; ++page) {
        window.toolBar()->setPage(page);
        // Hidden pages need not have their final layout yet. The events are run first so that the
        // widths measured belong to the page now shown.
        QApplication::processEvents();
        const QString onPage = CutLabels(window);
        if (!onPage.isEmpty())
            cut << QStringLiteral("page %1: %2").arg(page).arg(onPage);
    }
    // Goes back to the first page, so a caller that reads the shown texts afterwards gets the mail
    // page and not the settings.
    window.toolBar()->setPage(0);
    return cut.join(QStringLiteral("; "));
}

// The texts a person reads in the tool bar, the folder tree and the list
// header of a main window.
QStringList ShownTexts(MainWindow &window)
{
    QStringList texts;
    for (QPushButton *button : window.toolBar()->findChildren<QPushButton *>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty())
            texts << button->text();
    auto *tree = window.findChild<MailFolder *>();
    EXPECT_NE(tree, nullptr);
    // The expectation above only notes a missing tree, so the walk needs its own guard.
    if (tree) {
        // Walks the whole tree level by level, starting from the invalid index that stands for the
        // root. Each row's text is taken and its index queued, so folders inside folders are
        // reached without recursion.
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
                const QModelIndex index = tree->model()->index(row, 0, parent);
                texts << index.data().toString();
                pending << index;
            }
        }
    }
    MailListView *list = window.mailList()->mailListView();
    // Hidden columns are skipped, since their titles are not on the screen.
    for (int section = 0; section < list->header()->count(); ++section)
        if (!list->header()->isSectionHidden(section))
            texts << list->model()->headerData(section, Qt::Horizontal).toString();
    texts.removeAll(QString());
    return texts;
}

// A store with one account known to the account manager, three mails in
// its inbox.
class TranslationsScreens : public ShownAccountFixture {
protected:
    // Each test gets a store of its own with the account and the mails. The inbox has to be known
    // before the mails are imported, as they are filed into it.
    void SetUp() override
    {
        ShownAccountFixture::SetUp();
        // A fatal failure inside a helper leaves only the helper. This wrapper makes it end the
        // set-up too, before a folder is looked up for an account that was not made.
        ASSERT_NO_FATAL_FAILURE(startWithAccount("wang.fang@example.com"));
        inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
        ASSERT_GT(inbox, 0);
        const char *const subjects[] = {"项目进度周报", "Quarterly report", "会议纪要"};
        // Dates the mails today, yesterday and two days ago. `opened` is overwritten each time and
        // ends up as the last one, the mail that the windows show.
        for (int i = 0; i < 3; ++i)
            opened = importDatedMail(subjects[i], i);
    }

    // Writes a whole mail as text and hands it to the store's import. The sender's name and the
    // subject go into the headers as Base64 encoded words, as they hold characters outside ASCII.
    // The body is plain UTF-8 HTML and begins after the empty line.
    int importDatedMail(const std::string &subject, int daysAgo)
    {
        // Counted from now, so the mails stay equally old whenever the test runs.
        const QDateTime when = QDateTime::currentDateTime().addDays(-daysAgo);
        const std::string text =
            "From: =?UTF-8?B?" + QString::fromUtf8("李雷").toUtf8().toBase64().toStdString() +
            "?= <li.lei@example.com>\r\nTo: wang.fang@example.com\r\nSubject: =?UTF-8?B?" +
            QByteArray::fromStdString(subject).toBase64().toStdString() + "?=\r\nDate: " +
            when.toString(Qt::RFC2822Date).toStdString() +
            "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
            QString::fromUtf8("<p>王芳，你好：</p><p>本周的进展见附件，周五下午三点开会讨论。</p><p>李雷</p>")
                .toUtf8()
                .toStdString() +
            "\r\n";
        return importMail(text, inbox);
    }

    // A main window in the language, the inbox shown and a mail open.
    void showWindow(MainWindow &window) { showMailOpen(window, QSize(1100, 860), inbox, opened); }

    int inbox = 0;
    int opened = 0;
};

} // namespace

TEST_F(TranslationsScreens, TheCoresTextsFollowTheLanguageAndStoredNamesStay)
{
    FilterRuleData rule;
    // Two addresses, of which the sentence names only the first: "a@x and others" in English, the
    // same with 等 in Chinese.
    rule.senderRule = QStringLiteral("a@x;b@y");
    rule.enableSender = true;
    rule.moveFolderId = inbox;
    const struct {
        UiLanguage language;
        const char *sending, *loginFailed, *inboxName, *sentence, *changesDropped, *changesLeft;
    } rows[] = {
        {UiLanguage::Chinese, "正在发送第1封邮件,共3封", "域名无法解析", "收件箱",
         "如果邮件到达时,如果发件人包含a@x等\r\n则 放入收件箱文件夹", "因邮件已不在服务器上而未执行的更改：2 项",
         "尚未在服务器上执行的更改（下次收信时重试）：1 项"},
        {UiLanguage::English, "Sending mail 1 of 3", "The domain name cannot be resolved", "Inbox",
         "When a mail arrives, if the sender contains a@x and others\r\nthen move it to the folder Inbox",
         "Changes not made on the server, as the mail is no longer there: 2",
         "Changes not yet made on the server (tried again at the next receive): 1"},
    };
    // One work item serves both languages. Its description is set again in each round, and the
    // item is stopped at the end.
    const int work = NewWorkInfo(1, QStringLiteral("byte"), 1, 0);
    QSharedPointer<WorkInfo> item = WorkInfoAt(work);
    ASSERT_TRUE(item);
    for (const auto &row : rows) {
        // Lives for one round only, so the next row starts without this language. The rule was
        // made before either of them, which shows that its sentence is put together when it is
        // asked for.
        const UiTranslation translation(row.language);
        ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
        // The two numbers fill the placeholders in order: 1 and 3 give "Sending mail 1 of 3". The
        // texts below have a single number, and the -1 passed as the second does not appear in
        // them.
        SetWorkDescription(item, kWorkTextSendingOf, 1, 3);
        EXPECT_EQ(item->getDescription(), QString::fromUtf8(row.sending));
        // What the replay of queued server commands tells when it drops or leaves some.
        SetWorkDescription(item, kWorkTextChangesDropped, 2, -1);
        EXPECT_EQ(item->getDescription(), QString::fromUtf8(row.changesDropped));
        SetWorkDescription(item, kWorkTextChangesLeft, 1, -1);
        EXPECT_EQ(item->getDescription(), QString::fromUtf8(row.changesLeft));
        EXPECT_EQ(ShownLoginText(LoginFailText(CURLE_COULDNT_RESOLVE_HOST, "")), QString::fromUtf8(row.loginFailed));
        // Two names of one folder: the shown one follows the language, while the stored one on the
        // next line is the same Chinese text in both rounds.
        EXPECT_EQ(IMailFolder::Instance()->shownName(inbox), QString::fromUtf8(row.inboxName));
        EXPECT_EQ(IMailFolder::Instance()->GetName(inbox), QString::fromUtf8("收件箱")) << "stored as made";
        EXPECT_EQ(rule.description(), QString::fromUtf8(row.sentence));
    }
    StopWorkInfoByWorkID(work);
}

TEST_F(TranslationsScreens, MainWindowInChineseAndInEnglish)
{
    // Two Latin letters in a row count as an English word, so a single letter in a Chinese text is
    // allowed.
    static const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    {
        // Made before the window, whose widgets take their texts while they are built. Being
        // declared first, it is also destroyed after the window.
        const UiTranslation translation(UiLanguage::Chinese);
        ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
        MainWindow window;
        showWindow(window);
        testsupport::shoot(&window, QStringLiteral("main-window-chinese-mail-zh"));
        // Compared as a std::string so that a failure prints the cut labels in readable form.
        EXPECT_EQ(CutLabelsOnEveryPage(window).toStdString(), "");
        const QStringList texts = ShownTexts(window);
        // Guards the loop below, which would pass without checking anything if no texts were
        // found.
        EXPECT_GE(texts.size(), 15) << texts.join(QLatin1Char('|')).toStdString();
        for (const QString &text : texts) {
            if (text.contains(QLatin1Char('@')))
                continue; // an account is named by its address
            EXPECT_FALSE(text.contains(englishWord)) << text.toStdString();
        }
        const auto *forward = window.toolBar()->findChild<QPushButton *>(QStringLiteral("m_forwardButton"));
        ASSERT_NE(forward, nullptr);
        EXPECT_EQ(forward->text(), QString::fromUtf8("转发"));
    }
    {
        const UiTranslation translation(UiLanguage::English);
        ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
        MainWindow window;
        showWindow(window);
        testsupport::shoot(&window, QStringLiteral("main-window-chinese-mail-en"));
        EXPECT_EQ(CutLabelsOnEveryPage(window).toStdString(), "");
        const auto *forward = window.toolBar()->findChild<QPushButton *>(QStringLiteral("m_forwardButton"));
        ASSERT_NE(forward, nullptr);
        EXPECT_EQ(forward->text(), QStringLiteral("Forward"));
        // Only the tool bar is searched for Chinese characters. The mails keep their Chinese
        // subjects and text in the English window, so a search of everything shown would fail.
        for (QPushButton *button : window.toolBar()->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(&window)) {
                EXPECT_FALSE(button->text().contains(chinese)) << button->text().toStdString();
            }
        }
    }
}
