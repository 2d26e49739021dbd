#pragma once
// The third page of the USB-disk installation wizard: which accounts go to
// the disk and which is the portable client's login account. "install"
// (offered only while the login account has mail in the store) ends exec()
// with QMessageBox::Ok, "last step" with QMessageBox::Save.

#include "basewidgets/Dialog.h"

#include "kelvane/UDiskMail.h"

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class UDiskUserSelectView;

class UDiskSelectUserList : public Dialog {
    Q_OBJECT
public:
    // The number of newest mails of each account that go to the disk.
    static constexpr int kMailCount = 1000;

    explicit UDiskSelectUserList(QWidget *parent = nullptr);
    ~UDiskSelectUserList() override;

    // The choice: the login account's id, and one entry per chosen account
    // in display order (appended to `accounts`), each with kMailCount mails
    // and `online`.
    void installParams(int &loginAccountId, std::vector<UDISK_ACCOUNT> &accounts, bool online) const;

    UDiskUserSelectView *listView() const { return m_pListView; }

private slots:
    void slotSelectAllClicked();
    void slotLastStep();
    void slotInstall();
    void slotInstallAble(bool bAble);

private:
    QLabel *m_pTipsLab;
    QCheckBox *m_pSelectAllBox;
    QPushButton *m_pPreStepBtn;
    QPushButton *m_pInstallBtn;
    UDiskUserSelectView *m_pListView;
    QLabel *m_pLineLab;
    QWidget *m_selectWidget;
};
