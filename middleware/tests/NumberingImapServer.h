#pragma once
// A small IMAP server with folders of messages that reads a bounded UID
// search ("UID SEARCH UID a:b", "UID SEARCH UID a:b SEEN") as message numbers,
// as GNU Mailutils' imap4d does, and answers everything else as IMAP says:
// UID FETCH by UID, FETCH and plain sets by number, COPY, STORE, EXPUNGE.
// Its state is shared by every connection of a test (the scripted server's
// answer function); a command it does not know is answered BAD and kept in
// unknown(). It can be made to lie about the UIDs of a range (lieAboutRanges),
// to answer a UID command that names no message as imap4d does (BAD) or in
// another form (answerMissingUids), to answer a command otherwise or drop
// the connection at it (answerCommand), to let another client change a
// folder while this one looks a message up by number (changeDuringLookups),
// to tell the selected folder's count again before its answers
// (repeatCount), as IMAP allows, and to tell other untagged lines before
// its answers to FETCH by number (tellBeforeLooks), as a server that breaks
// IMAP does.

#include "testsupport/ScriptedServer.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class NumberingImapServer {
public:
    struct Message {
        uint32_t uid = 0;
        std::string text;
        bool seen = false;
        bool flagged = false;
        bool deleted = false;
    };

    // `folders`: server name -> messages in UID order.
    explicit NumberingImapServer(std::map<std::string, std::vector<Message>> folders)
        : m_server("* OK [CAPABILITY IMAP4rev1] ready\r\n",
                   [this](size_t connection, const std::string &line) { return answer(connection, line); })
    {
        for (auto &[name, messages] : folders) {
            Folder &folder = m_folders[name];
            folder.messages = std::move(messages);
            for (const Message &m : folder.messages)
                folder.next = std::max(folder.next, m.uid + 1);
        }
    }

    int port() const { return m_server.port(); }
    std::vector<std::string> received() const { return m_server.received(); }

    std::vector<Message> messages(const std::string &folder) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_folders.find(folder);
        return found == m_folders.end() ? std::vector<Message>() : found->second.messages;
    }
    void setFlags(const std::string &folder, uint32_t uid, bool seen, bool flagged)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Message &m : m_folders[folder].messages)
            if (m.uid == uid) {
                m.seen = seen;
                m.flagged = flagged;
            }
    }
    // Another client's expunge.
    void remove(const std::string &folder, uint32_t uid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Message> &all = m_folders[folder].messages;
        all.erase(std::remove_if(all.begin(), all.end(), [uid](const Message &m) { return m.uid == uid; }), all.end());
    }
    // Another client's new mail, with the folder's next UID.
    void append(const std::string &folder, const std::string &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Folder &into = m_folders[folder];
        Message m;
        m.uid = into.next++;
        m.text = text;
        into.messages.push_back(m);
    }
    // From now on the server lies about the UIDs of a bounded range while its
    // EXISTS count tells the truth: a UID search of "UID a:b" answers only the
    // range's first message (so the client looks at the listing), and a
    // listing of a range with its flags ("UID FETCH a:b (UID FLAGS)") only
    // its first `listed` messages, each `repeat` times: cut short, empty or
    // huge. listed SIZE_MAX: the truth again.
    void lieAboutRanges(size_t listed, size_t repeat = 1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listed = listed;
        m_repeat = repeat;
    }
    // From now on a UID FETCH, STORE or COPY whose set names no message of
    // the folder is answered `reply` ("{tag}" for the tag): "{tag} BAD ..."
    // as imap4d answers it, a NO, untagged lines before an OK. Empty: an OK
    // with nothing, as IMAP says (Dovecot, Cyrus).
    void answerMissingUids(std::string reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_missing = std::move(reply);
    }
    // From now on every command that begins with `command` ("UID FETCH",
    // "FETCH ") is answered `reply` whatever it names, or drops the
    // connection (scripted::ScriptedServer::kDropConnection).
    void answerCommand(const std::string &command, std::string reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands[command] = std::move(reply);
    }
    // What another client does to the selected folder, and how the answer
    // tells it: an expunge of the folder's first message (EXPUNGE, or VANISHED
    // as a server with QRESYNC tells it), an append (EXISTS), or both, which
    // leave the count as it was.
    enum class OtherClient { Nothing, ExpungeAndAppend, Expunge, Append, Vanished };
    // From now on, `times` times at most, another client makes `change` at
    // the `look`-th "FETCH n (UID)" after a UID FETCH (a check of one message
    // by number), told before that look's answer.
    void changeDuringLookups(OtherClient change, size_t look, size_t times)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_change = change;
        m_changeAtLook = look;
        m_changesLeft = times;
    }
    // From now on every answer to a command on the selected folder (the
    // ones answerCommand sets aside) starts with that folder's count as it
    // stands, "* N EXISTS", a count the client knows already.
    void repeatCount(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_repeatCount = on;
    }
    // From now on every answer to a FETCH by number (the looks of a check of
    // one message) starts with `lines`: a count that fell without an expunge
    // ("* 1 EXISTS"), a VANISHED of a UID the folder never held. Empty:
    // nothing more.
    void tellBeforeLooks(std::string lines)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_before = std::move(lines);
    }
    // The UIDs the other client expunged and appended, in order.
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> otherClientsChanges() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_othersExpunged, m_othersAppended};
    }
    // Every command answered as IMAP says again, and no other client (a
    // count told again stays: IMAP allows it).
    void answerRightly()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_missing.clear();
        m_commands.clear();
        m_change = OtherClient::Nothing;
        m_before.clear();
    }
    std::vector<std::string> unknown() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_unknown;
    }

private:
    struct Folder {
        std::vector<Message> messages;
        uint32_t next = 1;
    };

    static std::string upper(std::string text)
    {
        for (char &c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    static std::string unquote(std::string name)
    {
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        return name;
    }
    static std::vector<std::string> words(const std::string &text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            out.push_back(word);
        return out;
    }
    static bool isSet(const std::string &word)
    {
        return !word.empty() && word.find_first_not_of("0123456789:*,") == std::string::npos;
    }
    // The numbers of `set` ("1:4,7,9:*") with "*" as `star`, as IMAP reads
    // them ("n:*" above star is "star:n").
    static std::set<uint64_t> numbersOf(const std::string &set, uint64_t star)
    {
        std::set<uint64_t> out;
        std::istringstream in(set);
        for (std::string part; std::getline(in, part, ',');) {
            const size_t colon = part.find(':');
            const auto value = [star](const std::string &text) { return text == "*" ? star : std::stoull(text); };
            uint64_t a = value(part.substr(0, colon));
            uint64_t b = colon == std::string::npos ? a : value(part.substr(colon + 1));
            if (a > b)
                std::swap(a, b);
            for (uint64_t n = a; n <= b && n <= star + 1; ++n)
                out.insert(n);
        }
        return out;
    }
    static std::string flagsOf(const Message &m)
    {
        std::string flags;
        for (const auto &[on, name] : {std::make_pair(m.seen, "\\Seen"), std::make_pair(m.flagged, "\\Flagged"),
                                       std::make_pair(m.deleted, "\\Deleted")})
            if (on)
                flags += (flags.empty() ? "" : " ") + std::string(name);
        return "(" + flags + ")";
    }
    static std::string literal(const std::string &text) { return "{" + std::to_string(text.size()) + "}\r\n" + text; }

    std::string answer(size_t connection, const std::string &line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t space = line.find(' ');
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::vector<std::string> w = words(rest);
        const std::string command = w.empty() ? std::string() : upper(w[0]);
        const std::string ok = "{tag} OK done\r\n";
        if (upper(rest).rfind("UID FETCH", 0) == 0)
            m_looks = 0;
        for (const auto &[begin, reply] : m_commands)
            if (upper(rest).rfind(begin, 0) == 0)
                return reply;
        if (command == "LOGIN" || command == "NOOP" || command == "CHECK")
            return ok;
        if (command == "CAPABILITY")
            return "* CAPABILITY IMAP4rev1\r\n" + ok;
        if (command == "LOGOUT")
            return "* BYE\r\n" + ok;
        if (command == "LIST" || command == "LSUB") {
            if (w.size() >= 3 && w[2] == "\"\"")
                return "* " + command + " (\\Noselect) \"/\" \"\"\r\n" + ok;
            std::string out;
            for (const auto &folder : m_folders)
                out += "* " + command + " () \"/\" \"" + folder.first + "\"\r\n";
            return out + ok;
        }
        if ((command == "SELECT" || command == "EXAMINE") && w.size() >= 2) {
            const std::string name = unquote(w[1]);
            const auto found = m_folders.find(name);
            if (found == m_folders.end())
                return "{tag} NO no such folder\r\n";
            m_selected[connection] = name;
            return "* " + std::to_string(found->second.messages.size()) + " EXISTS\r\n* 0 RECENT\r\n"
                   "* OK [UIDVALIDITY 7] ok\r\n* OK [UIDNEXT " + std::to_string(found->second.next) + "] ok\r\n"
                   "{tag} OK [READ-WRITE] done\r\n";
        }
        if (command == "STATUS" && w.size() >= 2) {
            const auto found = m_folders.find(unquote(w[1]));
            if (found == m_folders.end())
                return "{tag} NO no such folder\r\n";
            return "* STATUS " + w[1] + " (MESSAGES " + std::to_string(found->second.messages.size()) + ")\r\n" + ok;
        }
        if (command == "CREATE" && w.size() >= 2) {
            m_folders[unquote(w[1])];
            return ok;
        }
        const auto selected = m_selected.find(connection);
        if (selected == m_selected.end() || !m_folders.count(selected->second))
            return unknown(line);
        Folder &folder = m_folders[selected->second];
        // The count as it stands before the command changes anything.
        const std::string told = m_repeatCount ? "* " + std::to_string(folder.messages.size()) + " EXISTS\r\n" : "";
        return told + answerIn(folder, line, rest, w);
    }

    // A command on the selected `folder`: `rest` the line after its tag, `w` its words.
    std::string answerIn(Folder &folder, const std::string &line, const std::string &rest, std::vector<std::string> w)
    {
        const std::string command = w.empty() ? std::string() : upper(w[0]);
        const std::string ok = "{tag} OK done\r\n";
        const bool byUid = command == "UID";
        if (byUid)
            w.erase(w.begin());
        const std::string verb = w.empty() ? std::string() : upper(w[0]);
        if (byUid && !m_missing.empty() && w.size() >= 2 && (verb == "FETCH" || verb == "STORE" || verb == "COPY")
            && indexesOf(folder, w[1], true).empty())
            return m_missing;
        if (verb == "SEARCH")
            return search(folder, std::vector<std::string>(w.begin() + 1, w.end()), byUid) + ok;
        if (verb == "FETCH" && w.size() >= 3) {
            const std::string told = byUid ? std::string() : m_before + lookedAt(folder, w[1]);
            return told + fetch(folder, w[1], upper(rest.substr(rest.find('(') + 1)), byUid) + ok;
        }
        if (verb == "STORE" && w.size() >= 4 && byUid)
            return store(folder, w[1], upper(w[2]), upper(rest.substr(rest.find('(')))) + ok;
        if (verb == "COPY" && w.size() >= 3 && byUid)
            return copy(folder, w[1], unquote(rest.substr(rest.find(w[1]) + w[1].size() + 1)));
        if (verb == "EXPUNGE" && !byUid)
            return expunge(folder) + ok;
        return unknown(line);
    }

    // A FETCH by number: at the chosen look of a check of one message, the
    // other client's change and the untagged answers that tell it.
    std::string lookedAt(Folder &folder, const std::string &set)
    {
        if (set.find_first_not_of("0123456789") != std::string::npos)
            return std::string();
        if (++m_looks != m_changeAtLook || m_change == OtherClient::Nothing || m_changesLeft == 0)
            return std::string();
        --m_changesLeft;
        std::string told;
        const bool expunge = m_change != OtherClient::Append;
        if (expunge && !folder.messages.empty()) {
            const uint32_t uid = folder.messages.front().uid;
            folder.messages.erase(folder.messages.begin());
            m_othersExpunged.push_back(uid);
            told += m_change == OtherClient::Vanished ? "* VANISHED " + std::to_string(uid) + "\r\n" : "* 1 EXPUNGE\r\n";
        }
        if (m_change == OtherClient::ExpungeAndAppend || m_change == OtherClient::Append) {
            Message m;
            m.uid = folder.next++;
            m.text = "From: c@example.test\r\nTo: b@example.test\r\nSubject: another client's\r\n\r\nbody\r\n";
            folder.messages.push_back(m);
            m_othersAppended.push_back(m.uid);
            told += "* " + std::to_string(folder.messages.size()) + " EXISTS\r\n";
        }
        return told;
    }

    std::string unknown(const std::string &line)
    {
        m_unknown.push_back(line);
        return "{tag} BAD unknown command\r\n";
    }

    // Messages of the folder named by `set`, as UIDs or as numbers.
    std::vector<size_t> indexesOf(const Folder &folder, const std::string &set, bool byUid) const
    {
        std::vector<size_t> out;
        const std::vector<Message> &all = folder.messages;
        const std::set<uint64_t> named =
            numbersOf(set, byUid ? (all.empty() ? 0 : all.back().uid) : all.size());
        for (size_t i = 0; i < all.size(); ++i)
            if (named.count(byUid ? all[i].uid : i + 1))
                out.push_back(i);
        return out;
    }

    // "UID a:b" read as message numbers; a plain set as numbers too.
    std::string search(const Folder &folder, const std::vector<std::string> &keys, bool byUid) const
    {
        std::vector<size_t> found;
        for (size_t i = 0; i < folder.messages.size(); ++i)
            found.push_back(i);
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string key = upper(keys[k]);
            std::vector<size_t> keep;
            if ((key == "UID" && k + 1 < keys.size()) || isSet(key)) {
                const std::vector<size_t> named = indexesOf(folder, key == "UID" ? keys[++k] : key, false);
                std::set_intersection(found.begin(), found.end(), named.begin(), named.end(),
                                      std::back_inserter(keep));
            } else {
                for (size_t i : found) {
                    const Message &m = folder.messages[i];
                    if (key == "ALL" || (key == "SEEN" && m.seen) || (key == "UNSEEN" && !m.seen)
                        || (key == "FLAGGED" && m.flagged) || (key == "UNFLAGGED" && !m.flagged)
                        || (key == "DELETED" && m.deleted) || (key == "UNDELETED" && !m.deleted))
                        keep.push_back(i);
                }
            }
            found = keep;
        }
        const bool bounded = std::any_of(keys.begin(), keys.end(), [](const std::string &key) {
            return key.find(':') != std::string::npos && key.find('*') == std::string::npos;
        });
        if (byUid && bounded && m_listed != SIZE_MAX && found.size() > 1)
            found.resize(1);
        std::string out = "* SEARCH";
        for (size_t i : found)
            out += " " + std::to_string(byUid ? folder.messages[i].uid : i + 1);
        return out + "\r\n";
    }

    std::string fetch(const Folder &folder, const std::string &set, const std::string &items, bool byUid) const
    {
        std::string out;
        std::vector<size_t> listed = indexesOf(folder, set, byUid);
        const bool flagListing = byUid && items.rfind("UID FLAGS)", 0) == 0;
        if (flagListing && listed.size() > m_listed)
            listed.resize(m_listed);
        for (size_t i : listed)
            for (size_t n = 0; n < (flagListing ? m_repeat : 1); ++n)
                out += fetched(folder, i, items);
        return out;
    }

    std::string fetched(const Folder &folder, size_t i, const std::string &items) const
    {
        const Message &m = folder.messages[i];
        std::string attributes = "UID " + std::to_string(m.uid);
        if (items.find("FLAGS") != std::string::npos)
            attributes += " FLAGS " + flagsOf(m);
        if (items.find("RFC822.SIZE") != std::string::npos)
            attributes += " RFC822.SIZE " + std::to_string(m.text.size());
        if (items.find("[HEADER]") != std::string::npos)
            attributes += " BODY[HEADER] " + literal(m.text.substr(0, m.text.find("\r\n\r\n") + 4));
        else if (items.find("[]") != std::string::npos)
            attributes += " BODY[] " + literal(m.text);
        return "* " + std::to_string(i + 1) + " FETCH (" + attributes + ")\r\n";
    }

    std::string store(Folder &folder, const std::string &set, const std::string &how, const std::string &flags)
    {
        const bool on = how[0] == '+';
        std::string out;
        for (size_t i : indexesOf(folder, set, true)) {
            Message &m = folder.messages[i];
            if (flags.find("\\SEEN") != std::string::npos)
                m.seen = on;
            if (flags.find("\\FLAGGED") != std::string::npos)
                m.flagged = on;
            if (flags.find("\\DELETED") != std::string::npos)
                m.deleted = on;
            if (how.find("SILENT") == std::string::npos)
                out += "* " + std::to_string(i + 1) + " FETCH (UID " + std::to_string(m.uid) + " FLAGS " + flagsOf(m)
                       + ")\r\n";
        }
        return out;
    }

    std::string copy(Folder &from, const std::string &set, const std::string &target)
    {
        const auto into = m_folders.find(target);
        if (into == m_folders.end())
            return "{tag} NO [TRYCREATE] no such folder\r\n";
        for (size_t i : indexesOf(from, set, true)) {
            Message copied = from.messages[i];
            copied.uid = into->second.next++;
            copied.deleted = false;
            into->second.messages.push_back(copied);
        }
        return "{tag} OK done\r\n";
    }

    std::string expunge(Folder &folder)
    {
        std::string out;
        for (size_t i = folder.messages.size(); i-- > 0;)
            if (folder.messages[i].deleted) {
                out += "* " + std::to_string(i + 1) + " EXPUNGE\r\n";
                folder.messages.erase(folder.messages.begin() + static_cast<long>(i));
            }
        return out;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Folder> m_folders;
    std::map<size_t, std::string> m_selected; // by connection
    std::vector<std::string> m_unknown;
    size_t m_listed = SIZE_MAX;
    size_t m_repeat = 1;
    std::string m_missing;
    std::map<std::string, std::string> m_commands;
    OtherClient m_change = OtherClient::Nothing;
    size_t m_changeAtLook = 0;
    size_t m_changesLeft = 0;
    size_t m_looks = 0; // FETCH n (UID) since the last UID FETCH
    bool m_repeatCount = false;
    std::string m_before;
    std::vector<uint32_t> m_othersExpunged, m_othersAppended;
    scripted::ScriptedServer m_server; // last: it answers from the members above
};
