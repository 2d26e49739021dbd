/*
 * Turns a star or read request for a list of mails into a queued IMAP command, a change of the
 * stored flags and a round of notifications, in that order. The answer is 0 on every path, also
 * for an empty list or an unknown kind, so callers learn nothing about the outcome from it.
 */
#include "kelvane/CTagMail.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyIdList.h"

#include "base/Notify.h"

CTagMail *CTagMail::instance()
{
    static CTagMail *const tagMail = new CTagMail;
    return tagMail;
}

int CTagMail::addTagRequest(int kind, int clear, std::vector<unsigned> mailIds)
{
    if (mailIds.empty() || (kind != Star && kind != Read))
        return 0;
    CCMIStorage *store = CCMIStorage::getInstance();
    // `clear` is the inverse of the flag: 0 sets the mark and queues the value 1, anything else
    // removes it and queues 0.
    const bool set = !clear;

    // The command goes first: it compares each mail's stored flag with the
    // new one and queues only where they differ.
    MAIL_IMAP_COMMAND command;
    command.uType = kind == Star ? IMAP_EXECUTE_FLAGGED : IMAP_EXECUTE_SEEN;
    command.iValue = set ? 1 : 0;
    store->updateImapCommand(mailIds, command);
    if (kind == Star)
        store->setStar(mailIds, set);
    else
        store->setRead(mailIds, set);

    NotifyIdList changed;
    changed.operation = kIdsChanged;
    ExecNotify(kNotifyMailList, kMailListChanged, &changed);
    ExecNotify(kNotifyMail, kReadStarChanged, nullptr);
    if (kind == Read)
        ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &changed);
    return 0;
}
