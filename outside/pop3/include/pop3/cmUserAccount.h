#pragma once
// One POP3 account as the engine knows it: server, port, login, password,
// TLS, and the handler its jobs report to. The account owns its handler.
// The setters may be called from any thread; a job takes the settings of
// the moment it starts.

#include <mutex>
#include <string>

class cmEventHandler;

class cmUserAccount {
public:
    virtual ~cmUserAccount();
    cmUserAccount(const cmUserAccount &) = delete;
    cmUserAccount &operator=(const cmUserAccount &) = delete;

    std::string getUserName() const;
    void setUrl(const std::string &server);
    void setUrlPort(int port);
    void setUserPwd(const std::string &password);
    void support_ssl(bool ssl); // implicit TLS; without it STLS when offered; verified either way

    struct Settings {
        std::string server;
        int port = 0;
        std::string user;
        std::string password;
        bool ssl = false;
    };
    Settings settings() const;
    cmEventHandler *handler() const { return m_handler; }

protected:
    cmUserAccount(cmEventHandler *handler, const std::string &server, int port, const std::string &user,
                  const std::string &password);

private:
    cmEventHandler *const m_handler;
    mutable std::mutex m_mutex;
    Settings m_settings;
};
