#include "imap/mailAgent.h"

#include "imap/CcxSocketImap.h"

#include "ImapLog.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kAccountRefused = 1;
constexpr int kWrongPassword = 2;
constexpr int kUnreachable = 6;
constexpr int kServerFailed = 7;
constexpr int kTimeoutSeconds = 60;
constexpr int kMaxMinutes = 366 * 24 * 60; // longer intervals wait a year

struct Settings {
    std::string key;
    std::string address;
    std::string host;
    std::string password;
    int port = 0;
    bool ssl = false;
    bool timed = false;
    int minutes = 0;
    int64_t eventId = 0;
};

} // namespace

struct mailAgent::Impl {
    // One watched account: its thread, its settings and the connection in use.
    struct Watcher {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        Settings settings;
        bool changed = true; // new settings: list now
        bool stop = false;
        CcxSocketImap *active = nullptr;
    };

    std::mutex mutex; // accounts, callback, initialised, event id
    std::map<std::string, std::unique_ptr<Watcher>> accounts;
    mailAgentCallback callback = nullptr;
    std::mutex callbackMutex; // one callback at a time
    bool initialised = false;
    int64_t eventId = 0;

    void report(int code, void *data, const std::string &key, void *extra)
    {
        mailAgentCallback cb;
        {
            std::lock_guard<std::mutex> lock(mutex);
            cb = callback;
        }
        if (!cb)
            return;
        std::lock_guard<std::mutex> lock(callbackMutex);
        try {
            cb(code, data, key.c_str(), extra);
        } catch (...) {
            // The watcher thread must outlive a failing receiver.
            imapLog().error("mail agent: the callback threw for %s", key.c_str());
        }
    }

    void run(Watcher &w);
    // One listing; 0 when reported, else the error code of event 8.
    int listOnce(Watcher &w, const Settings &s);
};

int mailAgent::Impl::listOnce(Watcher &w, const Settings &s)
{
    CcxSocketImap imap;
    imap.setSsl(s.ssl);
    imap.setTimeout(kTimeoutSeconds);
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.stop)
            return 0;
        w.active = &imap;
    }
    struct Release {
        Watcher &w;
        ~Release()
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.active = nullptr;
        }
    } release{w};

    if (!imap.Connect(s.host, s.port)) {
        const std::string text = imap.lastErrorText();
        const bool unreachable = text.rfind("cannot connect", 0) == 0 || text.rfind("cannot find", 0) == 0;
        return unreachable ? kUnreachable : kServerFailed;
    }
    if (!imap.Login(s.address, s.password)) {
        switch (imap.GetError()) {
        case CcxImapLoginRefused:
            return kWrongPassword;
        case CcxImapAccountLocked:
            return kAccountRefused;
        default:
            return kServerFailed;
        }
    }
    std::unique_ptr<CcxImapMailBox> list = imap.ListMailboxes(std::string());
    if (!list)
        return kServerFailed;
    MailBox box;
    for (int i = 0; i < list->get_Count(); ++i) {
        const std::string name = list->getName(i);
        const std::optional<uint64_t> count = imap.StatusOfMailbox(name);
        if (!count && imap.GetError() == CcxImapConnectionLost)
            return kServerFailed;
        // A folder the server lists stays in the map even when its count is
        // unknown: a missing folder would be taken as deleted.
        box.add(name, 1, count ? static_cast<int64_t>(*count) : 0);
    }
    imap.Logout();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.stop)
            return 0;
    }
    report(1, &box, s.key, nullptr);
    return 0;
}

void mailAgent::Impl::run(Watcher &w)
{
    int lastError = 0;
    bool passwordRefused = false;
    for (;;) {
        Settings s;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            if (!w.changed) {
                if (w.settings.timed && !passwordRefused)
                    w.wake.wait_for(lock, std::chrono::minutes(w.settings.minutes),
                                    [&] { return w.stop || w.changed; });
                else
                    w.wake.wait(lock, [&] { return w.stop || w.changed; });
            }
            if (w.stop)
                return;
            if (w.changed) {
                w.changed = false;
                passwordRefused = false;
                lastError = 0;
            }
            s = w.settings;
        }
        const int error = listOnce(w, s);
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            if (w.stop)
                return; // an aborted listing is no failure of the account
        }
        if (error != 0 && error != lastError) {
            imapLog().info("mail agent: %s failed with code %d", s.key.c_str(), error);
            int code = error;
            report(8, nullptr, s.key, &code);
        }
        lastError = error;
        passwordRefused = error == kWrongPassword;
    }
}

mailAgent::mailAgent()
    : d(std::make_unique<Impl>())
{
}

mailAgent::~mailAgent()
{
    UnInit();
}

mailAgent *mailAgent::GetInstance()
{
    static mailAgent agent;
    return &agent;
}

void mailAgent::SetEventID(int64_t id)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->eventId = id;
}

int mailAgent::Init()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->initialised = true;
    return 0;
}

int mailAgent::UnInit()
{
    std::map<std::string, std::unique_ptr<Impl::Watcher>> accounts;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->initialised = false;
        accounts.swap(d->accounts);
    }
    for (auto &entry : accounts) {
        Impl::Watcher &w = *entry.second;
        std::lock_guard<std::mutex> lock(w.mutex);
        w.stop = true;
        if (w.active)
            w.active->Abort();
        w.wake.notify_all();
    }
    for (auto &entry : accounts)
        if (entry.second->thread.joinable())
            entry.second->thread.join();
    return 0;
}

int mailAgent::ImapRegisterCB(mailAgentCallback callback)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->callback = callback;
    return 0;
}

int mailAgent::ImapAutoRListAcct(const std::string &userKey, const std::string &password, const std::string &port,
                                 bool &timed, int &minutes)
{
    const bool implicitTls = port == "993";
    return ImapAutoRListAcct(userKey, password, port, implicitTls, timed, minutes);
}

int mailAgent::ImapAutoRListAcct(const std::string &userKey, const std::string &password, const std::string &port,
                                 bool ssl, bool &timed, int &minutes)
{
    const size_t at = userKey.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == userKey.size())
        return -1;
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int portNumber = std::stoi(port);
    if (portNumber < 1 || portNumber > 65535)
        return -1;
    if (timed)
        minutes = std::clamp(minutes, 1, kMaxMinutes);

    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->initialised)
        return -1;
    Settings s{userKey, userKey.substr(0, at), userKey.substr(at + 1), password, portNumber, ssl, timed, minutes,
               d->eventId};
    auto &slot = d->accounts[userKey];
    if (slot) {
        std::lock_guard<std::mutex> watcherLock(slot->mutex);
        slot->settings = s;
        slot->changed = true;
        slot->wake.notify_all();
        return 0;
    }
    slot = std::make_unique<Impl::Watcher>();
    slot->settings = s;
    Impl::Watcher *w = slot.get();
    try {
        w->thread = std::thread([this, w] { d->run(*w); });
    } catch (const std::system_error &e) {
        imapLog().error("mail agent: no thread for %s: %s", userKey.c_str(), e.what());
        d->accounts.erase(userKey);
        return -1;
    }
    return 0;
}
