#pragma once
// The new-account dialog: an address, a password and a sender name, handed to
// the core with the core's settings for a known domain (automatic mode) or
// with servers and ports the user typed (manual mode); then the core checks
// the login in the background and answers with (0,19). Run modally by the
// start without an account, the tool bar's guide and USB-disk wizard and the
// account settings window; exec() answers 1 only after "finish", that is
// after an account was added.
//
// An account whose check was still running when the dialog was left is
// removed once its check succeeds (see AbandonedChecks in the .cpp): every
// opener gets that, and an account whose success the dialog showed stays.
//
// The USB-disk edition serves the mail service's own domain only: the user
// types the user name beside a fixed box with the domain, starting with the
// first account's user name; it offers no SSL choice (its accounts use the
// plain ports, upgraded by STARTTLS where the server offers it) and no
// completion list.

#include "basewidgets/Dialog.h"

#include "kelvane/LoginFailData.h"

#include <QStringList>

class ComboBox;
struct DOMAIN_INFO;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMovie;
class QPushButton;
class QssWidget;

class NewAccountDlg : public Dialog {
    Q_OBJECT
public:
    explicit NewAccountDlg(QWidget *parent = nullptr);
    ~NewAccountDlg() override;

    // True once an attempt reached the checking state.
    bool checkStarted() const { return m_checkStarted; }
    // -1 at first; -10 while a check runs; then the result (0 success).
    int resultCode() const { return m_resultCode; }

    // The bus callback of type 0 (any thread): a (0,19) goes on to the GUI thread.
    static void loginResultCallback(int code, void *data, void *context);
    // The port of a known service: incoming (IMAP for "IMAP", else POP3) or
    // outgoing (SMTP), its SSL port or its plain one.
    static int servicePort(const DOMAIN_INFO &info, const QString &protocol, bool incoming, bool ssl);
    // The port field after its SSL switch went to `ssl`: a known service's
    // port (`known` true, `info` its entry); for a guessed server the usual
    // port, but only while the field still holds the usual port of the other
    // state; a port the user typed stays.
    static int portAfterSslSwitch(bool known, const DOMAIN_INFO &info, const QString &protocol, bool incoming,
                                  bool ssl, int current);
    // "imap", "pop" or "smtp" (any case), ".", and the text after its last "@".
    static QString makeServerName(const QString &text, const QString &word);
    // The proposed suffixes beginning, in any case, with `typedSuffix` ("@ex").
    QStringList matchDomains(const QString &typedSuffix) const;
    QStringList domainSuffixes() const { return m_suffixes; }

    // The trimmed address the dialog works with (the USB-disk edition: the
    // user name followed by the domain box's text).
    virtual QString accountText() const;

    // The address edit; the user-name edit in the USB-disk edition.
    QLineEdit *addressEdit() const { return m_addressEdit; }
    // The USB-disk edition's domain box; null in the desktop edition.
    ComboBox *domainBox() const { return m_domainBox; }
    QLineEdit *passwordEdit() const { return m_passwordEdit; }
    QLineEdit *senderNameEdit() const { return m_senderNameEdit; }
    QLabel *addressErrorLabel() const { return m_addressError; }
    QWidget *manualSection() const { return m_manualSection; }
    ComboBox *serverTypeBox() const { return m_serverType; }
    QLineEdit *incomingServerEdit() const { return m_recipientServerEdit; }
    QLineEdit *incomingPortEdit() const { return m_recipientPortEdit; }
    // The SSL ticks; null in the USB-disk edition.
    QPushButton *incomingSslButton() const { return m_recipientSsl; }
    QLineEdit *outgoingServerEdit() const { return m_senderServerEdit; }
    QLineEdit *outgoingPortEdit() const { return m_senderPortEdit; }
    QPushButton *outgoingSslButton() const { return m_senderSsl; }
    QPushButton *manualButton() const { return m_manualButton; }
    QPushButton *returnButton() const { return m_returnButton; }
    QPushButton *createButton() const { return m_createButton; }
    QPushButton *finishButton() const { return m_finishButton; }
    QWidget *statusArea() const { return m_successTipWidget; }
    QLabel *statusText() const { return m_statusText; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QListWidget *domainPopup() const { return m_domainPopup; }

signals:
    void sigNotify(LoginFailData data);

public slots:
    // Leaving without "finish" while the check runs hands its account over
    // for removal once the check succeeds.
    void done(int result) override;
    void onNotify(LoginFailData data);
    void slotTextChanged();
    void slotCreate();
    void slotManualSetting();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Fills the servers and ports from the server list (or from the domain)
    // for the shown server type.
    virtual void fillServers();

private slots:
    void onCheckResult(LoginFailData data);

private:
    void buildFields();
    void buildManualSection();
    void buildButtons();
    void showAutomatic();
    void enterChecking();
    void fillPort(bool incoming, bool checked);
    void updateDomainPopup(const QString &text);
    void takeSuggestion(QListWidgetItem *item);
    bool popupKey(QKeyEvent *event);
    void abandonCheck();

    QLineEdit *m_addressEdit;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_senderNameEdit;
    QLabel *m_addressError;
    QWidget *m_manualSection;
    ComboBox *m_serverType;
    QLineEdit *m_recipientServerEdit;
    QPushButton *m_recipientSsl;
    QLineEdit *m_recipientPortEdit;
    QLineEdit *m_senderServerEdit;
    QPushButton *m_senderSsl;
    QLineEdit *m_senderPortEdit;
    QLabel *m_tipLabel;
    QPushButton *m_manualButton;
    QPushButton *m_returnButton;
    QPushButton *m_createButton;
    QPushButton *m_finishButton;
    QWidget *m_successTipWidget;
    QLabel *m_busyLabel;
    QLabel *m_iconLabel;
    QLabel *m_statusText;
    QMovie *m_movie;
    QListWidget *m_domainPopup;
    ComboBox *m_domainBox = nullptr;

    bool m_addressChanged = true;
    int m_resultCode = -1;
    QPushButton *m_backButton = nullptr;
    bool m_checkStarted = false;
    // The account the running attempt created; results of others are ignored.
    int m_checkAccountId = -1;
    bool m_left = false;
    QStringList m_suffixes;
};
