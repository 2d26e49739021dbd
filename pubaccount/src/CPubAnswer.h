#pragma once
// Reads one answer of the public-account service; built per query and
// thrown away afterwards.

#include <json/json.h>

#include <string>

class CPubAnswer {
public:
    explicit CPubAnswer(const std::string &answer);

    bool parsed() const { return m_parsed; }
    // True when the answer parsed and its "code" is "S_OK".
    bool ok() const;
    // "var"."defExtPwd" of a successful answer; else empty, and the error text
    // becomes "errorCode:summary" of the refusal.
    std::string password();
    // "var"."powerMap", null when absent.
    const Json::Value &powerMap() const;
    const Json::Value &root() const { return m_root; }

    std::string error() const { return m_error; }

private:
    Json::Value m_root;
    bool m_parsed = false;
    std::string m_error;
};
