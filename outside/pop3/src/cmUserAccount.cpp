/*
 * Keeps the connection settings of one account and owns its handler. The setters and getters take
 * the same mutex, so one thread may change a setting while another reads; settings() returns a
 * copy, which later changes leave untouched.
 */
#include "pop3/cmUserAccount.h"

#include "pop3/cmEventHandler.h"

cmUserAccount::cmUserAccount(cmEventHandler *handler, const std::string &server, int port, const std::string &user,
                             const std::string &password)
    : m_handler(handler)
{
    m_settings.server = server;
    m_settings.port = port;
    m_settings.user = user;
    m_settings.password = password;
}

cmUserAccount::~cmUserAccount()
{
    // The account owns the handler, which must therefore come from new and belong to one account
    // only.
    delete m_handler;
}

std::string cmUserAccount::getUserName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.user;
}

void cmUserAccount::setUrl(const std::string &server)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.server = server;
}

void cmUserAccount::setUrlPort(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.port = port;
}

void cmUserAccount::setUserPwd(const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.password = password;
}

void cmUserAccount::support_ssl(bool ssl)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.ssl = ssl;
}

cmUserAccount::Settings cmUserAccount::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}
