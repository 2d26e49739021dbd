#pragma once
// The main window's side of the notification bus: a refused login asks for
// the password again, new mail goes to the pop-up, a web session's failure
// and the network and disk events of the USB-disk edition reach the user.
// The bus calls back on the core's threads; everything it hears reaches the
// GUI thread through the hub's queued signals. Owned by the main window; it
// registers when made and unregisters when destroyed.

#include "kelvane/NotifyCodes.h"

#include <QObject>

#include <memory>

class Messagebox;

class NotificationHub : public QObject {
    Q_OBJECT
public:
    explicit NotificationHub(QObject *parent = nullptr);
    ~NotificationHub() override;

    // The network and disk events of sigNetNotify and slotNetNotify.
    enum NetEvent : int {
        NetSendOffline = 0,   // a send failed on a removable disk without network
        NetDown = 1,
        NetUp = 2,
        NetLowSpace = 3,      // little space left on the disk
        NetDiskRemoved = 4,
    };

    // Network and disk events reach the user only once the window was shown.
    void setWindowShown() { m_windowShown = true; }

    // The hub's side of the bus, on the sender's thread: `type` says which
    // notification fired, since several types share code numbers.
    static void notifyCallback(int type, int code, void *data, void *context);
    // What the hub registers for each type it listens for.
    template <int Type>
    static void busCallback(int code, void *data, void *context)
    {
        notifyCallback(Type, code, data, context);
    }

signals:
    void sigNotify(int event, LoginFailData data, void *content);
    void sigNewMail(NewMailData data);
    void sigNetNotify(int iEvent);
    // A web-service message posted from any thread, shown on the GUI thread.
    void sigSessionMessage(QString text);

public slots:
    void slotNetNotify(int iEvent);
    void handleNotify(int event, LoginFailData data, void *content);

private:
    void showSessionMessage(const QString &text);
    // The network is back: mails whose sending failed are sent again, at
    // once after "No Remind", else when the user says so.
    void offerFailedMails();

    bool m_windowShown = false;
    std::unique_ptr<Messagebox> m_capacityWarningBox;
};
