// The order of the USB-disk installation wizard over its steps.
#include "udisk/UDiskWizardSteps.h"

#include "basewidgets/Messagebox.h"

#include <QDialog>

// Each Again starts a fresh pass from the account check, so the agreement is shown anew.
void UDiskWizardSteps::run(const std::function<void()> &addAccount)
{
    while (runFromAgreement(addAccount) == Next::Again) {
    }
}

UDiskWizardSteps::Next UDiskWizardSteps::runFromAgreement(const std::function<void()> &addAccount)
{
    if (!serviceAccountExists()) {
        Messagebox box(Messagebox::Information, tr("tips"), tr("now havn't Nimbo mail account"),
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        box.setBtnText(QMessageBox::Ok, tr("add account"));
        // Calling an empty std::function would throw, hence the test. The wizard ends even after
        // an account was added.
        if (box.exec() == QMessageBox::Ok && addAccount)
            addAccount();
        return Next::End;
    }
    // Comes before the agreement, so work is stopped even if the user then declines.
    stopAllWork();
    if (agreement() != QDialog::Accepted)
        return Next::End;
    // A step back from the accounts repeats from the drive page without a new agreement, and with
    // the drive reset to 0.
    for (;;) {
        char drive = 0;
        const int selected = selectDrive(drive);
        if (selected == QMessageBox::No)
            return Next::Again;
        if (selected != QMessageBox::Ok)
            return Next::End;
        // A disk without a client skips the question and gets NoDiskData.
        const int mode = clientOnDisk(drive) ? askDiskMode() : NoDiskData;
        if (mode < 0)
            return Next::End;
        const int accounts = selectAccounts();
        if (accounts == QMessageBox::Save)
            continue;
        if (accounts != QMessageBox::Ok)
            return Next::End;
        // Read once, so the warning and install() go by the same answer. Being offline does not
        // stop the installation.
        const bool isOnline = online();
        if (!isOnline)
            Messagebox::warning(tr("tips"), tr("current off line"), QMessageBox::Ok, QMessageBox::Ok);
        // install() has to return before the copy page can open; cancel() follows only if that
        // page answers Cancel.
        install(drive, mode, isOnline);
        if (copyProgress() == QMessageBox::Cancel)
            cancel();
        return Next::End;
    }
}

int UDiskWizardSteps::askDiskMode()
{
    Messagebox box(Messagebox::Question, tr("tips"), tr("it's have history data, vover it?"),
                   QMessageBox::Ok | QMessageBox::Save, QMessageBox::Ok);
    // The preselected button is "jump", which keeps the disk's data; overwriting takes a
    // deliberate "cover".
    box.setBtnText(QMessageBox::Ok, tr("jump"));
    box.setBtnText(QMessageBox::Save, tr("cover"));
    const int answer = box.exec();
    // Closing the question chooses nothing: the wizard ends rather than
    // guess a mode that might overwrite the disk's data.
    if (answer == QMessageBox::Ok)
        return KeepDiskData;
    if (answer == QMessageBox::Save)
        return OverwriteDiskData;
    // Lies outside DiskMode's 0 to 2, so the caller can test for a negative mode.
    return -1;
}
