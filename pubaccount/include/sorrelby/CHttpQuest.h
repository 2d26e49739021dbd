#pragma once
// A ready-made pair of transfer object and collecting callback for outside
// users of the library: requests on one object accumulate their answers.

#include <memory>
#include <string>

class CHttpCallback;
class CHttpWapper;

class CHttpQuest {
public:
    CHttpQuest();
    ~CHttpQuest();
    CHttpQuest(const CHttpQuest &) = delete;
    CHttpQuest &operator=(const CHttpQuest &) = delete;

    // POST `body` to `url`; 0 on a completed transfer, 1 on failure.
    int request(const char *url, const char *body);
    int post_request(const char *url, const char *body);
    // GET `url`.
    int get_request(const char *url);

    std::string GetLastErr() const;
    // All answer bodies received so far and their total length.
    std::string read_buf() const;
    int write_len_() const;
    // All upload data handed over so far and its length.
    std::string write_buf() const;
    int read_len() const;

private:
    CHttpCallback *m_callback;  // owned by m_http
    std::unique_ptr<CHttpWapper> m_http;
};
