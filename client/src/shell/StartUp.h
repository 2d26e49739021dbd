#pragma once
// The steps of main that tests run too: the routing of Qt's messages into
// the program log, the single-instance markers, and the road from the
// created main window to the shown one.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class MainWindow;
class QLockFile;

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

private:
    std::unique_ptr<QLockFile> m_instance;
    std::unique_ptr<QLockFile> m_edition;
};

// After the core has started and the window was made: with no account,
// runs the first-account dialog (-1 when it is refused; the window is not
// shown) and offers the new account's older mail; then shows and centres the
// window, locks it when a lock password is set and opens an .eml file named
// by the first argument. 0 when the event loop is to run.
int openMainWindow(MainWindow *window, const QStringList &arguments);

} // namespace StartUp
