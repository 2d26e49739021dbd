/*
 * Loads a JSON template from a file, lets the caller overwrite its members in memory and builds a
 * fresh request object from it. Without a loaded template the setters do nothing and the readers
 * return empty text or -1.
 */
#include "CPubRequest.h"

#include "web/JsonText.h"

#include <iostream>

CPubRequest::CPubRequest(const std::string &path)
{
    std::string text;
    Json::Value value;
    // An unreadable, empty or malformed file and a top-level array or number all end alike: the
    // template stays null and m_loaded stays false.
    if (!webclient::ReadSmallFile(path, text) || text.empty() || !webclient::ParseJson(text, value) ||
        !value.isObject())
        return;
    // Swapped in only after the object check, because jsoncpp rejects access by key on a value
    // such as an array.
    m_template.swap(value);
    m_loaded = true;
}

void CPubRequest::setText(const char *key, const std::string &value)
{
    if (m_loaded)
        m_template[key] = value;
}

std::string CPubRequest::text(const char *key) const
{
    return m_loaded ? webclient::ReadText(webclient::Member(m_template, key)) : std::string();
}

void CPubRequest::setEmail(const std::string &value) { setText("email", value); }
void CPubRequest::setPasswd(const std::string &value) { setText("passwd", value); }
void CPubRequest::setPubMailId(const std::string &value) { setText("pubMailId", value); }
std::string CPubRequest::email() const { return text("email"); }
std::string CPubRequest::passwd() const { return text("passwd"); }
std::string CPubRequest::pubMailId() const { return text("pubMailId"); }

int CPubRequest::isExtList() const
{
    if (!m_loaded)
        return -1;
    return webclient::ReadIntOr(webclient::Member(m_template, "isExtList"), 0);
}

void CPubRequest::setIsExtList(int value)
{
    if (m_loaded)
        m_template["isExtList"] = value;
}

std::string CPubRequest::body() const
{
    if (!m_loaded)
        return std::string();
    const Json::Value &ext = webclient::Member(m_template, "isExtList");
    // A template without isExtList, or with null there, sends 0.
    int extValue = 0;
    if (!ext.isNull() && !webclient::ReadInt(ext, extValue)) {
        // The service would refuse a request without a number here; sending
        // no body makes that refusal visible instead of guessing a value.
        std::cout << "pub_url.json: \"isExtList\" is not a number" << std::endl;
        return std::string();
    }
    // Only these four members go out; anything else in the template is left behind.
    Json::Value request(Json::objectValue);
    request["email"] = email();
    request["passwd"] = passwd();
    request["pubMailId"] = pubMailId();
    request["isExtList"] = extValue;
    return webclient::StyledText(request);
}
