// The mail half of the storage facade: fields and their result conventions,
// star and read, copy, move, delete, drafts, attachment rows and lists.

#include "StorageFixture.h"

#include <QFile>

#include <fstream>
#include <functional>

// Each test starts with one account, its inbox and its drafts folder. Tests that need a second
// owner add another account themselves.
class StorageMails : public OneAccountStorage {
protected:
    void SetUp() override
    {
        // The base has to run first, because it makes the account whose drafts folder is looked up
        // next.
        OneAccountStorage::SetUp();
        drafts = systemFolder(account, FOLDER_TYPE_DRAFTS);
    }

    unsigned drafts = 0;
    // Receives records where a test cares only about the result of the call, not about what was
    // read.
    CMailInfo scratch;
};

TEST_F(StorageMails, AMissingMailGivesEachOperationsFailure)
{
    const unsigned missing = 4242;
    CMailInfo mail;
    std::string text;
    std::list<std::string> list;
    unsigned number = 0;
    QDateTime time;
    // There is no single sign of failure. Calls that return a number mostly give -1, questions
    // about a state give false or 0, and getSender gives an empty string because it returns the
    // text itself.
    EXPECT_EQ(store->getMail(missing, mail), -1);
    EXPECT_EQ(store->getSubject(missing, text), -1);
    EXPECT_EQ(store->getSender(missing), "");
    EXPECT_EQ(store->getRecipients(missing, list), -1);
    EXPECT_EQ(store->getCcRecipients(missing, list), -1);
    EXPECT_EQ(store->getSize(missing, number), -1);
    EXPECT_EQ(store->getFolderId(missing, number), -1);
    EXPECT_EQ(store->getTime(missing, time), -1);
    EXPECT_EQ(store->getMailServerUid(missing, text), -1);
    EXPECT_FALSE(store->isStar(missing));
    EXPECT_FALSE(store->isRead(missing));
    EXPECT_FALSE(store->isShowNewMail(missing));
    EXPECT_EQ(store->getAttachmentNum(missing), 0);
    EXPECT_EQ(store->setSubject(missing, "x"), -1);
    EXPECT_EQ(store->setRecipients(missing, {"a"}), -1);
    EXPECT_EQ(store->setTime(missing, QDateTime::currentDateTime()), -1);
    // For these three, 0 means that nothing was written; setSize on an existing mail gives 1. For
    // setSubject and its like 0 means success, so the two kinds of result must not be mixed up.
    EXPECT_EQ(store->setSize(missing, 1), 0);
    EXPECT_EQ(store->setEncryptedSend(missing, true), 0);
    EXPECT_EQ(store->SetMailStatus(missing, MAIL_FIELD_SIZE, 1u), 0);
    EXPECT_FALSE(store->setRead(missing, true));
    // The calls on a mail's extension row report -2 where the calls on the mail itself report -1.
    EXPECT_EQ(store->getPCFlag(missing, text), -2);
    EXPECT_EQ(store->setPCFlag(missing, "x"), -2);
    EXPECT_EQ(store->copyMail(missing, inbox), -1);
    EXPECT_EQ(store->moveMail(missing, inbox), -1);
    EXPECT_FALSE(store->deleteMail(missing));
    EXPECT_EQ(store->Save_Draft_Of_Send(account, missing, FOLDER_TYPE_DRAFTS), -1);
    EXPECT_EQ(store->addAttachment2Mail(missing, "/etc/hostname"), -1);
}

TEST_F(StorageMails, FieldsReadBackAsWritten)
{
    const unsigned id = storeMail(inbox);
    // Success is the mail's id, not 0. The same holds for moveMail and for saving a draft.
    EXPECT_EQ(store->getMail(id, scratch), static_cast<int>(id));
    EXPECT_EQ(store->setSubject(id, "主题"), 0);
    EXPECT_EQ(store->setSender(id, "Ann<ann@x.com>"), 0);
    EXPECT_EQ(store->setRecipients(id, {"b@x.com", "c@x.com"}), 0);
    EXPECT_EQ(store->setCcRecipients(id, {"d@x.com"}), 0);
    EXPECT_EQ(store->setSize(id, 1234), 1);
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(store->setTime(id, when), 0);

    std::string subject;
    ASSERT_EQ(store->getSubject(id, subject), 0);
    EXPECT_EQ(subject, "主题");
    EXPECT_EQ(store->getSender(id), "Ann<ann@x.com>");
    // All recipients live in one field, joined with ";" and without one at the end. getRecipients
    // splits that field again.
    EXPECT_EQ(mailOf(id).sReceiver, "b@x.com;c@x.com");
    std::list<std::string> to, cc;
    store->getRecipients(id, to);
    store->getCcRecipients(id, cc);
    EXPECT_EQ(to, (std::list<std::string>{"b@x.com", "c@x.com"}));
    EXPECT_EQ(cc, (std::list<std::string>{"d@x.com"}));
    unsigned size = 0;
    store->getSize(id, size);
    EXPECT_EQ(size, 1234u);
    QDateTime time;
    ASSERT_EQ(store->getTime(id, time), 0);
    EXPECT_EQ(time, when);
    EXPECT_EQ(mailOf(id).sSubject, "主题");  // the whole-record write of setTime kept the rest

    // A parsed mail keeps a ";" after every address: the names keep the
    // empty piece after the last one, the recipients do not.
    ASSERT_EQ(store->SetMailStatus(id, MAIL_FIELD_SUBJECT, std::string("s2")), 1);
    // The record is written through db because setRecipients would not leave the final ";" that
    // this case is about.
    CMailInfo parsed = mailOf(id);
    parsed.sReceiver = "Bob<b@x.com>;c@x.com;";
    ASSERT_TRUE(db->setMail(id, parsed));
    // The list still holds the two addresses read earlier and has to be emptied, so that the size
    // of 2 below speaks for this read alone.
    to.clear();
    std::list<std::string> names;
    store->getRecipients(id, to);
    store->getRecipientsName(id, names);
    EXPECT_EQ(to.size(), 2u);
    EXPECT_EQ(names, (std::list<std::string>{"Bob<b@x.com>", "c@x.com", ""}));

    // Codes a setter does not take change nothing and report failure.
    EXPECT_EQ(store->SetMailStatus(id, MAIL_FIELD_SERVER_UID, 5u), 0);
    EXPECT_EQ(store->SetMailStatus(id, MAIL_FIELD_SIZE, std::string("5")), 0);
    EXPECT_EQ(store->SetMailStatus(id, static_cast<MAIL_FIELD>(5), 1u), 0);
    EXPECT_TRUE(store->SetMailSendStatus(id, 2));
    EXPECT_TRUE(store->SetMailType(id, 3));
    EXPECT_EQ(mailOf(id).iSendStatus, 2);
    EXPECT_TRUE(store->isTempOpen(id));
}

TEST_F(StorageMails, ExtensionRowIsNeverMadeBySetters)
{
    const unsigned id = storeMail(inbox);
    std::string text;
    // Without an extension row these calls give -2 and leave it missing, so addMailEx has to come
    // first for any of them to work.
    EXPECT_EQ(store->setPCFlag(id, "pc"), -2);
    EXPECT_EQ(store->setGroupSingleSentList(id, "a@x.com;"), -2);
    EXPECT_EQ(store->getEncryptedPwd(id, text), -2);

    ASSERT_EQ(store->addMailEx(id, "Ann <ann@x.com>;bob@x.com;;", "pc-1"), static_cast<int>(id));
    ASSERT_EQ(store->getPCFlag(id, text), 0);
    EXPECT_EQ(text, "pc-1");
    EXPECT_EQ(store->setEncryptedPwd(id, "secret"), 0);
    ASSERT_EQ(store->getEncryptedPwd(id, text), 0);
    EXPECT_EQ(text, "secret");
    std::map<std::string, int> sent;
    ASSERT_EQ(store->getGroupSingleSentList(id, text, sent), 0);
    EXPECT_EQ(text, "Ann <ann@x.com>;bob@x.com;;");
    EXPECT_EQ(sent, (std::map<std::string, int>{{"ann@x.com", 1}, {"bob@x.com", 1}}));
}

TEST_F(StorageMails, ReadOfOneMailKeepsTheOtherStatusBits)
{
    const unsigned id = storeMail(inbox);
    // The 2 stands for some other status bit. Reading is bit 1, so marking as read gives 2 + 1 =
    // 3, and taking it back gives 2 again.
    ASSERT_TRUE(store->SetMailStatus(id, MAIL_FIELD_STATUS, 2u));
    EXPECT_TRUE(store->setRead(id, true));
    EXPECT_EQ(mailOf(id).iMailStatus, 3);
    EXPECT_TRUE(store->isRead(id));
    EXPECT_TRUE(store->setRead(id, true));  // no change, no write
    EXPECT_TRUE(store->setRead(id, false));
    EXPECT_EQ(mailOf(id).iMailStatus, 2);

    // The list form writes the whole status.
    ASSERT_TRUE(store->setRead(std::vector<unsigned>{id}, true));
    // The 2 from before is gone: the single form would have given 3 here. Use the list form only
    // where losing the other bits is acceptable.
    EXPECT_EQ(mailOf(id).iMailStatus, 1);
}

TEST_F(StorageMails, StarToggleTreatsTheListAsAWhole)
{
    const unsigned a = storeMail(inbox), b = storeMail(inbox), c = storeMail(inbox);
    // The start is mixed: a and b have a star, c has none.
    ASSERT_TRUE(store->setStar(std::vector<unsigned>{a, b}, true));
    // One mail without a star is enough for all of them to get one. Switching each mail by itself
    // would have left only c with a star. The second call finds all three starred and clears them
    // all.
    store->setStarEx({a, b, c});
    EXPECT_TRUE(store->isStar(a) && store->isStar(b) && store->isStar(c));
    store->setStarEx({a, b, c});
    EXPECT_FALSE(store->isStar(a) || store->isStar(b) || store->isStar(c));
    // An empty list has nothing to switch and is reported as a failure.
    EXPECT_FALSE(store->setStarEx({}));
    EXPECT_TRUE(store->setStar(a, true));
    EXPECT_TRUE(store->isStar(a));
}

// The server's state is copied folder by folder: the same UID in another
// folder (or account) is another message.
TEST_F(StorageMails, ServerUidsAreMatchedOnlyWithinTheirFolder)
{
    const unsigned other = addAccount("b@x.com");
    const unsigned otherInbox = systemFolder(other, FOLDER_TYPE_INBOX);
    const unsigned mine = storeMail(inbox, "5");
    const unsigned theirs = storeMail(otherInbox, "5");
    // A mail without a server UID, as one made locally would be. Its empty UID must never match an
    // empty entry in a list from the server.
    const unsigned local = storeMail(inbox, "");

    // Unknown and empty UIDs in the list are passed over; one match is enough for true. A list
    // without any match gives false, as the call with "404" alone shows below.
    EXPECT_TRUE(store->setRead(inbox, {"5", "404", ""}, true));
    EXPECT_TRUE(store->setStar(inbox, {"404", "5"}, true));
    EXPECT_TRUE(store->isRead(mine));
    EXPECT_TRUE(store->isStar(mine));
    EXPECT_FALSE(store->isRead(theirs));
    EXPECT_FALSE(store->isStar(theirs));
    EXPECT_FALSE(store->isRead(local));
    EXPECT_FALSE(store->setRead(inbox, {"404"}, true));

    int id = 0;
    // The UID is looked up together with its folder, so "5" leads to the other account's mail here
    // although the first inbox holds a "5" too.
    ASSERT_EQ(store->getTamsinid(otherInbox, "5", id), 0);
    EXPECT_EQ(id, static_cast<int>(theirs));
    EXPECT_EQ(store->getTamsinid(drafts, "5", id), -1);
    // The inbox does hold a mail whose UID is empty, and asking for the empty UID still finds
    // nothing.
    EXPECT_EQ(store->getTamsinid(inbox, "", id), -1);
}

TEST_F(StorageMails, ANewMailIsShownUnlessDeletedOrSpam)
{
    const unsigned spam = systemFolder(account, FOLDER_TYPE_SPAM);
    const unsigned shown = storeMail(inbox);
    const unsigned inSpam = storeMail(spam);
    const unsigned hidden = storeMail(inbox);
    // Its folder does not exist. Such a mail still counts as one to show, so a folder that cannot
    // be found must not be treated like the spam folder.
    const unsigned orphan = storeMail(9999);
    store->completeDeleteMail(hidden);
    EXPECT_TRUE(store->isShowNewMail(shown));
    EXPECT_FALSE(store->isShowNewMail(inSpam));
    EXPECT_FALSE(store->isShowNewMail(hidden));
    EXPECT_TRUE(store->isShowNewMail(orphan));
}

TEST_F(StorageMails, CopyTakesAttachmentsContentAndTheTargetAccount)
{
    const unsigned other = addAccount("b@x.com");
    const unsigned otherInbox = systemFolder(other, FOLDER_TYPE_INBOX);
    const unsigned source = storeMail(inbox, "17", "hello");
    CAttachmentInfo attachment;
    attachment.sAttachmentName = "a.pdf";
    attachment.uAttachmentSize = 10;
    // The attachment row is added directly, without a file behind it, since copying concerns the
    // row and the mail's content.
    ASSERT_TRUE(db->addAttach2Mail(mailOf(source), {attachment}));
    ASSERT_EQ(store->writeMailContent(source, "Subject: hello\r\n\r\nbody"), 0);

    const int copy = store->copyMail(source, otherInbox);
    ASSERT_GT(copy, static_cast<int>(source));
    const CMailInfo copied = mailOf(static_cast<unsigned>(copy));
    EXPECT_EQ(copied.uFolderID, otherInbox);
    // The copy remembers the folder it was taken from, while its account comes from the target
    // folder and not from the source mail.
    EXPECT_EQ(copied.uLastFolderID, inbox);
    EXPECT_EQ(copied.uAccountFolderID, other);
    EXPECT_EQ(copied.sSubject, "hello");
    // The server UID is copied along. That does not confuse the two mails, because UIDs are
    // matched within one folder.
    EXPECT_EQ(copied.sMailUid, "17");
    std::string text;
    ASSERT_EQ(store->readMailContent(static_cast<unsigned>(copy), text), 0);
    EXPECT_EQ(text, "Subject: hello\r\n\r\nbody");

    // Removing the source account leaves the copy whole.
    store->removeAccount(account);
    std::list<CAttachmentInfo> rows;
    ASSERT_EQ(store->getAttachmentByUid(static_cast<unsigned>(copy), rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().uAccountId, other);
    EXPECT_EQ(rows.front().uFolderID, otherInbox);
    EXPECT_EQ(store->getMail(static_cast<unsigned>(copy), scratch), copy);
}

TEST_F(StorageMails, CopyOfAMailWithoutContentFileStillWorks)
{
    // No content is written for this mail, so there is no file to copy. The copy must succeed all
    // the same and simply be without content, like its source.
    const unsigned source = storeMail(inbox);
    const int copy = store->copyMail(source, drafts);
    ASSERT_GT(copy, 0);
    EXPECT_FALSE(store->isLoadComplete(static_cast<unsigned>(copy)));
    EXPECT_EQ(mailOf(static_cast<unsigned>(copy)).uAccountFolderID, account);
}

TEST_F(StorageMails, MoveIntoAnotherAccountMovesTheMailsOwnership)
{
    const unsigned other = addAccount("b@x.com");
    const unsigned otherInbox = systemFolder(other, FOLDER_TYPE_INBOX);
    const unsigned id = storeMail(inbox);
    CAttachmentInfo attachment;
    attachment.sAttachmentName = "a.pdf";
    ASSERT_TRUE(db->addAttach2Mail(mailOf(id), {attachment}));

    ASSERT_EQ(store->moveMail(id, drafts), static_cast<int>(id));
    EXPECT_EQ(mailOf(id).uLastFolderID, inbox);
    EXPECT_EQ(mailOf(id).uFolderID, drafts);
    // Moving a mail to the folder it is already in still counts as a move. The last folder becomes
    // drafts, and the inbox it came from is forgotten.
    ASSERT_EQ(store->moveMail(id, drafts), static_cast<int>(id));
    EXPECT_EQ(mailOf(id).uLastFolderID, drafts);

    // The id stays the same across accounts, so anything that refers to the mail remains valid.
    // Only the owner and the folders change.
    ASSERT_EQ(store->moveMail(id, otherInbox), static_cast<int>(id));
    EXPECT_EQ(mailOf(id).uAccountFolderID, other);
    // This is the real test of the new ownership: a mail or attachment row still filed under the
    // old account would be removed together with it.
    store->removeAccount(account);
    EXPECT_EQ(store->getMail(id, scratch), static_cast<int>(id));
    std::list<std::string> names;
    ASSERT_EQ(store->getAttachmentName(id, names), 0);
    EXPECT_EQ(names, (std::list<std::string>{"a.pdf"}));
}

TEST_F(StorageMails, DeleteRemovesTheRecordAndItsAttachmentsButNotTheContent)
{
    const unsigned id = storeMail(inbox);
    // The file need not exist for the row to be added; a positive result is enough here.
    ASSERT_GT(store->addAttachment2Mail(id, "/nonexistent/file.txt"), 0);
    ASSERT_EQ(store->writeMailContent(id, "x"), 0);
    const unsigned hidden = storeMail(inbox);

    // completeDeleteMail only marks the record: it can still be read, with 2 in its delete field,
    // but the folder's list leaves it out. deleteMail below removes the record itself.
    EXPECT_TRUE(store->completeDeleteMail(hidden));
    EXPECT_EQ(mailOf(hidden).iDelFalg, 2);
    std::vector<int> ids;
    store->getMailsInFolder(inbox, ids);
    EXPECT_EQ(ids, (std::vector<int>{static_cast<int>(id)}));

    EXPECT_TRUE(store->deleteMail(id));
    CMailInfo gone;
    EXPECT_FALSE(db->getMail(id, gone));
    std::list<CAttachmentInfo> rows;
    EXPECT_EQ(store->getAttachmentByUid(id, rows), -1);
    // The content file outlives the record, so a loaded content is no proof that the mail still
    // exists.
    EXPECT_TRUE(store->isLoadComplete(id));
}

TEST_F(StorageMails, DraftsGoToTheAccountsFolderOfTheType)
{
    const unsigned other = addAccount("b@x.com");
    const unsigned otherDrafts = systemFolder(other, FOLDER_TYPE_DRAFTS);
    // The new record has an id but no folder yet; saving it as a draft gives it both folder and
    // account.
    const int draft = store->aEmptyMail();
    ASSERT_GT(draft, 0);
    ASSERT_EQ(store->Save_Draft_Of_Send(account, static_cast<unsigned>(draft), FOLDER_TYPE_DRAFTS), draft);
    CMailInfo mail = mailOf(static_cast<unsigned>(draft));
    EXPECT_EQ(mail.uFolderID, drafts);
    // Both folder fields get the drafts folder. A move would have put the previous folder here,
    // but a new record has none.
    EXPECT_EQ(mail.uLastFolderID, drafts);
    EXPECT_EQ(mail.uAccountFolderID, account);
    // An account has no system folder of the user type, so there is nowhere to put the mail and
    // the save fails.
    EXPECT_EQ(store->Save_Draft_Of_Send(account, static_cast<unsigned>(draft), FOLDER_TYPE_USER), -1);

    // The same mail saved for another account keeps its id and moves over.
    ASSERT_EQ(store->Save_Draft_Of_Send(other, static_cast<unsigned>(draft), FOLDER_TYPE_DRAFTS), draft);
    mail = mailOf(static_cast<unsigned>(draft));
    EXPECT_EQ(mail.uFolderID, otherDrafts);
    EXPECT_EQ(mail.uAccountFolderID, other);
}

TEST_F(StorageMails, SentFailuresAreGroupedByAccountInOrder)
{
    const unsigned b = addAccount("b@x.com");
    const unsigned bDrafts = systemFolder(b, FOLDER_TYPE_DRAFTS);
    // The mails of the two accounts are stored in turn, so a plain list by id would mix them and
    // the grouping has something to do.
    const unsigned first = storeMail(drafts);
    const unsigned second = storeMail(bDrafts);
    const unsigned third = storeMail(drafts);
    const unsigned notFailed = storeMail(drafts);
    // It gets the failed state like the others but lies in the inbox, so it must not appear in the
    // result.
    const unsigned notInDrafts = storeMail(inbox);
    for (unsigned id : {first, second, third, notInDrafts})
        ASSERT_TRUE(store->SetMailSendStatus(id, 2));
    store->SetMailSendStatus(notFailed, 1);

    std::vector<std::pair<unsigned, std::vector<unsigned>>> out;
    // The 1 is not the number of groups, of which there are two here; read that from the vector.
    EXPECT_EQ(store->getMailsOfSentFail(out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, account);
    // Accounts come in the order of their first failed mail, and the ids keep their order within
    // each account. The second mail lies between these two and still goes to its own group.
    EXPECT_EQ(out[0].second, (std::vector<unsigned>{first, third}));
    EXPECT_EQ(out[1].first, b);
    EXPECT_EQ(out[1].second, (std::vector<unsigned>{second}));
}

TEST_F(StorageMails, AttachmentRowsByName)
{
    const unsigned id = storeMail(inbox);
    const std::string path = m_dir.path() + "/report.txt";
    {
        // The inner block closes the file before it is attached. Without that the five bytes could
        // still be in the stream's buffer, and the size read from disk would be too small.
        std::ofstream file(path);
        file << "12345";
    }
    const int first = store->addAttachment2Mail(id, QString::fromStdString(path));
    ASSERT_GT(first, 0);
    // Attaching the same file twice is allowed and makes a second row with its own id.
    const int second = store->addAttachment2Mail(id, QString::fromStdString(path));
    EXPECT_GT(second, first);
    std::list<CAttachmentInfo> rows;
    ASSERT_EQ(store->getAttachmentByUid(id, rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    // The row keeps the full path as the attachment's name, not only the last part, so renaming
    // and deleting must be given that same path.
    EXPECT_EQ(rows.front().sAttachmentName, path);
    EXPECT_EQ(rows.front().uAttachmentSize, 5u);
    EXPECT_EQ(rows.front().uFolderID, inbox);
    EXPECT_EQ(rows.front().uAccountId, account);

    // Two rows carry this name and only the first is renamed. The other is still there for the
    // delete below, after which the name is used up and deleting again gives -1.
    EXPECT_EQ(store->renameAttachment(id, path, "new.txt"), 0);
    EXPECT_EQ(store->renameAttachment(id, "missing", "x"), -1);
    std::list<std::string> names;
    store->getAttachmentName(id, names);
    EXPECT_EQ(names, (std::list<std::string>{"new.txt", path}));
    EXPECT_EQ(store->deleteAttachment(id, path), 0);
    EXPECT_EQ(store->deleteAttachment(id, path), -1);

    const unsigned target = storeMail(drafts);
    // The target mail gets the rows of the first mail, filed under the folder given here and not
    // under the one they had.
    EXPECT_TRUE(store->updateAttachmentList(id, target, drafts));
    rows.clear();
    ASSERT_EQ(store->getAttachmentByUid(target, rows), 0);
    EXPECT_EQ(rows.front().uFolderID, drafts);
    EXPECT_EQ(store->deleteAllAttachment(target), 0);
    // The target's rows have just been deleted, so there is nothing to hand over and the result is
    // false.
    EXPECT_FALSE(store->updateAttachmentList(target, id, inbox));
}

TEST_F(StorageMails, AttachmentCountComesFromTheNamesOrTheFlag)
{
    // Each name counts once its closing "|" is there, so "a.pdf|b.doc|" gives 2 and "x" gives 0.
    // The flag only helps when no name was counted: it makes an empty list 1 but adds nothing to
    // "a.pdf|".
    const struct {
        std::string names;
        bool flag;
        int count;
    } cases[] = {{"a.pdf|b.doc|", false, 2}, {"", true, 1}, {"", false, 0}, {"a.pdf|", true, 1}, {"x", false, 0}};
    for (const auto &c : cases) {
        const unsigned id = storeMail(inbox);
        ASSERT_EQ(store->SetMailStatus(id, MAIL_FIELD_ATTACH_NAME, c.names), 1);
        store->SetMailStatus(id, MAIL_FIELD_HAVE_ATTACH, c.flag ? 1u : 0u);
        EXPECT_EQ(store->getAttachmentNum(id), c.count) << c.names;
    }
}

TEST_F(StorageMails, AccountListsAndTotals)
{
    const unsigned older = storeMail(inbox, "1");
    const unsigned newer = storeMail(inbox, "2");
    CMailInfo mail = mailOf(newer);
    // The later time puts this mail first in the lists below, which run from the newest to the
    // oldest.
    mail.cMailTime = sqlstore::DateTime(5000);
    mail.uMailSize = 30;
    ASSERT_TRUE(db->setMail(newer, mail));
    store->setSize(older, 12);
    ASSERT_EQ(store->writeMailContent(older, "x"), 0);

    std::vector<std::string> uids;
    EXPECT_EQ(store->getAllMailUid(account, uids), 0);
    EXPECT_EQ(uids, (std::vector<std::string>{"2", "1"}));
    std::vector<unsigned> ids;
    EXPECT_EQ(store->getMailByAccountID(account, ids), 0);
    EXPECT_EQ(ids, (std::vector<unsigned>{newer, older}));

    // Both values start above 0 to show that the call adds to them: 1 + 2 mails = 3, and 100 + 30
    // + 12 = 142. A caller that wants plain totals has to set both to 0 first.
    int count = 1;
    int64_t total = 100;
    EXPECT_EQ(store->getMailTotalSizeByAccID(account, count, total), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(total, 142);
    // An account without mails gives -2, not 0 with unchanged totals.
    EXPECT_EQ(store->getMailTotalSizeByAccID(9999, count, total), -2);

    std::vector<unsigned> headersOnly;
    EXPECT_TRUE(store->getOnlyDownLoadHead(account, headersOnly));  // the last looked at has its file
    // Only the older mail had its content written above, so the newer one is the one with just its
    // header.
    EXPECT_EQ(headersOnly, (std::vector<unsigned>{newer}));
    headersOnly.clear();
    // The result is true even for an account that has no mails; the list is what tells whether
    // there is anything to fetch.
    EXPECT_TRUE(store->getOnlyDownLoadHead(9999, headersOnly));
    EXPECT_TRUE(headersOnly.empty());
}

namespace {

class NothingLeftBehindRecords : public StorageMails {};

} // namespace

// The record a new mail's writer asks for goes again while it is empty; one that holds
// anything at all stays, and so does every stored mail. At the core's start every empty
// record in no folder goes (earlier builds left one per writer).
TEST_F(NothingLeftBehindRecords, OnlyEmptyRecordsAreRemoved)
{
    const std::string file = m_dir.file("notes.txt");
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete before any case attaches it.
    std::ofstream(file) << "notes";
    // Each case puts one single thing on a fresh record, so a field that the check for emptiness
    // forgets shows up under its own name. Even the mark of a mail deleted for good counts as
    // something held.
    const struct {
        const char *name;
        std::function<void(unsigned)> fill; // null: left as made
    } cases[] = {
        {"as made", nullptr},
        {"a subject", [&](unsigned id) { store->setSubject(id, "s"); }},
        {"a sender", [&](unsigned id) { store->setSender(id, "a@x.com"); }},
        {"a recipient", [&](unsigned id) { store->setRecipients(id, {"b@x.com"}); }},
        {"a copy's recipient", [&](unsigned id) { store->setCcRecipients(id, {"b@x.com"}); }},
        {"a hidden copy's recipient", [&](unsigned id) { store->setBccRecipients(id, {"b@x.com"}); }},
        {"a text", [&](unsigned id) { store->writeMailContent(id, "<p>x</p>"); }},
        {"an attachment", [&](unsigned id) { store->addAttachment2Mail(id, QString::fromStdString(file)); }},
        {"a send state", [&](unsigned id) { store->SetMailSendStatus(id, 2); }},
        {"a folder", [&](unsigned id) { store->Save_Draft_Of_Send(account, id, FOLDER_TYPE_DRAFTS); }},
        {"deleted for good", [&](unsigned id) { store->completeDeleteMail(id); }},
    };
    std::vector<unsigned> kept;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int made = store->aEmptyMail();
        ASSERT_GT(made, 0);
        const unsigned id = static_cast<unsigned>(made);
        if (c.fill)
            c.fill(id);
        // The result says whether the record was removed. Only the case without a fill is really
        // empty, so this must be the opposite of having one, and the lookup after it must agree.
        EXPECT_EQ(store->deleteEmptyMail(id), !c.fill);
        EXPECT_EQ(db->getMail(id, scratch), static_cast<bool>(c.fill));
        if (c.fill)
            kept.push_back(id);
    }
    // A mail in a folder is never an empty record, and an id without a record gives false as well.
    EXPECT_FALSE(store->deleteEmptyMail(storeMail(inbox)));
    EXPECT_FALSE(store->deleteEmptyMail(999999)) << "no such mail";

    // The start's sweep: four empty records beside the kept ones and the stored mails.
    const unsigned stored = storeMail(inbox);
    std::vector<unsigned> empty;
    for (int i = 0; i < 4; ++i)
        empty.push_back(static_cast<unsigned>(store->aEmptyMail()));
    // Exactly the four made just now: the case left as made was removed in the loop, and the other
    // cases all hold something.
    EXPECT_EQ(store->deleteEmptyMails(), 4);
    for (const unsigned id : empty)
        EXPECT_FALSE(db->getMail(id, scratch)) << id;
    for (const unsigned id : kept)
        EXPECT_TRUE(db->getMail(id, scratch)) << id;
    EXPECT_TRUE(db->getMail(stored, scratch));
    // A second sweep finds nothing more, so repeating it at each start does no harm to what is
    // stored.
    EXPECT_EQ(store->deleteEmptyMails(), 0);
}
