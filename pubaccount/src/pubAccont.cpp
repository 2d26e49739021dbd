/*
 * Runs one query from template to result: the template is loaded, the caller's values are put in,
 * the body is posted and the answer text becomes a pubPermitls. An unusable template, a failed
 * transfer or an empty answer ends the query early with a result that carries only an error text.
 * Exceptions are turned into such a result too.
 */
#include "sorrelby/pubAccont.h"
#include "base/ProgramFolder.h"

#include "sorrelby/CHttpCallback.h"
#include "sorrelby/CHttpWapper.h"
#include "CPubRequest.h"

#include <QDir>
#include <QString>

#include <exception>

namespace {

std::string templatePath()
{
    const std::string folder = ProgramFolder();
    // Without a program folder the name is relative and is looked up in the current directory.
    if (folder.empty())
        return "pub_url.json";
    const std::string config = folder + "/config";
    // Creates the folder, not the file; a missing template still ends in the error of query().
    QDir().mkpath(QString::fromStdString(config));
    return config + "/pub_url.json";
}

pubPermitls failed(const std::string &error)
{
    pubPermitls result;
    result.setError(error);
    return result;
}

pubPermitls query(const char *email, const char *passwd, const char *pubMailId, const char *url)
{
    CPubRequest request(templatePath());
    if (!request.loaded())
        return failed("无效的Json，请检查相关配置是否存在");
    // Building a std::string from a null pointer is undefined, so null arguments become empty
    // text.
    request.setEmail(email ? email : "");
    request.setPasswd(passwd ? passwd : "");
    request.setPubMailId(pubMailId ? pubMailId : "");

    // The transfer object bounds the answer and never lets a redirect carry
    // the password to another origin or from https to plain http.
    auto *callback = new CHttpCallback;
    // Owns the callback from here on; the raw pointer is valid until query() returns.
    CHttpWapper http(callback);
    const std::string body = request.body();
    if (http.post(body.c_str(), url) != 0)
        return failed(http.lastError());
    const std::string answer = callback->received();
    if (answer.empty())
        return failed("http下载数据失败");
    return pubPermitls(answer);
}

} // namespace

pubPermitls pubAccont(const char *email, const char *passwd, const char *pubMailId, const char *url)
{
    try {
        return query(email, passwd, pubMailId, url);
    } catch (const std::exception &e) {
        return failed(e.what());
    } catch (...) {
        return failed("http下载数据失败");
    }
}
