/*
 * Turns the service's answer into a table of named rights, and reads success, password and rights
 * text from it on demand. The raw answer is what is stored: isOK(), pub_password_() and toString()
 * each parse it again, so no parsed tree has to be kept in step. Construction fills the table with
 * defaults first and overwrites them only when the answer's code is "S_OK". The error text is
 * independent of the answer and changes only through setError().
 */
#include "sorrelby/pubPermitls.h"

#include "CPubAnswer.h"
#include "web/JsonText.h"

namespace {

// The service's own spellings, "MAIL_CONFIG_ANTIVIRU", "MAIL_INBOX_SEN" and
// "MAIL_MANAGER_DElETED" included.
const char *const kRightNames[] = {
    "CENTER", "CENTER_ALIASES", "CENTER_BIND", "CENTER_EQUIPMENT", "CENTER_LANG",
    "CENTER_PREVIEW", "CENTER_PWD", "CENTER_PWDBACK", "CENTER_SKIN", "MAIL", "MAIL_CONFIG",
    "MAIL_CONFIG_ANTIVIRU", "MAIL_CONFIG_AUTOFORWARD", "MAIL_CONFIG_AUTOREPLY",
    "MAIL_CONFIG_COMMON", "MAIL_CONFIG_FOLDER", "MAIL_CONFIG_FONTSIZE", "MAIL_CONFIG_INDEX",
    "MAIL_CONFIG_LOCK", "MAIL_CONFIG_LOGIN", "MAIL_CONFIG_MAILSIGN", "MAIL_CONFIG_NAME",
    "MAIL_CONFIG_NOTIFY", "MAIL_INBOX", "MAIL_INBOX_AUTOREFRESH", "MAIL_INBOX_BILL",
    "MAIL_INBOX_CONTACTS", "MAIL_INBOX_CONTACTSIMPORT", "MAIL_INBOX_DELETE", "MAIL_INBOX_DESTROY",
    "MAIL_INBOX_ENCRYPTION", "MAIL_INBOX_FORWARD", "MAIL_INBOX_ISABILL", "MAIL_INBOX_MAILGROUP",
    "MAIL_INBOX_MATCHSENDEEDEPT", "MAIL_INBOX_MULTIACCOUNTS", "MAIL_INBOX_POSITION",
    "MAIL_INBOX_READ", "MAIL_INBOX_SECURITY", "MAIL_INBOX_SEN", "MAIL_INBOX_WRITE", "MAIL_MANAGER",
    "MAIL_MANAGER_AUDIT", "MAIL_MANAGER_BACK", "MAIL_MANAGER_DElETED", "MAIL_MANAGER_FILTER",
    "MAIL_MANAGER_FTR", "MAIL_MANAGER_LABELMAIL", "MAIL_MANAGER_MAILPOP", "MAIL_MANAGER_MONITOR",
    "MAIL_MANAGER_RIGHT", "MAIL_MANAGER_SESSIONMODE", "MAIL_PUBLIC", "MAIL_TRIGGERCODE", "MAIL_VAS",
    "MAIL_VAS_NimboLOGIN", "MAIL_VAS_ATT", "MAIL_VAS_AUTHLOGIN", "MAIL_VAS_BUSINESSLOGIN",
    "MAIL_VAS_HUB", "MAIL_VAS_LOG", "MAIL_VAS_MEETING", "MAIL_VAS_MMS", "MAIL_VAS_MOVE",
    "MAIL_VAS_NOTICE", "MAIL_VAS_PUBLICLOGIN", "MAIL_VAS_SMS", "MAIL_WELCOME",
};

} // namespace

// With no answer stored, isOK() is false and pub_right() is -1, which is what makes this the form
// for failed queries.
pubPermitls::pubPermitls()
{
    init();
}

pubPermitls::pubPermitls(const std::string &answer)
    : m_answer(answer)
{
    init();
    Analytical(answer);
}

void pubPermitls::init()
{
    m_rights.clear();
    for (const char *name : kRightNames)
        m_rights[name] = false;
    // The only two rights that are on without a successful answer.
    m_rights["MAIL_CONFIG_LOGIN"] = true;
    m_rights["MAIL_INBOX"] = true;
}

void pubPermitls::Analytical(const std::string &answer)
{
    const CPubAnswer parsed(answer);
    // A refused or unparsable answer leaves the defaults of init() in place.
    if (!parsed.ok())
        return;
    const Json::Value &powers = parsed.powerMap();
    // Walks the known names, so a name found only in powerMap is ignored, and the two rights that
    // init() turned on are overwritten as well. With a powerMap of {"MAIL": true}, MAIL_INBOX
    // becomes whatever ReadBool makes of a missing member.
    for (auto &right : m_rights)
        right.second = webclient::ReadBool(webclient::Member(powers, right.first.c_str()));
}

bool pubPermitls::isOK() const
{
    return !m_answer.empty() && CPubAnswer(m_answer).ok();
}

int pubPermitls::pub_right() const
{
    return isOK() ? 1 : -1;
}

std::string pubPermitls::pub_password_() const
{
    if (m_answer.empty())
        return std::string();
    return CPubAnswer(m_answer).password();
}

std::string pubPermitls::toString() const
{
    if (m_answer.empty())
        return std::string();
    const CPubAnswer parsed(m_answer);
    if (!parsed.parsed())
        return std::string();
    std::string text = webclient::StyledText(parsed.root());
    const size_t at = text.find("powerMap");
    if (at != std::string::npos) {
        text.erase(0, at);
        // Relies on powerMap holding no nested object: the first '}' after its name is taken as
        // its end.
        const size_t brace = text.find('}');
        if (brace != std::string::npos)
            text = text.substr(0, brace + 1) + "\r\n}";
    }
    return "{\r\n" + text;
}

void pubPermitls::setError(const std::string &error)
{
    m_error = error;
}

std::string pubPermitls::GetLastError() const
{
    return m_error;
}
