// Moving and deleting mails in the store and on their servers.

#include "mail/MailMoves.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyIdList.h"
#include "mail/imaillist/CMailListEngine.h"

#include "base/Notify.h"

namespace mailmoves {

// Changes the store first and collects in `server` the ids whose servers must follow; the caller
// then hands that vector to QueueForServer. MoveMail and DeleteForGood append without clearing, so
// one vector can gather a run of calls and go out as one batch. TakeOffShownList is separate and
// touches only the shown list and its listeners.
bool MoveMail(unsigned mailId, unsigned from, unsigned to, std::vector<unsigned> &server)
{
    if (CCMIStorage::getInstance()->moveMail(mailId, to) == -1)
        return false;
    if (from != to)
        server.push_back(mailId);
    return true;
}

bool DeleteForGood(unsigned mailId, std::vector<unsigned> &server)
{
    if (!CCMIStorage::getInstance()->completeDeleteMail(mailId))
        return false;
    server.push_back(mailId);
    return true;
}

void QueueForServer(const std::vector<unsigned> &mailIds, IMAP_MAIL_EXECUTE_TYPE type)
{
    if (mailIds.empty())
        return;
    MAIL_IMAP_COMMAND command;
    command.uType = static_cast<uint16_t>(type);
    command.iValue = 1;
    CCMIStorage::getInstance()->updateImapCommand(mailIds, command);
}

void TakeOffShownList(unsigned mailId)
{
    if (!IMailList::instance()->deleteMail(static_cast<int>(mailId)))
        CMailListEngine::instance()->reload();
    // Sent last, so a listener that reads the list on this notice does not find the old one.
    NotifyIdList note;
    note.operation = 3;
    ExecNotify(kNotifyMailList, kMailListChanged, &note);
}

} // namespace mailmoves
