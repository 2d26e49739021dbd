#pragma once
// The account settings window: one west-side tab per account, a base page
// (password, names, timed receive, keeping sent mail) and a server page
// (servers, ports, SSL) of the current account, Add (the new-account
// dialog), Delete, Up and Down under the tabs and OK, Cancel and Apply below.
// Opened modally by the tool bar's "account setting".

#include "kelvane/MailAccount.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class ProxyStyle;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QssWidget;

class UserSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit UserSetDlg(const QString &address, QWidget *parent = nullptr);
    ~UserSetDlg() override;
    // What offers the older mail of an account added while the dialog was
    // open (by its inbox's folder id): the main window registers its own.
    static void setOlderMailCollector(std::function<void(int folderId)> collect);
    // Modal, reaching the dialog hook of tests as every modal dialog does.
    int exec() override;

    // Rebuilds the tabs from the account order and makes tab `index` current
    // (the last one when the index is past the end).
    void updateAccTabbar(int index);

    QTabBar *tabBar() const { return m_accountWiget; }
    QLineEdit *addressEdit() const { return m_addressEdit; }
    QLineEdit *passwordEdit() const { return m_passwordEdit; }
    QLineEdit *displayNameEdit() const { return m_displayNameEdit; }
    QLineEdit *senderNameEdit() const { return m_senderNameEdit; }
    QCheckBox *timedReceiveBox() const { return m_timedReceive; }
    QLineEdit *minuteEdit() const { return m_minuteEdit; }
    QPushButton *keepSentButton() const { return m_autoSaveButton; }
    QLabel *protocolLabel() const { return m_protocolLabel; }
    QLineEdit *incomingServerEdit() const { return m_recipientServerEdit; }
    QLineEdit *incomingPortEdit() const { return m_recipientPortEdit; }
    QPushButton *incomingSslButton() const { return m_recipientSsl; }
    QLineEdit *outgoingServerEdit() const { return m_senderServerEdit; }
    QLineEdit *outgoingPortEdit() const { return m_senderPortEdit; }
    QPushButton *outgoingSslButton() const { return m_senderSsl; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *addAccountButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *upButton() const { return m_upButton; }
    QPushButton *downButton() const { return m_downButton; }
    QPushButton *baseSetButton() const { return m_baseSet; }
    QPushButton *serverSetButton() const { return m_serverSet; }
    QWidget *basePage() const { return m_basePage; }
    QWidget *serverPage() const { return m_serverPage; }

public slots:
    void slotUpdateCheckButton();
    void slotCurrentChanged(int index);
    // Apply: the checks, then the current account stored. True when stored.
    bool slotApp();
    void slotDeleteAccount();

protected:
    // Fills the fields from an account record.
    virtual void loadAccount(const MailAccount &account);

private:
    void buildBasePage();
    void buildServerPage();
    void buildFrame();
    void connectEdits();
    void fillPort(bool incoming, bool checked);
    void slotAdd();
    void slotUp();
    void slotDown();
    void enableApply();
    bool currentValid() const;

    std::vector<MailAccount> m_tabAccounts;
    std::vector<MailAccount> m_openingAccounts;
    std::unique_ptr<ProxyStyle> m_tabStyle;

    QTabBar *m_accountWiget = nullptr;
    QssWidget *m_middleWidget = nullptr;
    QWidget *m_basePage = nullptr;
    QWidget *m_serverPage = nullptr;
    QPushButton *m_baseSet = nullptr;
    QPushButton *m_serverSet = nullptr;
    QLineEdit *m_addressEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QLineEdit *m_displayNameEdit = nullptr;
    QLineEdit *m_senderNameEdit = nullptr;
    QCheckBox *m_timedReceive = nullptr;
    QLineEdit *m_minuteEdit = nullptr;
    QPushButton *m_autoSaveButton = nullptr;
    QLabel *m_protocolLabel = nullptr;
    QLineEdit *m_recipientServerEdit = nullptr;
    QPushButton *m_recipientSsl = nullptr;
    QLineEdit *m_recipientPortEdit = nullptr;
    QLineEdit *m_senderServerEdit = nullptr;
    QPushButton *m_senderSsl = nullptr;
    QLineEdit *m_senderPortEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_upButton = nullptr;
    QPushButton *m_downButton = nullptr;
};
