#pragma once
// The send facade of the GUI: a mail being written is an ordinary mail of the
// store (a draft, named by its mail id), and every setter writes straight
// into the store. send() builds the message on the caller's thread, keeps it
// as the draft's content in the account's drafts folder and queues the mail
// to the send engine, whose worker thread sends it over SMTP or SMTPS; the
// outcome arrives through the mail's work item and its send status (1 queued
// or saved, 2 failed, 3 sent, 4 cancelled). A failed or cancelled send leaves
// the mail in the drafts folder.
//
// Also builds every message text the client sends or keeps
// (MakeMailPackage), records the IMAP commands that put a draft or a sent
// mail on the server, and stops sends. Results: 0 success, -1 failure, or the
// store's result where a setter passes it on.
//
// Threads: the setters, send and the re-sends run on the GUI thread; the
// engine's worker calls MakeMailPackage, GernerateImapPCFlag and
// SaveMailToImap. shutdown() stops the worker and joins it (the core's
// shutdown calls it). Virtual where tests stand in a sender of their own.

#include "kelvane/KelvaneGlobal.h"
#include "kelvane/MailAccount.h"
#include "kelvane/SendMailInfo.h"
#include "kelvane/StoreTypes.h"

#include <QList>
#include <QString>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CSendMail;

class KELVANE_EXPORT IMailSender {
public:
    // (code, data, text): saveDraft calls it with 32, a pointer to its
    // result and "save draft success." or "save draft failed.".
    using NotifyFunc = void (*)(int code, void *data, void *text);

    static IMailSender *instance();

    // ---- Draft setters (the store's results) --------------------------
    int New();
    // Removes the record `id` that New gave while nothing was put in it (a
    // new mail's writer closed without using it); 0 removed, -1 kept.
    int dropUnused(int id);
    int setGroupSingleSend(int id, bool on);
    int setEncryptedSend(int id, bool on);
    int setEncryptedPwd(int id, const QString &password);
    int setSender(int id, const QString &sender);
    int setSubject(int id, const QString &subject);
    int setCurrentTime(int id);
    int setRecipients(int id, const QList<QString> &to);
    int setCCRecipients(int id, const QList<QString> &cc);
    int setBccRecipients(int id, const QList<QString> &bcc);
    int addAttachment(int id, const QString &path);
    int deleteAllAttachment(int id);
    int deleteAttachment(int id, const QString &name);
    int renameAttachment(int id, const QString &oldName, const QString &newName);
    // The HTML the next send of the draft sends; kept with the draft once the
    // send has built its message (a send refused keeps the draft as it was). 0.
    int setHtmlText(int id, const QString &html);
    // Does nothing; -1.
    int setPlainText(int id, const QString &text);
    // The draft `id` answers the stored mail `originalId`: its message carries
    // In-Reply-To and References of that mail (read from its stored message
    // now), saved with the draft. 0, or -1 when the mail has no Message-ID.
    int setInReplyTo(int id, int originalId);
    bool SetTextBuffer(unsigned id, const std::string &html);
    bool SetSize(unsigned id, unsigned size);
    // Stores the callback; the context is not used.
    void addNotify(NotifyFunc callback, void *context);
    // The attachment names, each followed by "|", into the mail's attachment
    // name field; nothing without attachments. 0.
    int addAttachNameList(int id);
    // The HTML body of a stored message; 1.
    int getHtmlText(std::string mime, std::string &html);

    // ---- Drafts and sending (account id first) -------------------------
    // Keeps the draft (its HTML given) in the account's drafts folder and,
    // unless it is a group single send, queues its server copy.
    int saveDraft(int account, int id, std::string &html);
    // Queues the draft for sending: 0 queued, -1 not (no such account, the
    // worker cannot start, or its message cannot be built). `unused` is not
    // used. What it carries from the MIME work folder (pictures its HTML
    // names, attachment copies written out for the writer) is copied into a
    // folder of the send's own that goes when the send ends: nothing is taken
    // from there. A picture whose file is gone is written again from the
    // draft's stored message where it holds one of that name; else, as for
    // an attachment that cannot be read, nothing is sent or stored, and
    // `refusal` (when given) gets a sentence for the person naming the file.
    // The pictures of showings that nothing names any more go
    // (MailWorkFiles::sweep).
    int send(int account, int id, const QString &password, int unused, QString *refusal = nullptr);
    // Sends a stored mail again (its stored password when encrypted), as send.
    int continueSend(int account, int id, bool encrypted, QString *refusal = nullptr);
    // The same from the stored message, without writing a draft; 0 and
    // nothing queued when the mail has no content.
    int continueSend_u(int account, int id, bool encrypted);
    // Into the drafts folder with the message as its content; 1.
    int SaveAsDraftMail(int account, int id, std::string &message);

    // A work number of a send item (not a mail id). 0, or the send running
    // now, stops that send: its transfer is aborted, its packing cancelled;
    // any other number marks that waiting item cancelled, and the worker
    // skips it. Always true.
    virtual bool stopCurrentSend(int workId);
    // Stops the send worker and waits for it: the running transfer is
    // aborted, records still queued stay unsent drafts. Safe to call more
    // than once; a later send starts the worker again.
    void shutdown();

    // ---- Building blocks ------------------------------------------------
    void makeSendMailInfo(int id, Send_MailInfo_Tag &record);
    bool GetAccountInfo(int account, MailAccount &out);
    void SetSendMailInfoByAccountInfo(Send_MailInfo_Tag &record, const MailAccount &account);
    bool SendMail(const MailAccount &account, const Send_MailInfo_Tag &record);
    // What kept a message from being built: an attachment that cannot be
    // read, or the local files its HTML shows as pictures that cannot be read.
    struct MissingFiles {
        std::string attachment;
        std::list<std::string> pictures;
    };
    // The message text of the record. forWire: the form sent over SMTP (no
    // "X-ExtendFlag", no Bcc header); otherwise the form kept as a draft or
    // server copy. False when no composer can be made, an attachment cannot
    // be read or, for the wire or where `missing` is given, a picture the
    // HTML shows from a local file cannot be read (what, into `missing`);
    // then the outputs are left as they were. A kept form built without
    // `missing` keeps such a picture as its link.
    bool MakeMailPackage(int id, const Send_MailInfo_Tag &record, std::string &message, std::string &pcFlag,
                         bool forWire, MissingFiles *missing = nullptr);
    // The mail's PC flag, made and kept the first time.
    std::string GernerateImapPCFlag(int id, int account);
    // Queues the IMAP command of the type for the mail of an IMAP account
    // (1 keep as a draft on the server, 2 put into the server's sent folder).
    void SaveMailToImap(int id, unsigned account, std::string message, std::string pcFlag,
                        IMAP_MAIL_EXECUTE_TYPE type);
    std::string GernerateImapServerPath(const std::string &localPath, const std::string &accountName);

protected:
    IMailSender();
    virtual ~IMailSender();
    IMailSender(const IMailSender &) = delete;
    IMailSender &operator=(const IMailSender &) = delete;

    // The engine, made on first use.
    CSendMail *engine();

    static IMailSender *m_pInstance;

private:
    std::once_flag m_engineOnce;
    std::unique_ptr<CSendMail> m_pEngine;
    NotifyFunc m_pNotify = nullptr;
    // Drafts that answer a mail, until their message is built: id -> the
    // In-Reply-To and References they carry. GUI thread and send worker.
    std::mutex m_repliesMutex;
    std::map<int, std::pair<std::string, std::string>> m_replies;
    // The HTML setHtmlText gave each draft for its send, until the send takes it.
    std::mutex m_composedMutex;
    std::map<int, std::string> m_composed;
    // Takes the draft's HTML set for its send (into `html` when given); false when none was set.
    bool takeComposedHtml(int id, std::string *html = nullptr);
    // The record of the draft with `html` as its HTML, or, without one, the HTML of its content.
    void fillSendMailInfo(int id, Send_MailInfo_Tag &record, const std::string *html);
};
