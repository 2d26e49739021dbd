#pragma once
// The USB-disk installation wizard's steps as the tool bar runs them: the
// four pages (agreement, drive, accounts, copy progress) over the core's
// USB-disk facade. Made once by main and handed to ToolBar::setUDiskWizardSteps.
//
// The copy page is made only after the installation has started, so what
// the core posts before it (a disk already gone, a failed space check) is
// heard here from the start and given to the page when it opens.

#include "udisk/UDiskDloadCopyFile.h"
#include "udisk/UDiskWizardSteps.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class UDiskInstallWizard : public QObject, public UDiskWizardSteps {
    Q_OBJECT
public:
    UDiskInstallWizard();
    ~UDiskInstallWizard() override;

    bool serviceAccountExists() override;
    void stopAllWork() override;
    int agreement() override;
    int selectDrive(char &drive) override;
    bool clientOnDisk(char drive) override;
    int selectAccounts() override;
    bool online() override;
    void install(char drive, int mode, bool online) override;
    int copyProgress() override;
    void cancel() override;

    static void notifyCallback(int code, void *data, void *context);

signals:
    void sigEvent(UDiskDloadCopyFile::Event event);

private slots:
    void slotEvent(UDiskDloadCopyFile::Event event);

private:
    void stopListening();

    int m_loginAccountId = 0;
    std::vector<UDISK_ACCOUNT> m_accounts;
    bool m_listening = false;
    QList<UDiskDloadCopyFile::Event> m_early;
    QPointer<UDiskDloadCopyFile> m_page;
};
