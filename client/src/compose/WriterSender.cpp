// The writer's way to the send facade.
#include "compose/WriterSender.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailSender.h"

namespace {
// Gives the writer one replaceable object through which its calls reach the mail core. Callers go
// through instance(), which returns the installed object or else a built-in one that hands each
// call on and returns the core's answer unchanged. No mail data is kept here, so the id from New
// has to accompany the later calls.
WriterSender *installed = nullptr;
IMailSender *core()
{
    return IMailSender::instance();
}
} // namespace

WriterSender::~WriterSender() = default;

// The built-in object is made at the first call. The choice is made anew each time, so a caller
// that keeps the pointer will not notice a later install.
WriterSender *WriterSender::instance()
{
    static WriterSender own;
    return installed ? installed : &own;
}

// The object must outlive its installation: install null or another one before destroying it, or
// instance() returns a dangling pointer.
void WriterSender::install(WriterSender *sender)
{
    installed = sender;
}

int WriterSender::New() { return core()->New(); }
int WriterSender::dropUnused(int id) { return core()->dropUnused(id); }
int WriterSender::setSender(int id, const QString &sender) { return core()->setSender(id, sender); }
int WriterSender::setSubject(int id, const QString &subject) { return core()->setSubject(id, subject); }
int WriterSender::setRecipients(int id, const QList<QString> &to) { return core()->setRecipients(id, to); }
int WriterSender::setCCRecipients(int id, const QList<QString> &cc) { return core()->setCCRecipients(id, cc); }
int WriterSender::setBccRecipients(int id, const QList<QString> &bcc) { return core()->setBccRecipients(id, bcc); }
int WriterSender::setGroupSingleSend(int id, bool on) { return core()->setGroupSingleSend(id, on); }
int WriterSender::setEncryptedSend(int id, bool on) { return core()->setEncryptedSend(id, on); }
int WriterSender::deleteAllAttachment(int id) { return core()->deleteAllAttachment(id); }
int WriterSender::addAttachment(int id, const QString &path) { return core()->addAttachment(id, path); }
int WriterSender::deleteAttachment(int id, const QString &path) { return core()->deleteAttachment(id, path); }
int WriterSender::setCurrentTime(int id) { return core()->setCurrentTime(id); }
int WriterSender::addAttachNameList(int id) { return core()->addAttachNameList(id); }
int WriterSender::setHtmlText(int id, const QString &html) { return core()->setHtmlText(id, html); }
int WriterSender::setInReplyTo(int id, int originalId) { return core()->setInReplyTo(id, originalId); }
int WriterSender::saveDraft(int account, int id, std::string &html) { return core()->saveDraft(account, id, html); }
int WriterSender::send(int account, int id, const QString &password, QString *refusal)
{
    return core()->send(account, id, password, 0, refusal);
}
bool WriterSender::mayHaveBeenSent(int id) { return IMail::instance()->mayHaveBeenSent(id); }
