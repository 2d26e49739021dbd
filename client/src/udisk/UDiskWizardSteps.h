#pragma once
// What the USB-disk installation wizard asks of the core and of its own
// dialogs (agreement, drive selection, account list, copy progress). Results
// are those of the dialogs: QDialog::Accepted or QMessageBox::StandardButton.
class UDiskWizardSteps {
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
    // Mode 0 keeps the data on the disk, 1 overwrites it, 2 the disk has none.
    virtual void install(char drive, int mode, bool online) = 0;
    virtual int copyProgress() = 0;
    virtual void cancel() = 0;
};
