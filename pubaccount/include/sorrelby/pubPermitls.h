#pragma once
// The answer of the public-account service: whether the query succeeded, the
// public mailbox's password and the user's rights on it. Returned by pubAccont.

#include <map>
#include <string>

class pubPermitls {
public:
    pubPermitls();
    explicit pubPermitls(const std::string &answer);

    // True when the service answered with code "S_OK".
    bool isOK() const;
    // 1 when isOK(), -1 otherwise.
    int pub_right() const;
    // The public mailbox's password; empty unless isOK().
    std::string pub_password_() const;
    // The rights part ("powerMap") of the answer as styled JSON text; empty
    // when there is no answer or it is not JSON.
    std::string toString() const;

    void setError(const std::string &error);
    std::string GetLastError() const;

private:
    friend class pubPermitlsProbe;  // lets tests read the rights table

    void Analytical(const std::string &answer);
    void init();

    std::string m_answer;
    std::string m_error;
    std::map<std::string, bool> m_rights;
};
