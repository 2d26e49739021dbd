/*
 * Parses the answer once on construction; the accessors then read members out of the parsed tree,
 * and password() turns a refusal into error text.
 */
#include "CPubAnswer.h"

#include "web/JsonText.h"

using webclient::Member;
using webclient::ReadText;

CPubAnswer::CPubAnswer(const std::string &answer)
{
    // An empty answer is not parsed and gets the same error as broken JSON.
    m_parsed = !answer.empty() && webclient::ParseJson(answer, m_root);
    if (!m_parsed)
        m_error = "无效的http返回值";
}

bool CPubAnswer::ok() const
{
    const Json::Value &code = Member(m_root, "code");
    return m_parsed && code.isString() && code.asString() == "S_OK";
}

std::string CPubAnswer::password()
{
    if (!m_parsed)
        return std::string();
    if (!ok()) {
        // An errorCode "E1" with the summary "denied" gives "E1:denied".
        m_error = ReadText(Member(m_root, "errorCode")) + ":" + ReadText(Member(m_root, "summary"));
        return std::string();
    }
    return ReadText(Member(Member(m_root, "var"), "defExtPwd"));
}

const Json::Value &CPubAnswer::powerMap() const
{
    return Member(Member(m_root, "var"), "powerMap");
}
