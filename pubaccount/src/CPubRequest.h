#pragma once
// The public-account request, filled from the template "pub_url.json" and the
// caller's values; changed in memory only, never written back.

#include <json/json.h>

#include <string>

class CPubRequest {
public:
    // Reads the template; loaded() tells whether it held a JSON object.
    explicit CPubRequest(const std::string &path);

    bool loaded() const { return m_loaded; }

    void setEmail(const std::string &value);
    void setPasswd(const std::string &value);
    void setPubMailId(const std::string &value);
    std::string email() const;
    std::string passwd() const;
    std::string pubMailId() const;
    // -1 when the template is not loaded; 0 when it lacks the member.
    int isExtList() const;
    void setIsExtList(int value);

    // The request body: "email", "passwd", "pubMailId" and "isExtList" in
    // styled form. Empty when the template is not loaded or "isExtList" is
    // not a number.
    std::string body() const;

private:
    void setText(const char *key, const std::string &value);
    std::string text(const char *key) const;

    Json::Value m_template;
    bool m_loaded = false;
};
