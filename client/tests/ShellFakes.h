#pragma once
// A recording stand-in for the core behind the shell, installed for one
// test, and helpers that answer the modal dialogs a test runs into.

#include "services/ShellServices.h"

#include "basewidgets/Dialog.h"
#include "basewidgets/FileChooser.h"

#include "testsupport/Screenshot.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QRect>
#include <QWidget>
#include <QMap>
#include <QMenu>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class RecordingServices : public ShellServices {
public:
    RecordingServices() { ShellServices::install(this); }
    ~RecordingServices() override { ShellServices::install(nullptr); }

    std::vector<MailAccount> accounts() override { return accountList; }
    bool account(int accountId, MailAccount &out) override
    {
        for (const MailAccount &a : accountList)
            if (a.iID == accountId) {
                out = a;
                return true;
            }
        return false;
    }
    void saveAccount(int accountId, const MailAccount &a) override { saved.push_back({accountId, a}); }
    QString accountDisplayName(int accountId) override { return QStringLiteral("Account %1").arg(accountId); }
    int accountOfFolder(int folderId) override { return folderId; }
    QString folderName(int folderId) override { return QStringLiteral("Inbox %1").arg(folderId); }
    QString lockPassword() override { return password; }
    int setLockPassword(const QString &p) override
    {
        if (lockStoreResult == 0)
            password = p;
        return lockStoreResult;
    }
    QString setting(const QString &key) override { return settings.value(key); }
    void setSetting(const QString &key, const QString &value) override { settings[key] = value; }
    QString item(int number) override { return items.value(number); }
    // An account's folder is not its id, so a caller that passes one for the other is seen.
    int accountMailFolder(int accountId) override { return accountId + kAccountFolderOffset; }
    int unSyncOldNumber(int folderId) override
    {
        oldAsked.push_back(folderId);
        return oldNumber;
    }
    bool isCollecting(int) override { return collecting; }
    void syncOld(int folderId, int number) override { collected.push_back({folderId, number}); }
    void receiveAgain(int accountId) override { receivedAgain.push_back(accountId); }
    void receiveMail() override { receives.push_back(-2); }
    void syncAllAccounts() override { receives.push_back(-1); }
    void syncAccount(int accountId) override { receives.push_back(accountId); }
    int openEmlFile(const QString &path) override
    {
        opened << path;
        return emlId;
    }
    int workTotal() override { return int(work.size()); }
    int workEnded() override
    {
        int ended = 0;
        for (const WorkRow &row : work)
            ended += row.status != 1;
        return ended;
    }
    void workCounts(int &finished, int &failed, int &cancelled) override
    {
        finished = failed = cancelled = 0;
        for (const WorkRow &row : work) {
            finished += row.status == 0;
            failed += row.status == 2;
            cancelled += row.status == 3;
        }
    }
    QString workAccountAddress(int row) override { return at(row).address; }
    QString workDescription(int row) override { return at(row).description; }
    void workProgress(int row, int &done, int &total, QString &unit) override
    {
        done = at(row).done;
        total = at(row).total;
        unit = at(row).unit;
    }
    int workStatus(int row) override { return at(row).status; }
    QString workTitleDescription() override { return title; }
    int workTitleStatus() override { return titleStatus; }
    void stopWork(int row) override { stopped.push_back(row); }
    void stopAllWork() override { ++stopAlls; }
    void quit() override { ++quits; }
    bool systemTrayAvailable() override { return tray; }
    QString serverSetting(const QString &key) override { return serverSettings.value(key); }
    int login(const QString &address, const QString &pw, const std::string &protocol) override
    {
        logins.push_back({address, pw, protocol});
        return loginResult;
    }
    int newAccount(const QString &address) override
    {
        newAccounts << address;
        return newAccountResult;
    }
    QString serviceDomain() override { return domain; }
    bool hasStoredMail(int accountId) override { return withMail.count(accountId) > 0; }
    unsigned long diskSerialNo(char drive) override { return drive == disk ? serial : 0; }
    char programDrive() override { return disk; }
    int failedMailCount() override { return failedMails; }
    void sendFailedMails() override { ++failedSends; }
    void countCapacity(char drive, int accountId, int count) override { counts.push_back({drive, accountId, count}); }

    struct WorkRow {
        QString address;
        QString description;
        int done = 0;
        int total = 0;
        QString unit;
        int status = 1;
    };
    WorkRow at(int row) const { return row >= 0 && row < int(work.size()) ? work[size_t(row)] : WorkRow{{}, "error", 0, 0, {}, 2}; }

    std::vector<WorkRow> work;
    QString title;
    int titleStatus = -1;
    std::vector<int> stopped;
    int stopAlls = 0;
    std::vector<MailAccount> accountList;
    std::vector<std::pair<int, MailAccount>> saved;
    QString password;
    int lockStoreResult = 0;
    QMap<QString, QString> settings;
    QMap<int, QString> items;
    static constexpr int kAccountFolderOffset = 100;
    int oldNumber = 0;
    std::vector<int> oldAsked;
    bool collecting = false;
    std::vector<std::pair<int, int>> collected;
    std::vector<int> receivedAgain;
    // receiveMail as -2, syncAllAccounts as -1, syncAccount as the account.
    std::vector<int> receives;
    QStringList opened;
    int emlId = -1;
    int quits = 0;
    bool tray = true;

    // USB-disk edition and wizard. The drive, installation and network
    // calls are the core's own unless a test overrides them.
    struct Login {
        QString address;
        QString password;
        std::string protocol;
    };
    QMap<QString, QString> serverSettings;
    std::vector<Login> logins;
    int loginResult = -10;
    QStringList newAccounts;
    int newAccountResult = -10;
    QString domain;
    std::set<int> withMail;
    char disk = 0;
    unsigned long serial = 0;
    int failedMails = 0;
    int failedSends = 0;
    struct Count {
        char drive;
        int accountId;
        int count;
    };
    std::vector<Count> counts;
};

// Answers every modal dialog with `answer` while it lives and records the
// class name of each dialog answered.
class DialogAnswers {
public:
    explicit DialogAnswers(std::function<int(QDialog *)> answer) : m_answer(std::move(answer))
    {
        SetDialogHook([this](QDialog *dialog) {
            seen << QString::fromLatin1(dialog->metaObject()->className());
            dialog->done(m_answer(dialog));
        });
    }
    ~DialogAnswers() { SetDialogHook(DialogHook()); }

    QStringList seen;

private:
    std::function<int(QDialog *)> m_answer;
};

// Answers the file and folder choosers while it lives: each gets the next
// list of `answers` (a cancel once they run out); records every request.
class FileChoices {
public:
    explicit FileChoices(QList<QStringList> answers) : m_answers(std::move(answers))
    {
        SetFileChooserHook([this](const FileChooserRequest &request) {
            asked.append(request);
            return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
        });
    }
    ~FileChoices() { SetFileChooserHook(FileChooserHook()); }

    QList<FileChooserRequest> asked;

private:
    QList<QStringList> m_answers;
};

// Types `text` into a widget key by key as a keyboard would; unlike
// QTest::keyClicks it takes letters beyond ASCII (Chinese names).
inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The menu's entries' texts, "|" for a separator.
inline QStringList MenuTexts(const QMenu &menu)
{
    QStringList out;
    for (QAction *action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return out;
}

// Whether the picture draws a quotation's left bar (the writer's quote
// colour, #B5C4DF) down most of the given place's left edge: the quote as
// laid out now is on the screen, not an earlier frame of the page.
inline bool QuoteBarDrawn(const QImage &image, const QRect &quote)
{
    const QColor bar(0xB5, 0xC4, 0xDF);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    int rows = 0;
    for (int y = quote.top(); y <= quote.bottom(); ++y) {
        for (int x = quote.left(); x <= quote.left() + 3; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor seen = image.pixelColor(x, y);
            if (near(seen.red(), bar.red()) && near(seen.green(), bar.green()) && near(seen.blue(), bar.blue())) {
                ++rows;
                break;
            }
        }
    }
    return quote.height() > 0 && rows * 4 >= quote.height() * 3;
}

inline MailAccount MakeAccount(int id, const char *address)
{
    MailAccount account;
    account.iID = id;
    account.sAccount = address;
    account.sPassword = "secret";
    return account;
}
