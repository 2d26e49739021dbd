/*
 * Pairs one callback with one transfer object and offers requests and the collected bytes through
 * them. Answers pile up over the life of the object.
 */
#include "sorrelby/CHttpQuest.h"

#include "sorrelby/CHttpCallback.h"
#include "sorrelby/CHttpWapper.h"

// The transfer object owns the callback; the pointer kept here is only for reading it.
CHttpQuest::CHttpQuest()
    : m_callback(new CHttpCallback)
    , m_http(std::make_unique<CHttpWapper>(m_callback))
{
}

CHttpQuest::~CHttpQuest() = default;

int CHttpQuest::request(const char *url, const char *body)
{
    return m_http->post(body, url);
}

int CHttpQuest::post_request(const char *url, const char *body)
{
    return m_http->post(body, url);
}

int CHttpQuest::get_request(const char *url)
{
    // A null body is what selects GET; an empty string would still be a POST.
    return m_http->post(nullptr, url);
}

std::string CHttpQuest::GetLastErr() const
{
    return m_http->lastError();
}

std::string CHttpQuest::read_buf() const
{
    return m_callback->received();
}

int CHttpQuest::write_len_() const
{
    return m_callback->receivedLength();
}

std::string CHttpQuest::write_buf() const
{
    return m_callback->sent();
}

int CHttpQuest::read_len() const
{
    return m_callback->sentLength();
}
