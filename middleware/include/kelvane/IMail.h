#pragma once
// One mail at a time, by its store id, for the GUI: header fields and flags,
// the rendered body from the cache of recent bodies (a miss starts the
// mail's body thread and answers at once), attachments written to files of
// the MIME library's work folder, .eml files opened and exported, read and
// star marks and deletion. Almost everything forwards to the store.
//
// Called on the GUI thread (isEncryptedSend also on the removable-disk
// export's worker). Absent mails are no error: the accessors answer empty
// values (0, "", false, a null time, nothing appended).

#include "kelvane/KelvaneGlobal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CCMIStorage;
class CReadMailThreadMgr;

// What the mail list shows of one mail, as the single-field accessors of
// IMail give it. An absent mail has id 0 and empty values.
struct MailListFields {
    int id = 0;
    int folder = 0;
    QString subject;
    QString sender;
    QList<QString> recipients;  // as Recipients
    QDateTime time;
    int size = 0;
    bool read = false;
    bool star = false;
    bool encryptedSend = false;
    bool mayHaveBeenSent = false; // as mayHaveBeenSent; read with the texts
    int attachments = 0;        // as AttachmentNumber
};

// One attachment of a folder's mail, as the attachment manager lists it.
struct FolderAttachment {
    int mailId = 0;
    int index = 0;      // its place among the mail's attachments (GetAttachment)
    QString name;       // as Attachment gives it
    qint64 size = 0;
    QString subject;
    QString sender;
    QDateTime time;
};

// What the reader shows of one mail's header, as the single-field accessors
// of IMail give it, read from the mail's stored row at once. An absent mail
// has id 0 and empty values.
struct MailHeaderFields {
    int id = 0;
    QString subject;
    QString sender;
    QList<QString> to;          // as Recipients
    QList<QString> cc;          // as CCRecipients
    QList<QString> bcc;         // as BccRecipients
    QDateTime time;
    bool star = false;
    int folderType = 0;         // as getMailFolderType
    bool groupSingleSend = false;
    QString groupSingleSent;    // as GroupSingleSentList; read for a group-single-send mail only
};

class KELVANE_EXPORT IMail {
public:
    // Made on the first call; never freed.
    static IMail *instance();
    // The core's end: stops the body threads that Text started and waits for
    // them; later calls of Text start none. Nothing when no facade was made.
    static void stopBodyThreads();

    // True when id > 0.
    bool IsMailID(int id);
    // The type of the mail's folder is drafts (4), spam (7).
    bool isDraft(int id);
    bool isSpam(int id);
    // 0 when the mail or its folder is absent.
    int getMailFolderType(int id);
    int Folder(int id);
    QString Subject(int id);
    QString Sender(int id);
    QDateTime Time(int id);
    int Size(int id);
    // Appends the non-empty ";"-separated pieces of the recipient text.
    void Recipients(int id, QList<QString> &out);
    // Appends every piece, empty ones included; likewise Cc and Bcc.
    void RecipientsName(int id, QList<QString> &out);
    void CCRecipients(int id, QList<QString> &out);
    void BccRecipients(int id, QList<QString> &out);
    // The addresses already sent one by one (";"-separated).
    void GroupSingleSentList(int id, QString &out);
    bool isGroupSingleSend(int id);
    bool isEncryptedSend(int id);
    // Its sending was cut off by the end of the program after the transfer
    // had started: it may have been delivered (send status kSendSending).
    bool mayHaveBeenSent(int id);
    bool isStar(int id);
    bool isReaded(int id);
    // Through the read/star marker, which also queues the IMAP flag and
    // tells the GUI.
    void SetStar(int id, bool star);
    void SetReaded(int id, bool read);
    // To the deleted folder, or for good, through the mail list. Delete is
    // false when the mail stayed where it was; CompleteDelete always true.
    bool Delete(int id);
    bool CompleteDelete(int id);

    // The body: 0 with the cached html and its charset, or 1 (both left as
    // they were) after starting the mail's body thread, which posts (1,12)
    // when it is done; the reader then asks again. Never waits.
    int Text(int id, QByteArray &html, QString &charset);
    int htmlText(int id, QByteArray &html, QString &charset) { return Text(id, html, charset); }
    // The stored message text; "" when there is none.
    QString message(int id);
    // The pictures a showing wrote for a body stay while a text names them:
    // a window that shows or edits `html` holds them until it gives the
    // token (above 0) back. The release's sweep removes the pictures that
    // nothing names any more.
    int holdShownFiles(const QByteArray &html);
    void releaseShownFiles(int token, bool sweep);
    // The folder of this run where a writer keeps the pictures pasted into
    // it (made when missing; "" when none can be). They are held and swept
    // as the showings' pictures are, and go with the run.
    QString pastedPictureFolder();

    int AttachmentNumber(int id);

    // The header of one mail in one read of its row (the folder's type and,
    // for a group-single-send mail, the addresses already sent come beside).
    MailHeaderFields headerFields(int id);

    // The list's fields of several mails read in one store query: one entry
    // per id, in the order given (absent mails with id 0). For views that
    // show many mails at once. Without `texts` the subject, sender,
    // recipients and time stay empty (summing up a large selection).
    std::vector<MailListFields> listFields(const std::vector<int> &ids, bool texts = true);
    // Names and sizes (when `sizes` is given) of the stored attachment rows.
    void Attachment(int id, QList<QString> &names, QList<qint64> *sizes);
    // The attachments of every mail of the folder (not its subfolders),
    // newest mail first, each mail's in their order. Reads the rows of the
    // mails that have attachments only.
    std::vector<FolderAttachment> folderAttachments(int folderId);
    // Writes attachment `index` into the MIME work folder: its path, or "".
    QString GetAttachment(int id, int index);
    // The files to attach when forwarding: a composed mail's local files
    // that still exist; otherwise every attachment written by the parser.
    // `copies`, when given, gets the paths of those written out for this
    // call: the caller removes them when it is done with them.
    void GetAttachment(int id, QList<QString> &paths, QList<QString> *copies = nullptr);
    // Writes every attachment part of the stored message into the work
    // folder and appends the paths written; the outcome of the last part.
    bool GetAttachListFromMime(int id, std::vector<std::string> &paths);

    // Stores an .eml file as a hidden temporary mail: its id, -1 when the
    // file cannot be read or holds no mail.
    int openEmlFile(const QString path);
    bool isTempMail(int id);
    // Writes the stored message into `dir` as "<subject>.eml" (replaced
    // whole, never half-written): 1, or -1 on any failure.
    int Export(int id, const QString dir);

    // Each of \ / : * ? " < > | becomes "_".
    static void ReplaceIllegalChar(std::string &name);

protected:
    // The body threads are the transport's; tests give a recording one.
    explicit IMail(std::unique_ptr<CReadMailThreadMgr> readMgr);
    virtual ~IMail();
    IMail(const IMail &) = delete;
    IMail &operator=(const IMail &) = delete;

    static IMail *m_pInstance;

private:
    CCMIStorage *store() const;

    std::unique_ptr<CReadMailThreadMgr> m_readMgr;
};
