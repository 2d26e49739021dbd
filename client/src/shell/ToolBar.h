#pragma once
// The main tool bar: four command pages (mail, folder, view, settings) chosen
// by the main window's title-bar tabs. Buttons that stand for a shared action
// follow that action's enabled state; the rest open menus, dialogs or the
// outside programs. One instance, owned by the main window.

#include "udisk/UDiskWizardSteps.h"

#include <QButtonGroup>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>

class AttachmentManageWindow;
class QAction;
class QPushButton;
class QWidget;

class ToolBar : public QStackedWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The wizard's steps (not owned); without them "export udisk" does nothing.
    static void setUDiskWizardSteps(UDiskWizardSteps *steps);

    // The attachment manager the tool bar opened last (null when none lives).
    AttachmentManageWindow *attachmentManageWindow() const;

public slots:
    // Pages 0 to 3; any other index does nothing.
    void setPage(int index);

    void soltRevicedMail();
    void slotSyncAll();
    void slotDropdownClicked();
    void slotMoveClicked();
    void slotWriteButtonClicked();
    void slotAccountSetting();
    void slot_userGuide();
    void slotInstallUDisk();
    void slotSyncAccount();
    // A visible manager is brought forward; otherwise a new one replaces it.
    void slotAttachmentManage();

signals:
    void sigRespondTriggered();
    void sigRespondAllTriggered();
    void sigForwardTriggered();

private:
    static QWidget *createSeparator();
    QPushButton *makeButton(const char *objectName, const QString &text);
    // Keeps `button` enabled exactly while shared action `action` is.
    void follow(QPushButton *button, int action);
    void buildPages();
    void connectButtons();
    void startUpdater();
    void startBackup();

    QMenu m_ruleMenu;
    QPointer<AttachmentManageWindow> m_attachmentManageWindow;
    QButtonGroup *m_viewGroup = nullptr;

    QPushButton *m_receiveMailButton = nullptr;
    QPushButton *m_dropdownButton = nullptr;
    QPushButton *m_writeMailButton = nullptr;
    QPushButton *m_replyButton = nullptr;
    QPushButton *m_replyAllButton = nullptr;
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_completelyDeleteButton = nullptr;
    QPushButton *m_spamButton = nullptr;
    QPushButton *m_readedMarkButton = nullptr;
    QPushButton *m_targetStarButton = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_pDeleteAllButton = nullptr;
    QPushButton *m_pUserSetting = nullptr;
    QPushButton *m_attackmentButton = nullptr;
    QPushButton *m_ruleButton = nullptr;
    QPushButton *m_attachmentManageButton = nullptr;

    QPushButton *m_newfolderButton = nullptr;
    QPushButton *m_renameFolderButton = nullptr;
    QPushButton *m_deleteFolderButton = nullptr;
    QPushButton *m_allmarkreadedButton = nullptr;
    QPushButton *m_clearFolderButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_exportButton = nullptr;

    QPushButton *m_updownlayoutButton = nullptr;
    QPushButton *m_onlylistButton = nullptr;
    QPushButton *m_newwindowopenButton = nullptr;

    QPushButton *m_accountSettingButton = nullptr;
    QPushButton *m_systemSettingButton = nullptr;
    QPushButton *m_filterRuleButton = nullptr;
    QPushButton *m_aboutButton = nullptr;
    QPushButton *m_checkUpdateButton = nullptr;
    QPushButton *m_pExportUDisk = nullptr;
    QPushButton *m_offlineMigrationButton = nullptr;
};
