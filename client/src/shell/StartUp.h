#pragma once
// The steps of main that tests run too: the routing of Qt's messages into
// the program log, the single-instance markers, the road from the created
// main window to the shown one, and the whole start and end around the event
// loop (Program), which main and the end-to-end walk-through share.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class MainWindow;
class QLockFile;
class UiTranslation;
class UDiskInstallWizard;

namespace StartUp {

// Installed with qInstallMessageHandler: debug to the log at info, warning,
// critical and fatal with their source place; fatal then aborts.
void messageToLog(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The per-user runtime folder holding the instance markers and the hand-over socket.
QString runtimeFolder();
// The hand-over socket's path.
QString handOverName();

// The instance markers: the program-wide one ("__ORVANA__onlyinstance")
// and the edition's ("__ORVANA__" + title). A marker left by a killed
// instance is taken over.
class InstanceMarkers {
public:
    InstanceMarkers();
    ~InstanceMarkers();
    // False when another instance holds the program-wide marker.
    bool acquire();
    // After acquire() failed: takes this edition's marker, which is free
    // when the running instance is the other edition.
    bool acquireEdition();
    // After acquire() failed: whether the process that holds the
    // program-wide marker still runs.
    bool holderLives() const;

private:
    std::unique_ptr<QLockFile> m_instance;
    std::unique_ptr<QLockFile> m_edition;
};

// A start while another instance runs: hands the arguments over to it
// (the USB-disk edition first warns when the running one is the desktop
// edition). The exit code, 0.
int secondStart(InstanceMarkers &markers, const QStringList &arguments);

// After the core has started and the window was made, the road to the shown
// window; -1 when a dialog of it is refused (the window is not shown).
// The desktop edition, with no account, runs the first-account dialog and
// offers the new account's older mail. The USB-disk edition runs its login
// road: without an account the guide and the phone-number login; with
// accounts, on a remembered computer the automatic login, and the password
// login for the first account unless that logged in. Then the window is
// shown where the user left it (the USB-disk edition then offers to send
// again the mails whose sending failed when the network is there), locked when a lock
// password is set, and an .eml file named by the first argument is opened.
// 0 when the event loop is to run.
int openMainWindow(MainWindow *window, const QStringList &arguments);

// The program's look on the application: the common style sheets and the
// proxy style (tests that show windows as the program shows them use it too).
void applyStyle();

// Before the application object exists: the edition's title, the crash
// report handler (in the program folder) and the HTML views' switches.
void beforeApplication(const QString &title);

// The program from the application object to the event loop and back: what
// main does, in main's order, so that a test starts the program exactly as
// the program starts itself. The program folder is base's ProgramFolder()
// (the executable's folder unless a test points it elsewhere); it becomes
// the current folder.
//
//     StartUp::beforeApplication("Orvana");
//     QApplication app(...);
//     StartUp::Program program;
//     if (!program.start(arguments)) return program.exitCode();
//     app.exec();
//     program.finish();
class Program {
public:
    Program();
    // Finishes a started program that was not finished.
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Library paths, current folder, resources, the language (Chinese as
    // shipped, English for an English desktop, or ORVANA_LANG), style, log,
    // instance markers, then either the hand-over to a running instance or
    // the core, the main window and its road to being shown. True when the
    // event loop is to run; otherwise exitCode() is main's result (0 after a
    // hand-over, -1 when the first-account dialog was refused).
    bool start(const QStringList &arguments);
    int exitCode() const { return m_exitCode; }
    // After the event loop: every notification callback removed, the folder
    // tree dumped, the window's state saved, the windows destroyed while the
    // application object still exists, the core stopped. Once.
    void finish();

private:
    std::unique_ptr<UiTranslation> m_translation;
    std::unique_ptr<InstanceMarkers> m_markers;
    std::unique_ptr<UDiskInstallWizard> m_installWizard;
    bool m_coreRunning = false;
    int m_exitCode = 0;
};

} // namespace StartUp
