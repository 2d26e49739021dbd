#pragma once
// The compose widget inside a writer window: sender row, the To, Cc and Bcc
// recipient bars and the bar of the one-by-one mass sending, subject,
// attachment list and HTML body, with a Send button. It fills itself from a
// source mail by write type (quote header, subject prefix, recipients,
// attachments, signature), keeps drafts by hand and by timer, and hands the
// mail to the send facade (WriterSender).
//
// Its own mail id is the source mail's (write types 1 to 5) or a fresh draft
// id (type 0); saves and sends use the draft id chosen in draftIdForSave.
// While a source mail's text is still being fetched or loads into the
// editor (isBodyLoaded false), saving and sending are refused with a word to
// the user, so a stored draft is never overwritten by an empty body and no
// click waits for the load; the timer's save waits for the next period. A
// body the editor could not load (its renderer ended) is said at once, and
// this window then neither saves nor sends: what it holds is not the mail.
// Meanwhile a loading sign covers the body, and the keys typed into it wait
// and go above the signature once the body is there.

#include "basewidgets/QssWidget.h"
#include "services/ShownFilesHold.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class AddressBar;
class AttachmentEdit;
class CustomTextEdit;
class QLabel;
class QListWidgetItem;
class QMovie;
class QPushButton;
class QTimer;
class QWebViewEdit;
class WSelectContactDialog;

namespace WriteType {
enum : int { WriteNew = 0, WriteReply = 1, WriteReplyAll = 2, WriteForward = 3, WriteEditAgain = 4, WriteDraft = 5 };
}

class MailWriter : public QssWidget {
    Q_OBJECT
public:
    MailWriter(int mailId, int writeType, QWidget *parent = nullptr);
    ~MailWriter() override;

    int mailId() const { return m_mailId; }
    int writeType() const { return m_writeType; }
    QString subjectText() const;
    QWebViewEdit *bodyEditor() const { return m_bodyEdit; }
    // The sentence that tells a person what of the quoted mail (or, with
    // "text", of the whole text) was left out so that every mail program
    // reads the mail as the writer shows it (QWebViewEdit::leftOut's kinds);
    // empty for none.
    static QString leftOutSentence(const QStringList &kinds);
    // False while the source mail's text is on its way from the core or
    // loads into the editor.
    bool isBodyLoaded() const;
    // The sign over the body while it loads.
    QWidget *loadingSign() const;
    // How long the writer waits for that text before telling the user.
    static void setBodyWaitMs(int ms);
    // Asks whether a mail that may already have been delivered (its sending
    // was cut off after the transfer began) goes again; true to send.
    static bool confirmSendingAgain();

    // The signature block for the current sender ("" when signatures are off).
    QString signatureHtml();
    void insertSignature();
    // The keyboard to where a person starts typing (the writer has just opened).
    void placeTypingFocus();
    // The sender's domain ("@x.com") becomes every bar's suffix.
    void setAddressDomain(const QString &address);
    void loadMail(int writeType);

    // Recipients from outside: an address, or address-book contacts and groups.
    void addRecipientAddress(const QString &address);
    void addRecipientContacts(const QList<int> &ids);
    // A new mail started from a mail link: its addresses, its subject and
    // its text (plain text, put above the signature).
    void fillFromLink(const QStringList &to, const QStringList &cc, const QStringList &bcc, const QString &subject,
                      const QString &body);
    void addContactRecipient(int id);
    void addGroupRecipients(int groupId, AddressBar *bar);
    void applySelectedContacts(int field, const QList<QListWidgetItem *> &items);
    void syncMassRecipients();

    // Attachments, modified state, auto-save.
    bool exceedsAttachmentLimit(const QStringList &files);
    qint64 attachmentLimit() const { return m_attachmentLimit; }
    void setUnsavedChanges(bool modified);
    bool hasUnsavedChanges() const;
    void startAutoSave();
    void stopAutoSave();
    int autoSaveInterval() const;
    bool autoSaveActive() const;

    // The send road's checks.
    bool collectAddresses(AddressBar *bar, QList<QString> &out);
    bool prepareAttachments(int draftId, QString &names);
    bool checkSensitiveWords(int draftId, QString subject, QString names, QString &password);

    // The draft id a save or send uses now.
    int draftIdForSave();
    // Gives back what the core wrote out for this writer: removes the copies
    // of the source mail's attachments (a send carries copies of its own) and
    // lets go of the pictures of the text it loaded, which go unless another
    // text names them. The window calls it when it closes.
    void releaseWorkFiles();

signals:
    void sigClose();
    void sigSubjectChanged(QString subject);
    void sigSetBCCBtnState(bool checked);
    // A draft was kept under `draftId`; `note` tells when (for the title bar).
    void sigDraftSaved(int draftId, const QString &note);

public slots:
    void changeSignName();
    void slotAddresserBtnClicked();
    void slotActionTriggered();
    void slotHideOrShowAddresser();

    void slotBCCBtnClicked(bool shown);
    void slotMassToolbarBtnClicked(bool on);
    void slotCanSendEmail(bool hasText);
    void slotShowSelectContactDlg();

    void slotAddAttachment();
    void slotAddAttachmentList(QStringList &fileNames);
    void slotSendLetter();
    // Keeps the mail as a draft; 0 on success. By hand a failure is told,
    // by the timer it stays silent.
    int slotAddSaveMail();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initMembers();
    void initUi();
    void createParts();
    void layOutParts();
    void initTexts();
    void initConnections();
    void adjustFieldSizes();
    void chooseSender();
    void setSenderAccount(const QString &address, const QString &name, int accountId);
    void addNameAndAddress(const QString &name, const QString &address);
    void focusBarWithChip(AddressBar *bar);
    QStringList chipTexts(const AddressBar *bar, bool withEmpty) const;
    void finishTypedAddresses();
    QString quoteHtml(const QString &sender, const QDateTime &time, const QList<QString> &to,
                      const QList<QString> &cc, const QString &subject) const;
    void addReplyAllRecipients(const QString &sender, const QList<QString> &to, QList<QString> cc,
                               const QString &own);
    void loadBody(const QByteArray &body, const QString &charset);
    void waitForBody();
    void listenForBody();
    void onBodyReady(int mailId);
    void bodyTimedOut();
    void bodyShown();
    void showLoadingSign();
    static QString bodyFailedText();
    enum class HeldBack { Save, Send };
    // While the body loads, or when it could not: tells the user that `what`
    // was not done and answers true. False once the body is there.
    bool refuseWhileLoading(HeldBack what);
    int saveMail(bool byHand);
    void showLeftOut();
    static void bodyNotify(int code, void *data, void *context);

    QList<QString> m_recipientsCache;
    bool m_canSend;
    bool m_senderPressed;
    bool m_senderRowShown;
    bool m_massSingle;
    QPushButton *m_sendBtn;
    QPushButton *m_addresserBtn;
    QPushButton *m_addresseeBtn;
    QPushButton *m_carbonCopyBtn;
    QPushButton *m_blindCarbonCopyBtn;
    QPushButton *m_massSingleBtn;
    QLabel *m_addresserLabel;
    QLabel *m_addresserTextLabel;
    QLabel *m_massSingleLabel;
    QLabel *m_subjectLabel;
    QLabel *m_enclosureLabel;
    QLabel *m_leftOutNote = nullptr;  // what of the quoted mail was left out, and why
    AddressBar *m_addresseeEdit;
    AddressBar *m_carbonCopyEdit;
    CustomTextEdit *m_subjectEdit;
    AttachmentEdit *m_enclosureEdit;
    AddressBar *m_blindCarbonCopyEdit;
    AddressBar *m_massSingleEdit;
    QWebViewEdit *m_bodyEdit;
    int m_mailId;
    int m_writeType;
    QString m_quoteHtml;
    bool m_draftSaved;
    int m_savedDraftId;
    int m_freshDraftId = 0;
    QStringList m_copiedAttachments; // written out for this writer by the core
    ShownFilesHold m_shownFiles;     // the pictures of the text it loaded
    ShownFilesHold m_pastedFiles;    // the pictures pasted into it
    QByteArray m_pastedNames;        // their file URLs, as pictures of a text
    QTimer *m_autoSaveTimer;
    QString m_signatureHtml;
    bool m_toEmpty;
    bool m_ccEmpty;
    bool m_bccEmpty;
    bool m_massEmpty;
    qint64 m_attachmentLimit;
    QPointer<WSelectContactDialog> m_contactPicker;
    QList<int> m_expandedGroups;

    // The source mail's text goes into the editor (a reply or forward that
    // quotes it, a draft, a mail edited again); how far it has come is the
    // editor's load stage.
    bool m_takesMailText = false;
    bool m_bodyNotifyRegistered = false;
    QTimer *m_bodyWaitTimer = nullptr;
    QMovie *m_loadingMovie = nullptr;
};
