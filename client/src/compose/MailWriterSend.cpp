// The writer's attachments and their limit, the modified state, drafts kept
// by hand and by timer, the send road and the sensitive-word check.
#include "compose/MailWriter.h"

#include "compose/AddressBar.h"
#include "compose/AddressBarDelegate.h"
#include "compose/AttachmentEdit.h"
#include "compose/ConfirmEncrptyDialog.h"
#include "compose/CustomTextEdit.h"
#include "compose/InputEncrptyPwdDlg.h"
#include "compose/WriterSender.h"

#include "kelvane/CConfigMgr.h"

#include "base/CTrans.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"
#include "mailcheck/SensitiveWord.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidgetItem>
#include <QSet>
#include <QTime>
#include <QTimer>

namespace {

// 64 bits wide so that limits are multiplied in 64 bits: 2048 MiB is 2147483648 bytes, one more
// than a 32-bit int holds.
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kDefaultLimitMiB = 50;
constexpr int kDefaultSaveMinutes = 5;
constexpr int kMinute = 60000;

// A reply says which mail it answers (In-Reply-To, References), so that
// every mail client threads it under that mail.
void tellWhatItAnswers(WriterSender *sender, int id, int writeType, int answered)
{
    // A mail of another type, or one without a positive id to answer, gets no reply reference.
    if ((writeType == WriteType::WriteReply || writeType == WriteType::WriteReplyAll) && answered > 0)
        sender->setInReplyTo(id, answered);
}

} // namespace

// ---- attachments -------------------------------------------------------------

void MailWriter::slotAddAttachment()
{
    // Held in a variable because slotAddAttachmentList takes a non-const reference, which cannot
    // bind to a temporary.
    QStringList files = ChooseOpenFileNames(nullptr, QString(), QString(), QString());
    slotAddAttachmentList(files);
}

// Reads the limit afresh at each call and leaves it in m_attachmentLimit, which the caller's
// message shows. An unusable setting is replaced by the default in the configuration too. The sum
// starts with the attachments already in the list: with 48 MiB there and a limit of 50, a file of
// 2 MiB still fits, since only a larger total is refused, and one of 3 MiB does not.
bool MailWriter::exceedsAttachmentLimit(const QStringList &files)
{
    // Item 27 in MiB; a value that is not a positive number counts as unset.
    bool ok = false;
    const qint64 mib = CConfigMgr::instance()->get(CConfigMgr::SET_ATTACHMENT_LIMIT).trimmed().toLongLong(&ok);
    if (!ok || mib <= 0) {
        m_attachmentLimit = kDefaultLimitMiB * kMiB;
        CConfigMgr::instance()->set(CConfigMgr::SET_ATTACHMENT_LIMIT, QString::number(kDefaultLimitMiB));
    } else {
        m_attachmentLimit = mib * kMiB;
    }
    qint64 total = 0;
    for (int row = 0; row < m_enclosureEdit->count(); ++row)
        total += m_enclosureEdit->item(row)->data(AttachmentRole::Size).toLongLong();
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (info.isFile())
            total += info.size();
        if (total > m_attachmentLimit)
            return true;
    }
    return false;
}

// Sorts the paths into files to attach, a folder, files attached already and missing ones, then
// checks the limit, adds the files and reports the rest. The limit applies to the batch as a
// whole: if it is exceeded, none of its files is added.
void MailWriter::slotAddAttachmentList(QStringList &fileNames)
{
    // Only files that are there become attachments: a dropped web link comes
    // as its text (no absolute path), a file may have gone since it was
    // chosen. Both are named.
    // A file is attached once, however often it is chosen or by which path.
    QStringList files;
    QString folder;
    QStringList missing;
    QStringList twice;
    QSet<QString> attached;
    // Canonical paths resolve links and dot segments, so two ways of writing a path to one file
    // compare equal. An attachment that has since vanished gives an empty path, which matches no
    // file tested below, as those exist.
    for (int row = 0; row < m_enclosureEdit->count(); ++row)
        attached.insert(QFileInfo(m_enclosureEdit->item(row)->data(AttachmentRole::Path).toString()).canonicalFilePath());
    for (const QString &path : fileNames) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isAbsolute() || !info.exists())
            missing << (path.isEmpty() ? tr("(a link that is no local file)") : path);
        else if (info.isDir())
            folder = path;
        else if (attached.contains(info.canonicalFilePath()))
            twice << info.fileName();
        else {
            // Also recorded during the loop, so a file named twice in the same batch is caught.
            attached.insert(info.canonicalFilePath());
            files << path;
        }
    }
    if (exceedsAttachmentLimit(files)) {
        Messagebox::information(tr("tips"),
                                tr("The size of attachments is voer %1,please use other way to upload.")
                                    .arg(GetHumanSize(m_attachmentLimit)),
                                QMessageBox::Ok);
        return;
    }
    for (const QString &path : files) {
        const QFileInfo info(path);
        // Giving the list as parent inserts the item and hands its ownership to the list.
        auto *item = new QListWidgetItem(info.fileName(), m_enclosureEdit);
        item->setData(Qt::DecorationRole, FileIcon(path));
        item->setData(AttachmentRole::Path, path);
        item->setData(AttachmentRole::SizeText, GetHumanSize(info.size()));
        item->setData(AttachmentRole::FileName, info.fileName());
        // The size in bytes is what exceedsAttachmentLimit adds up later; SizeText holds the
        // readable form.
        item->setData(AttachmentRole::Size, info.size());
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        // The first file names a mail that has no subject: report.final.pdf gives "report.final".
        // Later files find the subject filled and leave it.
        if (m_subjectEdit->toPlainText().isEmpty())
            m_subjectEdit->setPlainText(info.completeBaseName());
    }
    m_enclosureEdit->adjustHeight();
    if (!folder.isEmpty())
        Messagebox::information(tr("tips"), tr("%1 is folder,can't as enclosure.").arg(folder), QMessageBox::Ok);
    if (!twice.isEmpty()) {
        twice.removeDuplicates();
        Messagebox::information(tr("tips"), tr("%1 is attached already.").arg(twice.join(QStringLiteral(", "))),
                                QMessageBox::Ok);
    }
    if (!missing.isEmpty())
        Messagebox::information(tr("tips"), tr("%1 can't be found,can't as enclosure.").arg(missing.join(QStringLiteral(", "))),
                                QMessageBox::Ok);
}

// Deletes the files listed in m_copiedAttachments from the disk, so only copies made for the
// writer may be entered there, never a path of the user's own file. Clearing the list keeps a
// second call from removing them again.
void MailWriter::releaseWorkFiles()
{
    for (const QString &copy : qAsConst(m_copiedAttachments))
        QFile::remove(copy);
    m_copiedAttachments.clear();
    m_pastedFiles.release();
    m_shownFiles.release(true);
}

// ---- modified state and auto-save -----------------------------------------------

void MailWriter::setUnsavedChanges(bool modified)
{
    m_bodyEdit->setModify(modified);
    m_enclosureEdit->setModify(modified);
    m_blindCarbonCopyEdit->setModify(modified);
    m_addresseeEdit->setModify(modified);
    m_carbonCopyEdit->setModify(modified);
    m_subjectEdit->setModify(modified);
}

// True as soon as one field was changed. The timer's save depends on it to skip a mail that has
// not changed.
bool MailWriter::hasUnsavedChanges() const
{
    return m_bodyEdit->isModify() || m_enclosureEdit->isModify() || m_blindCarbonCopyEdit->getIsModify()
        || m_addresseeEdit->getIsModify() || m_carbonCopyEdit->getIsModify() || m_subjectEdit->isModify();
}

// Can be called again to take over new settings: the timer is stopped first and stays stopped if
// auto-save is off. An empty setting counts as on.
void MailWriter::startAutoSave()
{
    m_autoSaveTimer->stop();
    const QString on = CConfigMgr::instance()->get(CConfigMgr::SET_AUTO_SAVE_DRAFT);
    if (on.isEmpty() || on == QLatin1String("true")) {
        // A whole number of minutes from 1 to 99; anything else (0 would
        // save without pause) counts as unset.
        bool ok = false;
        int minutes = CConfigMgr::instance()->get(CConfigMgr::SET_AUTO_SAVE_INTERVAL).trimmed().toInt(&ok);
        if (!ok || minutes < 1 || minutes > 99)
            minutes = kDefaultSaveMinutes;
        // The timer counts milliseconds: 5 minutes are 300000, and the largest value, 99 minutes,
        // is 5940000 and fits an int.
        m_autoSaveTimer->start(minutes * kMinute);
    }
    // The present content becomes the starting point, so only later changes make the timer save.
    setUnsavedChanges(false);
}

void MailWriter::stopAutoSave()
{
    if (m_autoSaveTimer->isActive())
        m_autoSaveTimer->stop();
}

int MailWriter::autoSaveInterval() const
{
    return m_autoSaveTimer->interval();
}

bool MailWriter::autoSaveActive() const
{
    return m_autoSaveTimer->isActive();
}

// ---- drafts ----------------------------------------------------------------------

int MailWriter::draftIdForSave()
{
    if (m_draftSaved)
        return m_savedDraftId;
    if (m_writeType == WriteType::WriteDraft)
        return m_mailId;
    // A fresh id is asked once: a save that failed does not leave an empty
    // record behind for every later try.
    if (m_freshDraftId <= 0)
        m_freshDraftId = WriterSender::instance()->New();
    return m_freshDraftId;
}

// Returns true when the caller must stop, and has then told the user why. A failed load has its
// own message, because waiting and trying again would not help there.
bool MailWriter::refuseWhileLoading(HeldBack what)
{
    if (isBodyLoaded())
        return false;
    if (m_bodyEdit->loadFailed()) {
        Messagebox::information(tr("tips"), bodyFailedText(), QMessageBox::Ok);
        return true;
    }
    // Said plainly: a click that waits for nothing must not pass for a mail
    // saved or on its way.
    const QString text = what == HeldBack::Send
        ? tr("The mail was not sent: its content is still loading. Please send it again once it has loaded.")
        : tr("The mail was not saved: its content is still loading. Please save it again once it has loaded.");
    Messagebox::information(tr("tips"), text, QMessageBox::Ok);
    return true;
}

int MailWriter::slotAddSaveMail()
{
    return saveMail(true);
}

// Returns 0 when the draft is stored or the timer finds nothing changed, -1 when the text is not
// available, and otherwise the error of saveDraft. Saves by the timer fail without a message; the
// modified state stays, so the next tick tries again.
int MailWriter::saveMail(bool byHand)
{
    if (!isBodyLoaded()) {
        if (byHand)
            refuseWhileLoading(HeldBack::Save);
        return -1;
    }
    // The timer keeps what changed since the last save, and nothing else.
    if (!byHand && !hasUnsavedChanges())
        return 0;
    // The timer's save leaves an address the user is still typing alone.
    if (byHand)
        finishTypedAddresses();
    // The text is fetched before the record is touched, so a failure here leaves the stored draft
    // as it was.
    bool ok = false;
    const QString body = m_bodyEdit->getContent(&ok);
    if (!ok) {
        // No answer from the editor: an empty text must not replace the draft.
        if (byHand)
            Messagebox::warning(tr("tips"), tr("The draft could not be saved."), QMessageBox::Ok);
        return -1;
    }
    WriterSender *sender = WriterSender::instance();
    const int id = draftIdForSave();
    const QString from = m_addresserTextLabel->text();
    const int account = m_addresserTextLabel->property("accountId").toInt();
    const QStringList to = chipTexts(m_addresseeEdit, true);
    const QStringList cc = chipTexts(m_carbonCopyEdit, true);
    const QStringList bcc = chipTexts(m_blindCarbonCopyEdit, true);
    const QStringList mass = chipTexts(m_massSingleEdit, true);
    const QString subject = subjectText();

    // The attachment list is written anew each time; otherwise a second save would add the same
    // files again and files removed in the window would remain.
    sender->deleteAllAttachment(id);
    for (int row = 0; row < m_enclosureEdit->count(); ++row)
        sender->addAttachment(id, m_enclosureEdit->item(row)->data(AttachmentRole::Path).toString());
    sender->setSender(id, from);
    sender->setSubject(id, subject);
    tellWhatItAnswers(sender, id, m_writeType, m_mailId);
    // The two modes store different recipients: the mass bar alone, or To, Cc and Bcc.
    if (m_massSingle) {
        sender->setRecipients(id, mass);
        sender->setGroupSingleSend(id, true);
        sender->setEncryptedSend(id, false);
    } else {
        sender->setRecipients(id, to);
        sender->setCCRecipients(id, cc);
        sender->setBccRecipients(id, bcc);
        sender->setGroupSingleSend(id, false);
        sender->setEncryptedSend(id, false);
    }
    sender->setCurrentTime(id);
    sender->addAttachNameList(id);
    std::string html = CTrans::QString2StdString(body);
    const int result = sender->saveDraft(account, id, html);
    // The id is remembered and the modified state cleared only after success, so a failed save
    // still counts as unsaved.
    if (result != 0) {
        if (byHand)
            Messagebox::warning(tr("tips"), tr("The draft could not be saved."), QMessageBox::Ok);
        return result;
    }
    m_draftSaved = true;
    m_savedDraftId = id;
    m_bodyEdit->setModify(false);
    emit sigDraftSaved(id, tr("at %1 save draft").arg(QTime::currentTime().toString(Qt::TextDate)));
    setUnsavedChanges(false);
    return 0;
}

// ---- the send road -----------------------------------------------------------------

void MailWriter::finishTypedAddresses()
{
    // An address typed without ";" or Enter is a recipient the user sees:
    // it must go with the mail, not be dropped because no chip holds it yet.
    for (AddressBar *bar : {m_addresseeEdit, m_carbonCopyEdit, m_blindCarbonCopyEdit, m_massSingleEdit})
        bar->finishTyping();
}

// Appends the texts of one bar to out and stops at the first that is no valid address. On false,
// out is incomplete and includes the bad text, so the caller must not use it.
bool MailWriter::collectAddresses(AddressBar *bar, QList<QString> &out)
{
    for (int row = 0; row < bar->count(); ++row) {
        const QString text = bar->item(row)->text();
        if (text.isEmpty())
            continue;
        out << text;
        if (!AddressBarDelegate::isValidAddress(text)) {
            Messagebox::information(tr("tips"), tr("The email address you entered is incorrect"),
                                    QMessageBox::Ok | QMessageBox::Cancel);
            return false;
        }
    }
    return true;
}

// Rebuilds the record's attachments from the list and gathers their names in names, each followed
// by a space. If a file is gone, Ok goes on without it and any other answer returns false, with
// the record holding only the files added up to then.
bool MailWriter::prepareAttachments(int draftId, QString &names)
{
    WriterSender *sender = WriterSender::instance();
    sender->deleteAllAttachment(draftId);
    for (int row = 0; row < m_enclosureEdit->count(); ++row) {
        const QListWidgetItem *item = m_enclosureEdit->item(row);
        names += item->text() + QLatin1Char(' ');
        const QString path = item->data(AttachmentRole::Path).toString();
        if (QFileInfo(path).isFile()) {
            sender->addAttachment(draftId, path);
            continue;
        }
        const int answer = Messagebox::information(
            tr("tips"), tr("%1 is no exists,would you continue to send Email?").arg(path),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return false;
    }
    return true;
}

// Cancel is the default button, so pressing Enter by habit does not send the mail twice.
bool MailWriter::confirmSendingAgain()
{
    return Messagebox::question(tr("tips"),
                                tr("This mail may already have been delivered: its sending was interrupted after the "
                                   "mail had been handed to the server. Send it again?"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
           == QMessageBox::Ok;
}

// The checks come first and each can end the sending with the window still open; only then are the
// sender, recipients and text written and the mail handed over. The window is asked to close only
// once send has returned 0.
void MailWriter::slotSendLetter()
{
    if (refuseWhileLoading(HeldBack::Send))
        return;
    // Must come before the addresses are collected, since collectAddresses sees only finished rows
    // of the bars.
    finishTypedAddresses();
    if (!m_canSend) {
        Messagebox::critical(tr("tips"), tr("The email address is Empty"), QMessageBox::Ok | QMessageBox::Cancel);
        return;
    }
    WriterSender *sender = WriterSender::instance();
    const int id = draftIdForSave();
    // The user is asked only if the record may have been delivered already; the question is
    // skipped for other mails.
    if (sender->mayHaveBeenSent(id) && !confirmSendingAgain())
        return;
    const QString address = m_addresserTextLabel->text();
    QString name = m_addresserTextLabel->property("name").toString();
    if (name.isEmpty())
        name = address.section(QLatin1Char('@'), 0, 0);
    const QString from = NameAddressText(name, address);
    const int account = m_addresserTextLabel->property("accountId").toInt();

    QList<QString> to;
    QList<QString> cc;
    QList<QString> bcc;
    QList<QString> mass;
    // The calls are joined by || so that checking stops at the first wrong address and the user
    // gets one message, not one for each bar.
    if (!collectAddresses(m_addresseeEdit, to) || !collectAddresses(m_carbonCopyEdit, cc)
        || !collectAddresses(m_blindCarbonCopyEdit, bcc) || !collectAddresses(m_massSingleEdit, mass))
        return;
    const QString subject = subjectText();
    QString names;
    if (!prepareAttachments(id, names))
        return;

    bool ok = false;
    // Kept from before getContent, which may change the list; the comparison below then shows
    // whether this run brought something new.
    const QStringList leftOut = m_bodyEdit->leftOut();
    const QString body = m_bodyEdit->getContent(&ok);
    if (!ok) {
        Messagebox::warning(tr("tips"), tr("The mail could not be sent, please try again."), QMessageBox::Ok);
        return;
    }
    // What the writing out had to leave out now is told before the mail
    // goes; the note above the text shows it after a save.
    if (m_bodyEdit->leftOut() != leftOut)
        Messagebox::information(tr("tips"), leftOutSentence(m_bodyEdit->leftOut()));
    // The translated word is searched, so the reminder works in the language of the interface.
    // Letter case is ignored and parts of words count: "see the enclosures" asks when nothing is
    // attached.
    const QString enclosure = tr("Enclosure");
    if ((body.contains(enclosure, Qt::CaseInsensitive) || subject.contains(enclosure, Qt::CaseInsensitive))
        && m_enclosureEdit->count() == 0) {
        const int answer = Messagebox::information(
            tr("tips"), tr("Your mail mentioned in the attachment,\n but you didn't add attachments. \n Would you continue to send ? "),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return;
    }
    if (subject.isEmpty()) {
        const int answer = Messagebox::information(tr("tips"), tr("Subject is empty,would you continue to send ? "),
                                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return;
    }
    const QString password;
    sender->setSender(id, from);
    sender->setSubject(id, subject);
    tellWhatItAnswers(sender, id, m_writeType, m_mailId);
    // The same split as in saveMail: the flag for single sending must agree with the bar the
    // recipients come from.
    if (m_massSingle) {
        sender->setRecipients(id, mass);
        sender->setGroupSingleSend(id, true);
    } else {
        sender->setRecipients(id, to);
        sender->setCCRecipients(id, cc);
        sender->setBccRecipients(id, bcc);
        sender->setGroupSingleSend(id, false);
    }
    sender->setEncryptedSend(id, !password.isEmpty());
    sender->addAttachNameList(id);
    sender->setHtmlText(id, body);
    QString refusal;
    // A reason given by the sender is shown in place of the general message.
    if (sender->send(account, id, password, &refusal) != 0) {
        // Nothing was queued or stored: the window stays with the mail.
        Messagebox::warning(tr("tips"),
                            refusal.isEmpty() ? tr("The mail could not be sent, please try again.") : refusal,
                            QMessageBox::Ok);
        return;
    }
    emit sigClose();
}

// ---- sensitive words -----------------------------------------------------------

bool MailWriter::checkSensitiveWords(int draftId, QString subject, QString names, QString &password)
{
    SensitiveWord *words = SensitiveWord::Instance();
    QStringList bodyHits;
    QStringList subjectHits;
    QStringList nameHits;
    bool ok = false;
    const QString plain = m_bodyEdit->getPlainText(&ok);
    words->CheckSensitiveWords(plain, bodyHits);
    words->CheckSensitiveWords(subject, subjectHits);
    words->CheckSensitiveWords(names, nameHits);
    if (bodyHits.isEmpty() && subjectHits.isEmpty() && nameHits.isEmpty())
        return true;

    for (const QString &hit : bodyHits)
        m_bodyEdit->findText(hit, QWebViewEdit::HighlightAllOccurrences);
    for (const QString &hit : subjectHits)
        m_subjectEdit->highlightText(hit);
    // The search over all names does not tell which file a hit belongs to, so each row is checked
    // again and keeps its own hits.
    for (int row = 0; row < m_enclosureEdit->count(); ++row) {
        QListWidgetItem *item = m_enclosureEdit->item(row);
        QStringList hits;
        if (words->CheckSensitiveWords(item->text(), hits))
            item->setData(AttachmentRole::Marked, hits);
    }

    ConfirmEncrptyDialog warning;
    const int answer = warning.exec();
    if (answer == QMessageBox::Ok) {
        // In the document's text only: a listed word that is also a tag or
        // attribute name must not break the markup.
        for (const QString &hit : bodyHits)
            m_bodyEdit->replaceText(hit, QStringLiteral("**"));
        QString cleaned = subject;
        // Masks every occurrence in a copy of the subject: with the hit "plan", "plan B, plan C"
        // becomes "** B, ** C".
        for (const QString &hit : subjectHits)
            cleaned.replace(hit, QStringLiteral("**"));
        m_subjectEdit->setTextBackgroundColor(Qt::white);
        m_subjectEdit->setPlainText(cleaned);
        // Runs from the end because deleting an item takes its row out of the list and moves the
        // later rows up.
        for (int row = m_enclosureEdit->count() - 1; row >= 0; --row) {
            QListWidgetItem *item = m_enclosureEdit->item(row);
            QStringList hits;
            if (!words->CheckSensitiveWords(item->text(), hits))
                continue;
            // The record's attachment is removed first, as its path is read from the item that is
            // deleted next.
            WriterSender::instance()->deleteAttachment(draftId, item->data(AttachmentRole::Path).toString());
            delete item;
        }
        m_enclosureEdit->adjustHeight();
        return false;
    }
    // Cancel in the warning leads to the password dialog. Leaving that dialog without Ok, like
    // closing the warning in another way, ends in false and leaves password unchanged.
    if (answer == QMessageBox::Cancel) {
        InputEncrptyPwdDlg dialog;
        if (dialog.exec() == QMessageBox::Ok) {
            password = dialog.getPassword();
            return true;
        }
    }
    return false;
}
