// The send engine's look-ups in the program.

#include "transport/send/SendServices.h"

#include "accounts/IPubControl.h"
#include "kelvane/AccountMgr.h"
#include "util/ConnectivityProbe.h"

#include "ribbonet/CABdbOperator.h"
#include "ribbonet/CExportClass.h"

#include <atomic>
#include <vector>

namespace {

// Holds a bare pointer that is never deleted here, so whoever installs an object keeps ownership
// and must keep it alive while callers may use it.
std::atomic<SendServices *> g_installedSend{nullptr};

} // namespace

SendServices::~SendServices() = default;

bool SendServices::account(int accountId, MailAccount &account)
{
    // Get reports success as 0, so any other result becomes false.
    return AccountMgr::Instance()->Get(accountId, account) == 0;
}

void SendServices::refreshPublicAccount(int accountId)
{
    if (AccountMgr::Instance()->IsPubAcc(accountId))
        IPubControl::instance()->flush(accountId);
}

void SendServices::raiseOftenContacts(const std::list<std::string> &to)
{
    // With no library or no address book operator the update is silently skipped.
    CExportClass *library = CExportClass::GetInit();
    CABdbOperator *book = library ? library->GetAB_DBOperator() : nullptr;
    if (book)
        book->UpdateOftenContact(std::vector<std::string>(), std::vector<std::string>(to.begin(), to.end()));
}

bool SendServices::networkReachable()
{
    return ConnectivityProbe();
}

SendServices *SendServices::instance()
{
    static SendServices fallback;
    // Read once into a local, so a setInstance(nullptr) on another thread between the test and the
    // return cannot make this return null.
    SendServices *installed = g_installedSend;
    return installed ? installed : &fallback;
}

void SendServices::setInstance(SendServices *services)
{
    g_installedSend = services;
}
