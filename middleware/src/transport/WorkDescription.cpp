// The description texts of the background-work items.

#include "kelvane/WorkDescription.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "util/ProgramDisk.h"

#include <QCoreApplication>

namespace {

// The texts keep the work facade's translation context, IWork, and speak the
// window's language: the program installs its translation before any job runs.
struct DescriptionText {
    Q_DECLARE_TR_FUNCTIONS(IWork)
};

// The text of a description code; "" for the codes that clear it.
QString workDescription(int code, int a, int b)
{
    // The disk check runs only for the three codes whose text depends on it; the && skips the call
    // for the others.
    const bool udisk = (code == kWorkTextReceiving || code == kWorkTextSyncing || code == kWorkTextReceivingFolder) &&
                       IsRunningFromUDisk();
    // What a and b mean depends on the code: a is the account id when synchronizing, b the folder
    // id when receiving a folder, a and b the position and the total when sending, and a the
    // number of changes for the last two codes. Other codes ignore both.
    switch (code) {
    case kWorkTextReceiving:
        return udisk ? DescriptionText::tr("Checking Cloud Status Now") : DescriptionText::tr("Receiving mail");
    case kWorkTextSyncing:
        if (udisk)
            return DescriptionText::tr("Sync Old Email Now");
        return DescriptionText::tr("Synchronizing %1").arg(QString::fromStdString(AccountMgr::Instance()->GetAccountName(a)));
    case kWorkTextCheckingNew: return DescriptionText::tr("Checking for new mail");
    case kWorkTextReceivingMail: return DescriptionText::tr("Receiving mail");
    case kWorkTextReceivingFolder: {
        if (udisk)
            return DescriptionText::tr("Sync Old Email Now");
        CCMIStorage *store = CCMIStorage::getInstance();
        // The folder's path on the server is turned into its local form first, since
        // shownLocalPath() below is given a local path.
        std::string path = store->serverPath2LocalPath(
            store->getImapLocalPath(static_cast<unsigned>(b)).toStdString());
        // Drops one leading slash only: "/Work/Plans" becomes "Work/Plans". An empty path is left
        // as it is.
        if (!path.empty() && path[0] == '/')
            path.erase(0, 1);
        return DescriptionText::tr("Receiving \"%1\"").arg(store->shownLocalPath(QString::fromStdString(path)));
    }
    case kWorkTextUpdatingFlags: return DescriptionText::tr("update flag for emails now");
    case kWorkTextMoving: return DescriptionText::tr("moving emails now");
    case kWorkTextUploading: return DescriptionText::tr("uploading emails now");
    case kWorkTextImporting: return DescriptionText::tr("importing emails now");
    case kWorkTextReceiveFailed: return DescriptionText::tr("Receiving failed: please check your settings and the network");
    case kWorkTextPasswordError: return DescriptionText::tr("Password Error!Please change your password");
    case kWorkTextAccountLocked: return DescriptionText::tr("Account Locked");
    case kWorkTextImportingMails: return DescriptionText::tr("Importing mail");
    case kWorkTextCheckImported: return DescriptionText::tr("Please check the mail you chose to import");
    case kWorkTextExporting: return DescriptionText::tr("Exporting mail");
    case kWorkTextCheckExported: return DescriptionText::tr("Please check the mail you chose to export");
    case kWorkTextSendFailed: return DescriptionText::tr("mail send error");
    case kWorkTextSent: return DescriptionText::tr("mail send success");
    // Each arg() fills the lowest-numbered marker left, so a = 2 and b = 5 give "Sending mail 2 of
    // 5", and a translation may put the markers in another order.
    case kWorkTextSendingOf: return DescriptionText::tr("Sending mail %1 of %2").arg(a).arg(b);
    case kWorkTextChangesDropped:
        return DescriptionText::tr("Changes not made on the server, as the mail is no longer there: %1").arg(a);
    case kWorkTextChangesLeft:
        return DescriptionText::tr("Changes not yet made on the server (tried again at the next receive): %1").arg(a);
    // An unlisted code gives an empty text, which both setters below hand on like any other.
    default: return QString("");
    }
}

} // namespace

// A null item is ignored before any text is built, so callers can pass the result of a look-up
// unchecked.
void SetWorkDescription(QSharedPointer<WorkInfo> item, int code, int a, int b)
{
    if (!item)
        return;
    item->setDescription(workDescription(code, a, b));
}

// Hands text and status over in one call. CImapNumberControl uses it to clear the text and mark
// its item done together.
void SetWorkDescription(QSharedPointer<WorkInfo> item, int code, int a, int b, int status)
{
    if (!item)
        return;
    item->setTextAndStatus(workDescription(code, a, b), status);
}
