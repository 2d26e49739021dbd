#include "imap/mailAgent.h"

#include "FolderChanges.h"
#include "ImapLog.h"
#include "ImapWatchConnection.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kTimeoutSeconds = 60;
constexpr int kMaxMinutes = 366 * 24 * 60; // longer intervals wait a year

// The length of the interval's minute: a test may shorten it through
// ORVANA_AGENT_MINUTE_MS (at least 10 ms).
std::chrono::milliseconds minuteLength()
{
    const char *text = std::getenv("ORVANA_AGENT_MINUTE_MS");
    if (text && *text) {
        char *end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (end && !*end && ms >= 10)
            return std::chrono::milliseconds(ms);
    }
    return std::chrono::minutes(1);
}

// What the agent remembers of one folder between two looks. With QRESYNC
// the server tells what changed since `modSeq`, so three numbers are all;
// without it the UIDs and flags are kept to compare against.
struct FolderMemory {
    uint32_t uidValidity = 0;
    uint32_t uidNext = 0;
    uint64_t modSeq = 0;
    bool baseline = false;
    std::vector<ImapMessageFlags> flags; // by UID; only without QRESYNC
};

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
        // Touched by the watcher's own thread only.
        bool listedBefore = false;
        std::map<std::string, FolderMemory> folders;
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
    // One look at the account; 0 when done, else the error code of event 8.
    int listOnce(Watcher &w, const Settings &s);
    void reportFolderChanges(Watcher &w, const Settings &s, const std::map<std::string, ImapFolderStatus> &now);
    // The changes of one folder's mails since the last look; false when the
    // connection failed.
    bool lookAtFolder(ImapWatchConnection &imap, bool qresync, const Settings &s, const std::string &name,
                      const ImapFolderStatus &now, FolderMemory &memory);

    static bool stopping(Watcher &w)
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        return w.stop;
    }

    void reportMail(int code, const Settings &s, const std::string &folder, uint32_t uid, const char *what,
                    int *change)
    {
        ImapAgentEvent event;
        event.uid = QString::number(uid);
        event.number = static_cast<int>(s.eventId);
        event.folderPath = QString::fromUtf8(folder.c_str());
        event.command = QString::fromLatin1(what) + QString::number(uid);
        report(code, &event, s.key, change);
    }
};

int mailAgent::Impl::listOnce(Watcher &w, const Settings &s)
{
    ImapWatchConnection imap;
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
        return unreachable ? kAgentUnreachable : kAgentServerFailed;
    }
    if (!imap.Login(s.address, s.password)) {
        switch (imap.GetError()) {
        case CcxImapLoginRefused:
            return kAgentWrongLogin;
        case CcxImapAccountLocked:
            return kAgentAccountRefused;
        default:
            return kAgentServerFailed;
        }
    }
    std::unique_ptr<CcxImapMailBox> list = imap.ListMailboxes(std::string());
    if (!list)
        return kAgentServerFailed;
    const bool condstore = imap.hasCondstore();
    const bool qresync = condstore && imap.enableQresync();
    if (imap.GetError() == CcxImapConnectionLost)
        return kAgentServerFailed;
    MailBox box;
    std::map<std::string, ImapFolderStatus> statuses;
    for (int i = 0; i < list->get_Count(); ++i) {
        const std::string name = list->getName(i);
        const std::optional<ImapFolderStatus> status = imap.Status(name, condstore);
        if (!status && imap.GetError() == CcxImapConnectionLost)
            return kAgentServerFailed;
        // A folder the server lists stays in the map even when its state is
        // unknown: a missing folder would be taken as deleted.
        statuses[name] = status ? *status : ImapFolderStatus{};
        box.add(name, 1, status ? static_cast<int64_t>(status->messages) : 0);
    }
    if (stopping(w))
        return 0;
    // Folder events first: the listing's own synchronisation would take a
    // renamed folder for a deleted one.
    reportFolderChanges(w, s, statuses);
    report(kAgentListed, &box, s.key, nullptr);

    for (const auto &entry : statuses) {
        if (stopping(w))
            return 0;
        FolderMemory &memory = w.folders[entry.first];
        if (!lookAtFolder(imap, qresync, s, entry.first, entry.second, memory)) {
            if (imap.GetError() == CcxImapConnectionLost)
                return kAgentServerFailed;
            // A folder the server will not show now is looked at next time.
            imapLog().info("mail agent: %s: %s", s.key.c_str(), imap.lastErrorText().c_str());
        }
    }
    imap.Logout();
    return 0;
}

void mailAgent::Impl::reportFolderChanges(Watcher &w, const Settings &s,
                                           const std::map<std::string, ImapFolderStatus> &now)
{
    std::map<std::string, uint32_t> validityNow;
    for (const auto &entry : now) {
        uint32_t validity = entry.second.uidValidity;
        // A folder whose state the server did not tell keeps what was known.
        const auto known = w.folders.find(entry.first);
        if (validity == 0 && known != w.folders.end())
            validity = known->second.uidValidity;
        validityNow[entry.first] = validity;
    }
    if (!w.listedBefore) {
        // The first look sets the baseline and reports nothing.
        w.listedBefore = true;
        w.folders.clear();
        for (const auto &entry : validityNow)
            w.folders[entry.first].uidValidity = entry.second;
        return;
    }
    std::map<std::string, uint32_t> validityBefore;
    for (const auto &entry : w.folders)
        validityBefore[entry.first] = entry.second.uidValidity;

    std::map<std::string, FolderMemory> folders;
    for (const auto &entry : validityNow) {
        const auto known = w.folders.find(entry.first);
        if (known != w.folders.end() && (known->second.uidValidity == entry.second || known->second.uidValidity == 0
                                         || entry.second == 0))
            folders[entry.first] = known->second;
        folders[entry.first].uidValidity = entry.second;
    }
    for (const FolderChange &change : compareFolderListings(validityBefore, validityNow)) {
        // The receiver finds the names between double quotes: a name holding
        // one would name another folder. Such a folder is left to the listing.
        if (change.name.find('"') != std::string::npos || change.newName.find('"') != std::string::npos) {
            imapLog().info("mail agent: %s: a folder change with a double quote in its name is left to the listing",
                           s.key.c_str());
            continue;
        }
        ImapAgentEvent event;
        event.number = static_cast<int>(s.eventId);
        int code = 0;
        switch (change.kind) {
        case FolderChange::Created:
            code = kAgentFolderCreated;
            event.command = QString::fromUtf8(("Create Folder \"" + change.name + "\"").c_str());
            event.folderPath = QString::fromUtf8(change.name.c_str());
            folders[change.name] = FolderMemory{};
            folders[change.name].uidValidity = validityNow[change.name];
            break;
        case FolderChange::Renamed:
            code = kAgentFolderRenamed;
            event.command = QString::fromUtf8(("Rename Folder \"" + change.name + "\" \"" + change.newName + "\"").c_str());
            event.folderPath = QString::fromUtf8(change.newName.c_str());
            // The renamed folder keeps its mails and what is known of them.
            folders[change.newName] = w.folders[change.name];
            break;
        case FolderChange::Deleted:
            code = kAgentFolderDeleted;
            event.command = QString::fromUtf8(("Delete Folder \"" + change.name + "\"").c_str());
            event.folderPath = QString::fromUtf8(change.name.c_str());
            break;
        }
        int status = 0;
        report(code, &event, s.key, &status);
    }
    w.folders.swap(folders);
}

bool mailAgent::Impl::lookAtFolder(ImapWatchConnection &imap, bool qresync, const Settings &s, const std::string &name,
                                   const ImapFolderStatus &now, FolderMemory &memory)
{
    if (now.uidValidity == 0 || now.uidNext == 0)
        return true; // nothing known of the folder now: looked at next time
    const bool withModSeq = now.hasModSeq && qresync;
    // Unchanged since the last look: the STATUS of the listing says it.
    if (memory.baseline && now.hasModSeq && memory.modSeq == now.highestModSeq) {
        memory.uidNext = now.uidNext;
        return true;
    }
    std::vector<ImapMessageFlags> flags;
    std::vector<uint32_t> vanished;
    if (!memory.baseline) {
        memory.flags.clear();
        if (!withModSeq && now.messages > 0) {
            if (!imap.SelectMailbox(name) || !imap.FetchFlags(1, 0, 0, false, flags, vanished))
                return false;
            memory.flags = std::move(flags);
        }
        memory.uidNext = now.uidNext;
        memory.modSeq = now.highestModSeq;
        memory.baseline = true;
        return true;
    }

    const uint32_t lastKnown = memory.uidNext > 1 ? memory.uidNext - 1 : 0;
    if (withModSeq) {
        // Only what changed since the last look: flags of the messages known
        // then, and the UIDs expunged since.
        if (lastKnown > 0 && memory.modSeq > 0) {
            if (!imap.SelectMailbox(name) || !imap.FetchFlags(1, lastKnown, memory.modSeq, true, flags, vanished))
                return false;
            for (uint32_t uid : vanished)
                reportMail(kAgentMailExpunged, s, name, uid, "UIDExpunge UID=", nullptr);
            for (const ImapMessageFlags &f : flags) {
                // The server tells the flags now, not which of them changed:
                // both are applied, which changes nothing that is right already.
                int read = f.seen ? kAgentNowRead : kAgentNowUnread;
                reportMail(kAgentFlagsChanged, s, name, f.uid, "UIDFlagChange UID=", &read);
                int star = f.flagged ? kAgentNowStarred : kAgentNowNotStarred;
                reportMail(kAgentFlagsChanged, s, name, f.uid, "UIDFlagChange UID=", &star);
            }
        }
        memory.flags.clear();
    } else {
        if (now.messages > 0 && (!imap.SelectMailbox(name) || !imap.FetchFlags(1, 0, 0, false, flags, vanished)))
            return false;
        // Both lists are ordered by UID.
        auto was = memory.flags.begin();
        auto is = flags.begin();
        while (was != memory.flags.end()) {
            while (is != flags.end() && is->uid < was->uid)
                ++is;
            if (is == flags.end() || is->uid != was->uid) {
                reportMail(kAgentMailExpunged, s, name, was->uid, "UIDExpunge UID=", nullptr);
            } else {
                if (is->seen != was->seen) {
                    int read = is->seen ? kAgentNowRead : kAgentNowUnread;
                    reportMail(kAgentFlagsChanged, s, name, was->uid, "UIDFlagChange UID=", &read);
                }
                if (is->flagged != was->flagged) {
                    int star = is->flagged ? kAgentNowStarred : kAgentNowNotStarred;
                    reportMail(kAgentFlagsChanged, s, name, was->uid, "UIDFlagChange UID=", &star);
                }
            }
            ++was;
        }
        memory.flags = std::move(flags);
    }
    memory.uidNext = now.uidNext;
    memory.modSeq = now.highestModSeq;
    return true;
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
                    w.wake.wait_for(lock, minuteLength() * w.settings.minutes,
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
        // One report per outage: a connection that drops in the middle of a
        // look (7) and then cannot be made (6) is one outage. A refused
        // account asks something of the user and is always told.
        const bool userMustAct = error == kAgentWrongLogin || error == kAgentAccountRefused;
        if (error != 0 && error != lastError && (lastError == 0 || userMustAct)) {
            imapLog().info("mail agent: %s failed with code %d", s.key.c_str(), error);
            int code = error;
            report(kAgentAccountError, nullptr, s.key, &code);
        }
        lastError = error;
        passwordRefused = error == kAgentWrongLogin;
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
