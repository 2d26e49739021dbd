// The folder facade's .eml import worker.

#include "mail/EmlImportThread.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "kelvane/IWork.h"
#include "kelvane/MailDesc.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "imap/CcxFile.h"

#include <QFileInfo>

namespace {

enum ReadResult { Read, CannotOpen, CannotRead };

// Only regular files are opened: a FIFO or a device named in the list would
// hold the worker, and with it the folder's next import, for ever.
ReadResult readMessage(const QString &path, std::string &text)
{
    CcxFile file;
    if (!QFileInfo(path).isFile() || !file.Open(path.toStdString()))
        return CannotOpen;
    std::unique_ptr<QByteArray> bytes = file.Read();
    if (!bytes)
        return CannotRead;
    text = bytes->toStdString();
    return Read;
}

} // namespace

int EmlImportThread(std::unique_ptr<EmlImportJob> job)
{
    if (!job)
        return -1;
    CCMIStorage *store = CCMIStorage::getInstance();
    QSharedPointer<WorkInfo> item = WorkInfoAt(job->workId);
    int workId = job->workId;
    auto post = [&] { ExecNotify(kNotifyWorkItem, kWorkChanged, &workId); };

    unsigned account = 0;
    if (store->getAccountId(static_cast<unsigned>(job->folderId), account) != 0) {
        SetWorkDescription(item, kWorkTextCheckImported, -1, -1, kWorkFailed);
        post();
        return -1;
    }
    const bool imap = AccountMgr::Instance()->IsImap(static_cast<int>(account));

    std::vector<unsigned> stored;
    int result = 0;
    for (const QString &path : job->files) {
        if (item && item->isStop())
            break;
        std::string text;
        const ReadResult read = readMessage(path, text);
        if (read != Read) {
            result = read == CannotOpen ? -3 : -2;
            break;
        }
        MailDesc desc;
        desc.iKind = 1;
        desc.iFolderID = job->folderId;
        desc.iMode = imap ? 2 : 1;
        desc.iSize = static_cast<int>(text.size());
        const int id = store->MailImport(text, &desc, nullptr, false);
        if (item)
            ++item->done;
        if (imap && id > 0)
            stored.push_back(static_cast<unsigned>(id));
        post();
    }

    // The mails stored before a failure go to the server too: an IMAP
    // folder holds no mail the server will never see.
    if (!stored.empty()) {
        MAIL_IMAP_COMMAND upload;
        upload.uType = IMAP_EXECUTE_UPLOAD_IMPORTED;
        upload.iValue = 1;
        store->updateImapCommand(stored, upload);
    }
    SetWorkDescription(item, result == 0 ? kWorkTextDone : kWorkTextCheckImported, -1, -1,
                       result == 0 ? kWorkDone : kWorkFailed);
    post();
    IMailList::instance()->reloadShownFolder();
    return result;
}
