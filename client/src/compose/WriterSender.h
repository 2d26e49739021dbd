#pragma once
// What the writer asks of the send facade to keep and send a mail: the draft
// setters, saveDraft and send. One object answers for the whole program; its
// default passes every call to IMailSender::instance(), and tests install a
// recording one of their own. GUI thread only.

#include <QList>
#include <QString>

#include <string>

class WriterSender {
public:
    virtual ~WriterSender();

    // The installed sender, the core's own when none was installed.
    static WriterSender *instance();
    // Installs `sender` (not owned); null returns to the core's own.
    static void install(WriterSender *sender);

    virtual int New();
    // Removes the record New gave while nothing was put in it; 0 removed.
    virtual int dropUnused(int id);
    virtual int setSender(int id, const QString &sender);
    virtual int setSubject(int id, const QString &subject);
    virtual int setRecipients(int id, const QList<QString> &to);
    virtual int setCCRecipients(int id, const QList<QString> &cc);
    virtual int setBccRecipients(int id, const QList<QString> &bcc);
    virtual int setGroupSingleSend(int id, bool on);
    virtual int setEncryptedSend(int id, bool on);
    virtual int deleteAllAttachment(int id);
    virtual int addAttachment(int id, const QString &path);
    virtual int deleteAttachment(int id, const QString &path);
    virtual int setCurrentTime(int id);
    virtual int addAttachNameList(int id);
    virtual int setHtmlText(int id, const QString &html);
    // The mail `id` answers the stored mail `originalId` (In-Reply-To, References).
    virtual int setInReplyTo(int id, int originalId);
    // 0 kept; anything else: nothing was kept.
    virtual int saveDraft(int account, int id, std::string &html);
    // 0 queued; anything else: nothing will be sent, and `refusal` may hold
    // the sentence that tells the person why (IMailSender::send).
    virtual int send(int account, int id, const QString &password, QString *refusal = nullptr);
    // The mail's earlier sending was cut off after its transfer began: it may
    // have been delivered (IMail::mayHaveBeenSent).
    virtual bool mayHaveBeenSent(int id);
};
