// The POP3 receiver's part that the account manager uses.

#include "transport/IPOPReceiver.h"

#include "base/ProgramFolder.h"

#include <filesystem>
#include <system_error>

IPOPReceiver *IPOPReceiver::m_pInstance = nullptr;

IPOPReceiver *IPOPReceiver::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IPOPReceiver;
    return m_pInstance;
}

void IPOPReceiver::update(const std::vector<int> &)
{
}

void IPOPReceiver::addAccountNotify(NotifyCallback callback, void *context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = callback;
    m_context = context;
}

void IPOPReceiver::deleteAccountNotify()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = nullptr;
    m_context = nullptr;
}

void IPOPReceiver::cancel(int, int)
{
}

std::string IPOPReceiver::mailListPath(int accountId)
{
    const std::string program = ProgramFolder();
    if (program.empty())
        return std::string();
    const std::string path = program + "/maillist/" + std::to_string(accountId);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return path;
}

// Until POP3 receiving is built, a request starts nothing and no count comes.
int IPOPReceiver::recv(int, int)
{
    return 0;
}

void IPOPReceiver::unRevcNo(int)
{
}

void IPOPReceiver::addNotify(NotifyCallback callback, void *context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facadeCallback = callback;
    m_facadeContext = context;
}

void IPOPReceiver::deleteNotify(NotifyCallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facadeCallback = nullptr;
    m_facadeContext = nullptr;
}
