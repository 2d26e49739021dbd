#pragma once
// What the USB-disk installation wizard asks of the core and of its own
// dialogs (agreement, drive selection, account list, copy progress), and the
// wizard's order over them (run). Results are those of the dialogs:
// QDialog::Accepted or QMessageBox::StandardButton.

#include <QCoreApplication>

#include <functional>

class UDiskWizardSteps {
    Q_DECLARE_TR_FUNCTIONS(UDiskWizardSteps)
public:
    virtual ~UDiskWizardSteps() = default;
    // An account of the service's own mail domain exists.
    virtual bool serviceAccountExists() = 0;
    virtual void stopAllWork() = 0;
    virtual int agreement() = 0;
    // Ok with `drive` set, No for "last step".
    virtual int selectDrive(char &drive) = 0;
    virtual bool clientOnDisk(char drive) = 0;
    // Ok for "install", Save for "last step".
    virtual int selectAccounts() = 0;
    virtual bool online() = 0;
    // The modes of install(): what becomes of a client's data on the disk.
    enum DiskMode : int { KeepDiskData = 0, OverwriteDiskData = 1, NoDiskData = 2 };
    virtual void install(char drive, int mode, bool online) = 0;
    virtual int copyProgress() = 0;
    virtual void cancel() = 0;

    // The wizard, page after page, each run modally: the agreement, the
    // drive ("last step" there starts the wizard again), the question about
    // a client already on the disk, the accounts ("last step" goes back to
    // the drive), then the installation and its copy page. Without an
    // account of the service it only offers to add one, which
    // `addAccount` does (the new-account dialog lives above this folder).
    void run(const std::function<void()> &addAccount);

private:
    enum class Next { End, Again };
    Next runFromAgreement(const std::function<void()> &addAccount);
    // The mode of install() for a disk that holds a client, -1 when the user
    // closed the question.
    int askDiskMode();
};
