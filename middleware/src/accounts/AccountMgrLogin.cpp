// Login checks: starting them, their two result functions and the
// removable-disk edition's password login with its limiter.

#include "kelvane/AccountMgr.h"
#include "kelvane/NotifyCodes.h"

#include "accounts/AccountLifeHooks.h"
#include "accounts/CLoginMgr.h"
#include "accounts/CheckLoginThread.h"
#include "accounts/LoginProbe.h"
#include "kelvane/LoginFailData.h"
#include "kelvane/NotifyIdList.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "pop3/CLogWapper.h"

#undef ACCOUNT_LOG
#define ACCOUNT_LOG(...) CLogWapper scopedLog("AccountMgr", "account_mgr", __LINE__, __func__, __VA_ARGS__)

namespace {

void postResult(const LoginFailData &data)
{
    // ExecNotify is given a writable pointer, so the receiver works on a copy and the caller's
    // result stays unchanged.
    LoginFailData copy = data;
    ExecNotify(kNotifyLogin, kLoginChecked, &copy);
}

void postMailListReload()
{
    // The id list stays empty, unlike in the folder tree notification, which names the account it
    // is about.
    NotifyIdList note;
    note.operation = kIdsReload;
    ExecNotify(kNotifyMailList, kMailListChanged, &note);
}

} // namespace

int AccountMgr::AsyncCheckLogin(const MailAccount &account, int id)
{
    ACCOUNT_LOG("(): id = %d", id);
    // Returns at once with 0; the verdict comes through CheckLoginCallBack, which may delete the
    // account with this id.
    m_pCheckThread->check(account, id, &AccountMgr::CheckLoginCallBack);
    return 0;
}

int AccountMgr::AsyncCheckLoginEx(const MailAccount &account, int id)
{
    ACCOUNT_LOG("(): id = %d", id);
    // Same check with the other result function, for accounts that must survive a failure. The
    // account passed in carries the credentials to try, which need not be the stored ones.
    m_pCheckThread->check(account, id, &AccountMgr::CheckLoginCallBackEx);
    return 0;
}

bool AccountMgr::IsCheckSuccess()
{
    return m_pCheckThread->isSuccess();
}

int AccountMgr::GetCheckAccountID()
{
    return m_pCheckThread->accountId();
}

int AccountMgr::GetCurrentCheckID()
{
    return m_pCheckThread->accountId();
}

CheckLoginThread *AccountMgr::GetCheckThreadPoint()
{
    // The manager keeps ownership; callers must not delete the pointer.
    return m_pCheckThread.get();
}

std::string AccountMgr::GetCheckAccountIDCode()
{
    // Returns the password that was tried, which CheckLoginCallBackEx compares with the stored one
    // and saves on success.
    return m_pCheckThread->password();
}

// A new account's check: a success keeps it (and settles a pending
// unverified account), a failure removes it again.
void AccountMgr::CheckLoginCallBack()
{
    // The callback receives no arguments, so it reaches the manager through m_pMgr and does
    // nothing when that is null.
    AccountMgr *manager = m_pMgr;
    if (!manager)
        return;
    LoginFailData data;
    data.accountId = manager->GetCheckAccountID();
    const int pending = manager->pendingId();
    if (manager->IsCheckSuccess()) {
        if (pending != -1) {
            // With 7 pending, a successful check of 7 clears its unverified flag, while a
            // successful check of 9 deletes 7, as the new account takes its place.
            if (pending == data.accountId) {
                MailAccount account;
                if (manager->Get(pending, account) == 0) {
                    account.bUnverified = false;
                    manager->ModifyAccount(pending, account);
                }
            } else {
                manager->Delete(pending);
            }
            std::lock_guard<std::mutex> lock(manager->m_mutex);
            // Compared again under the lock, so a pending id set since it was read above is not
            // wiped.
            if (manager->m_iPendingID == pending)
                manager->m_iPendingID = -1;
        }
        if (const auto loggedIn = AccountLife().loggedIn)
            loggedIn(data.accountId);
    } else {
        // The pending account outlives a failed check, so other credentials can still be tried on
        // it.
        if (data.accountId != pending)
            manager->Delete(data.accountId);
        data.code = -11;
        data.text =
            ShownLoginText(LoginFailText(manager->m_pCheckThread->result(), manager->m_pCheckThread->errorText()));
    }
    postResult(data);
    postMailListReload();
}

// Other credentials for an existing account: kept on success. Trying the
// stored password again counts as a success whatever the server said.
void AccountMgr::CheckLoginCallBackEx()
{
    AccountMgr *manager = m_pMgr;
    if (!manager)
        return;
    const int id = manager->GetCheckAccountID();
    MailAccount account;
    const bool listed = manager->Get(id, account) == 0;
    const std::string tried = manager->GetCheckAccountIDCode();
    LoginFailData data;
    data.accountId = id;
    // Leaving here changes nothing: the stored password, the pending id and the login limiter stay
    // as they were.
    if (!listed || (!manager->IsCheckSuccess() && tried != account.sPassword)) {
        data.code = -11;
        data.text = ShownLoginText(LoginFailedText());
        postResult(data);
        return;
    }
    // This edits a copy; the new password and the cleared flag reach the list through
    // ModifyAccount.
    account.sPassword = tried;
    account.bUnverified = false;
    manager->ModifyAccount(id, account);
    {
        std::lock_guard<std::mutex> lock(manager->m_loginMutex);
        // The limiter exists only once Login has been called, so a check started from NewAccount
        // may find none.
        if (manager->m_pLoginMgr)
            manager->m_pLoginMgr->loginSucceeded(id);
    }
    {
        std::lock_guard<std::mutex> lock(manager->m_mutex);
        if (manager->m_iPendingID == id)
            manager->m_iPendingID = -1;
    }
    postResult(data);
    manager->statisticalUsage(id);
    postMailListReload();
}

int AccountMgr::Login(const QString &email, const QString &password, const std::string &protocol)
{
    const std::string address = CTrans::QString2StdString(email);
    // NewAccount stores protocols in upper case, so the caller's spelling is converted before the
    // exact comparison.
    const std::string upper = QString::fromStdString(protocol).toUpper().toStdString();
    ACCOUNT_LOG("(): %s,%s", address.c_str(), upper.c_str());
    MailAccount account;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const MailAccount &stored : m_pAccounts)
            if (stored.sAccount == address && stored.sProtocolType == upper) {
                // Copied so that the lock can be released before the limiter and the check are
                // used.
                account = stored;
                found = true;
                break;
            }
    }
    if (!found)
        return -16;
    {
        std::lock_guard<std::mutex> lock(m_loginMutex);
        if (!m_pLoginMgr)
            m_pLoginMgr = std::make_unique<CLoginMgr>(CLoginMgr::lockPeriod());
        // A refusal returns before any check starts, so the server is not contacted for that
        // attempt.
        if (!m_pLoginMgr->tryLogin(account.iID))
            return -17;
    }
    // Only the local copy gets the typed password; the stored one is replaced in
    // CheckLoginCallBackEx after the check succeeds.
    account.sPassword = CTrans::QString2StdString(password);
    AsyncCheckLoginEx(account, account.iID);
    return -10;
}
