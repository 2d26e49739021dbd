// The record of the files the core wrote into the MIME work folder for each mail.

#include "store/MailWorkFiles.h"

#include <QDir>
#include <QString>

namespace {

// One spelling per file: "a//b/./c" and "a/b/c" are one record.
std::string CleanPath(const std::string &path)
{
    return QDir::cleanPath(QString::fromStdString(path)).toStdString();
}

} // namespace

MailWorkFiles &MailWorkFiles::instance()
{
    static MailWorkFiles files;
    return files;
}

void MailWorkFiles::add(int mailId, const std::string &path)
{
    if (path.empty())
        return;
    std::string clean = CleanPath(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_byMail[mailId].insert(clean).second)
        ++m_mails[std::move(clean)];
}

std::set<std::string> MailWorkFiles::take(int mailId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byMail.find(mailId);
    if (found == m_byMail.end())
        return {};
    std::set<std::string> paths = std::move(found->second);
    m_byMail.erase(found);
    for (const std::string &path : paths) {
        const auto count = m_mails.find(path);
        if (count != m_mails.end() && --count->second == 0)
            m_mails.erase(count);
    }
    return paths;
}

bool MailWorkFiles::recorded(const std::string &path) const
{
    const std::string clean = CleanPath(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mails.count(clean) != 0;
}
