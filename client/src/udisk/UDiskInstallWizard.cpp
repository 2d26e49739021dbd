/*
 * Runs the wizard's pages one at a time and keeps what passes between them: the accounts chosen
 * and the posts heard since the installation began. install starts the listening, slotEvent stores
 * posts until copyProgress opens its page and hands them over in order, and the end of that page
 * ends the listening. selectAccounts has to come before install, which sends the chosen accounts
 * to the core.
 */
#include "udisk/UDiskInstallWizard.h"

#include "udisk/DetectionDevicesWget.h"
#include "udisk/UDiskInstallWget.h"
#include "udisk/UDiskSelectUserList.h"

#include "services/ShellServices.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

UDiskInstallWizard::UDiskInstallWizard()
{
    qRegisterMetaType<UDiskDloadCopyFile::Event>("UDiskDloadCopyFile::Event");
    // Queued explicitly, so slotEvent runs from the event loop even for a post made on this
    // thread; the event type must be registered for that.
    connect(this, &UDiskInstallWizard::sigEvent, this, &UDiskInstallWizard::slotEvent, Qt::QueuedConnection);
}

UDiskInstallWizard::~UDiskInstallWizard()
{
    stopListening();
}

bool UDiskInstallWizard::serviceAccountExists()
{
    return ShellServices::instance()->serviceAccountExists();
}

void UDiskInstallWizard::stopAllWork()
{
    ShellServices::instance()->stopAllWork();
}

int UDiskInstallWizard::agreement()
{
    UDiskInstallWget page;
    return page.exec();
}

int UDiskInstallWizard::selectDrive(char &drive)
{
    DetectionDevicesWget page;
    const int result = page.exec();
    if (result == QMessageBox::Ok)
        drive = page.selectedDrive();
    return result;
}

bool UDiskInstallWizard::clientOnDisk(char drive)
{
    return ShellServices::instance()->clientOnDisk(drive);
}

int UDiskInstallWizard::selectAccounts()
{
    UDiskSelectUserList page;
    const int result = page.exec();
    // Only a confirmed choice replaces the former one; otherwise m_accounts and m_loginAccountId
    // keep their values.
    if (result == QMessageBox::Ok) {
        m_loginAccountId = 0;
        m_accounts.clear();
        page.installParams(m_loginAccountId, m_accounts, true);
    }
    return result;
}

bool UDiskInstallWizard::online()
{
    return ShellServices::instance()->networkReachable();
}

void UDiskInstallWizard::install(char drive, int mode, bool online)
{
    // Set before the lists below are filled, since each of the three takes its own copy of
    // m_accounts.
    for (UDISK_ACCOUNT &account : m_accounts)
        account.online = online;
    UDiskMail::UDISK_PARAMS params;
    params.drive = drive;
    params.backupMode = mode;
    params.capacityAccounts = m_accounts;
    params.downloadAccounts = m_accounts;
    params.exportAccounts = m_accounts;
    params.loginAccountId = m_loginAccountId;

    stopListening();
    m_early.clear();
    AddNotify(kNotifyUDisk, &UDiskInstallWizard::notifyCallback, this);
    m_listening = true;
    ShellServices::instance()->installToDisk(params);
}

int UDiskInstallWizard::copyProgress()
{
    UDiskDloadCopyFile page;
    m_page = &page;
    // The page hears the bus itself from now on; posts that this wizard also
    // passes on while both listen only repeat a state the page already shows.
    for (const UDiskDloadCopyFile::Event &event : qAsConst(m_early))
        page.applyEvent(event);
    m_early.clear();
    // A post already queued for this wizard when the page was made is delivered only now, through
    // slotEvent; this is why the wizard goes on listening until the page ends.
    const int result = page.exec();
    m_page = nullptr;
    stopListening();
    return result;
}

void UDiskInstallWizard::cancel()
{
    ShellServices::instance()->cancelInstall(true);
}

void UDiskInstallWizard::notifyCallback(int code, void *data, void *context)
{
    UDiskDloadCopyFile::Event event;
    if (UDiskDloadCopyFile::eventOf(code, data, event))
        emit static_cast<UDiskInstallWizard *>(context)->sigEvent(event);
}

void UDiskInstallWizard::slotEvent(UDiskDloadCopyFile::Event event)
{
    // A queued event can still arrive after stopListening; it comes from a run that is over and is
    // dropped.
    if (!m_listening)
        return;
    if (m_page)
        m_page->applyEvent(event);
    else
        m_early.append(event);
}

void UDiskInstallWizard::stopListening()
{
    if (!m_listening)
        return;
    DeleteNotify(&UDiskInstallWizard::notifyCallback, this);
    m_listening = false;
    m_early.clear();
}
