// The core's start, stop and callback registration, and its log set-up when
// the library is loaded.

#include "kelvane/KelvaneEnv.h"
#include "util/CoreUtil.h"

#include "accounts/CoreCallbackTable.h"
#include "accounts/IPubControl.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/CTagMail.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/IMailSender.h"
#include "mail/imaillist/CDBMailList.h"
#include "store/MailWorkFiles.h"
#include "transport/imap/CReadMailThreadMgr.h"
#include "transport/send/CSendMail.h"
#include "transport/pop3/IPOPReceiver.h"
#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/OldMailBodyWorkers.h"
#include "transport/TransportWorkers.h"

#include "base/LogInit.h"
#include "base/WorkInfo.h"
#include "imap/mailAgent.h"
#include "ribbonet/CExportClass.h"

#include <QDebug>
#include <log4cpp/Category.hh>

#include <chrono>
#include <string>

namespace {

// How long the shut-down waits for the core's background workers.
constexpr std::chrono::seconds kWorkerStopLimit(5);

int InitCoreLog()
{
    std::string error;
    if (LogInit::InitLog(error) != 0)
        qDebug() << QString::fromStdString(error);
    return 0;
}

const int g_coreLog = InitCoreLog();

void RekeyAgent()
{
    mailAgent::GetInstance()->SetEventID(NewWorkInfo());
}

} // namespace

extern "C" int StartupKelvaneEnv()
{
    CTagMail::instance();
    IMailList::startFolderRefresh();
    RekeyAgent();
    mailAgent::GetInstance()->Init();
    mailAgent::GetInstance()->ImapRegisterCB(ImapAgentCallback);
    // What runs that are gone wrote to show and send mails (a kill leaves it).
    MailWorkFiles::instance().start();
    StartBodyFetchThread();
    CSendMail::finishDeliveredSends();
    // Records new-mail writers of earlier builds asked for and left empty.
    if (const int empty = CCMIStorage::getInstance()->deleteEmptyMails())
        KelvaneLog().info("removed %d empty mail records that writers left", empty);
    CDBMailList::StartListIndexBuild();
    return 0;
}

extern "C" int ShutdownKelvaneEnv()
{
    IMailReceiver *receiver = IMailReceiver::instance();
    // Nothing of the core may run on while the process's static objects go:
    // passes, numbering, downloads, the refresh of the folder the list
    // shows, POP3 jobs and the send worker (its transfer aborted, queued
    // mails left as drafts) are stopped and waited for, then the body workers
    // (bounded; a worker stuck in the network is aborted), and the fetches
    // of the bodies the reader asked for.
    receiver->stopWorkers();
    IMailList::stopFolderRefresh();
    IPubControl::stopRefresh();
    IPOPReceiver::shutdownInstance();
    IMailSender::instance()->shutdown();
    OldMailBodyRegistry::accountLevel().clearAll();
    OldMailBodyRegistry::perFolder().clearAll();
    TransportWorkers::instance().stopAll(kWorkerStopLimit);
    IMail::stopBodyThreads();
    // No text of this run is kept: its showings' pictures and sends' files go.
    MailWorkFiles::instance().stop();
    receiver->unSyncOldConfigDetach();
    RekeyAgent();
    mailAgent::GetInstance()->UnInit();
    CExportClass::deleteExportClass();
    CDBMailList::FinishListIndexBuild();
    return 0;
}

extern "C" int RegisterKelvaneEnv(int key, NotifyCallback callback, void *context)
{
    CoreCallbackTable::add(key, callback, context);
    return 0;
}
