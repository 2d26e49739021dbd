#pragma once
// What the tests that drive the whole program in this process as a person
// share (the walk-through and the roads to the windows): the program's own
// folders in one temporary folder, the new-account dialog filled in by hand,
// the modal dialogs answered by their class, and the main window's parts a
// person reaches.

#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailList.h"
#include "browse/MailListView.h"
#include "services/ShellServices.h"
#include "settings/NewAccountDlg.h"
#include "shell/MainWindow.h"
#include "shell/StartUp.h"
#include "shell/ToolBar.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"

#include "base/ProgramFolder.h"

#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/PersonClick.h"
#include "testsupport/PersonMenu.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The program's own environment in one temporary folder: program folder,
// runtime folder (instance markers), configuration, data and cache.
inline void UsePrivateFolders(const std::string &root)
{
    for (const char *name : {"program", "runtime", "config", "data", "cache"})
        QDir().mkpath(QString::fromStdString(root + "/" + name));
    QFile::setPermissions(QString::fromStdString(root + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    SetProgramFolder(root + "/program");
}

// An account as a person types it into the new-account dialog's manual
// settings; both servers on `host`, without SSL.
struct ManualAccount {
    std::string address;
    std::string password;
    QString protocol; // "IMAP" or "POP"
    std::string host;
    int incomingPort = 0;
    int outgoingPort = 0;
};

inline void FillAccountByHand(NewAccountDlg &dialog, const ManualAccount &account)
{
    dialog.addressEdit()->setFocus();
    QTest::keyClicks(dialog.addressEdit(), QString::fromStdString(account.address));
    QTest::keyClicks(dialog.passwordEdit(), QString::fromStdString(account.password));
    ASSERT_TRUE(testsupport::personClick(dialog.manualButton()));
    dialog.serverTypeBox()->setCurrentText(account.protocol);
    for (auto *edit : {dialog.incomingServerEdit(), dialog.outgoingServerEdit()}) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(account.host));
    }
    for (auto *ssl : {dialog.incomingSslButton(), dialog.outgoingSslButton()}) {
        if (ssl->isChecked()) {
            ASSERT_TRUE(testsupport::personClick(ssl));
        }
    }
    dialog.incomingPortEdit()->clear();
    QTest::keyClicks(dialog.incomingPortEdit(), QString::number(account.incomingPort));
    dialog.outgoingPortEdit()->clear();
    QTest::keyClicks(dialog.outgoingPortEdit(), QString::number(account.outgoingPort));
}

// The person's side of a fixture that runs the real main window: its dialog
// hook calls `answer`, and its steps find the window's parts by name.
class PersonAtTheWindow {
protected:
    // The program's modal dialogs go to `answer` from now on.
    void answerDialogs()
    {
        SetDialogHook([this](QDialog *dialog) { answer(dialog); });
    }

    // The program of the test ended, the dialog and file-chooser seams
    // emptied first, and the program folder forgotten.
    static void endProgram(StartUp::Program &program)
    {
        SetDialogHook(DialogHook());
        SetFileChooserHook(FileChooserHook());
        program.finish();
        SetProgramFolder(std::string());
    }

    // Every modal dialog of the program comes here: the test's own handler
    // for its class first; otherwise a message box is noted and answered Ok.
    void answer(QDialog *dialog)
    {
        const QString name = QString::fromLatin1(dialog->metaObject()->className());
        const auto handler = handlers.find(name);
        if (handler != handlers.end()) {
            handler->second(dialog);
        } else {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                boxTexts << box->text();
            else
                ADD_FAILURE() << "an unexpected dialog: " << name.toStdString();
            dialog->done(QMessageBox::Ok);
        }
        if (dialog->isVisible())
            dialog->done(0); // a failed step must not leave exec() waiting
    }

    MainWindow *window() const { return MainWindow::instance(); }
    MailListView *listView() const { return window()->mailList()->mailListView(); }
    MailFolder *folderTree() const { return window()->leftNavigation()->mailFolder(); }

    int accountId() const
    {
        const std::vector<MailAccount> accounts = ShellServices::instance()->accounts();
        return accounts.empty() ? -1 : accounts.front().iID;
    }

    // Shows a page of the tool bar through its tab in the title bar
    // ("startTab", "settingTab"...), pressed through the X server.
    void clickTab(const char *tab)
    {
        ASSERT_TRUE(testsupport::personPress(window()->findChild<QAbstractButton *>(QLatin1String(tab)))) << tab;
    }

    template <class T = QAbstractButton> T *toolButton(const char *name) const
    {
        T *found = window()->toolBar()->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // The tool bar's button pressed through the X server.
    void clickTool(const char *name)
    {
        if (auto *button = toolButton(name)) {
            ASSERT_TRUE(testsupport::personPress(button)) << name;
        }
    }

    // Presses "receive" until `done` holds (a pass already running takes no
    // second one, as a person who presses again knows), pressing again every
    // few seconds; false when `ms` pass first.
    bool receiveUntil(const std::function<bool()> &done, int ms = testsupport::kHangLimitMs)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            clickTool("m_receiveMailButton");
            if (testsupport::waitUntil(done, 5000))
                return true;
        }
        return done();
    }

    // The shown list's mail with this subject; 0 when it is not listed.
    int shownMail(const QString &subject) const
    {
        IMailList *list = IMailList::instance();
        for (int g = 0; g < list->groupNumber(); ++g) {
            const int group = list->groupAt(g);
            for (int i = 0; i < list->mailNumber(group); ++i) {
                const int id = list->mailAt(group, i);
                if (IMail::instance()->Subject(id) == subject)
                    return id;
            }
        }
        return 0;
    }

    // The test's handlers of dialogs by class name, and the texts of the
    // message boxes answered Ok.
    std::map<QString, std::function<void(QDialog *)>> handlers;
    QStringList boxTexts;
};
