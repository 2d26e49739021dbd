#pragma once
// Which files in the MIME parser's work folder the core wrote for which mail
// in this run: the pictures a showing of the mail wrote out (the body
// fetch; the mail facade's attachment copies are not recorded). A send of a draft
// asks for the draft's files, to remove those its message no longer uses;
// the name alone cannot say whose a file is, since a picture takes its plain
// name ("pic.png") whenever that is free. A path recorded for two mails (one
// showing wrote over another's file of the same name) belongs to both, and
// stays while either still has it recorded.
//
// Mail ids and paths only; records live until the mail's send takes them or
// the process ends. Body threads record while the GUI thread takes, so every
// call holds the record's lock.

#include <map>
#include <mutex>
#include <set>
#include <string>

class MailWorkFiles {
public:
    // Made on the first call; lives as long as the process.
    static MailWorkFiles &instance();

    // Records that `path` (a file in the work folder) was written for the mail.
    void add(int mailId, const std::string &path);
    // The mail's recorded paths, its record dropped.
    std::set<std::string> take(int mailId);
    // True when some mail's record holds `path`.
    bool recorded(const std::string &path) const;

private:
    MailWorkFiles() = default;

    mutable std::mutex m_mutex;
    std::map<int, std::set<std::string>> m_byMail;
    std::map<std::string, int> m_mails; // path -> how many mails' records hold it
};
