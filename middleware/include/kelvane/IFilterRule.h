#pragma once
// The filter rules of the user's accounts. Each account has an ordered list
// of rules; a rule tests a mail's sender, recipients, subject and size and
// moves the mail to a folder or deletes it for good. The store runs the
// rules on every new arrival, a received batch at a time (FilterNewMails,
// on the storing thread);
// the rule dialogs read and save an account's rules and run them once over
// a folder (exec, on a thread of its own).
//
// One engine for the process. Each folder run keeps its own folder and
// thread, so runs may overlap; nothing else is shared between calls. The
// engine joins its runs before it goes. Virtual where the store's tests
// stand in an engine of their own.

#include "kelvane/ArrivedMail.h"
#include "kelvane/CRuleInfo.h"
#include "kelvane/FilterRuleData.h"
#include "kelvane/KelvaneGlobal.h"

#include <QList>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class KELVANE_EXPORT IFilterRule {
public:
    // Made on the first call; never freed.
    static IFilterRule *getInstance();

    // Appends the account's rules in their order. 0, -2 the account has
    // none, -3 the store failed (nothing appended).
    int all(int accountId, QList<FilterRuleData> &rules);
    // Replaces the account's rules by the list, in one transaction: each
    // record is stored under its own accountId with the sequence numbers
    // 1, 2, 3 ... of the list's order. 0 (-2 for an empty list when the
    // account had no rules); -3 when anything failed, and then the rules
    // stay as they were.
    int save(int accountId, QList<FilterRuleData> rules);
    // Told, on the run's thread at its end, the mails a rule was to move
    // or delete that stayed where they were (empty when none did).
    using StayedMails = std::function<void(const std::vector<int> &mailIds)>;
    // Runs the rules of the folder's account over every mail of the folder,
    // on a new thread. A mail a rule moves or deletes is moved or deleted on
    // its IMAP server too, as the list's own commands do it. 0, -3 when the
    // thread cannot be started.
    int exec(int folderId, StayedMails told = StayedMails());

    // Applies the rules of the folder's account to the mail on the calling
    // thread; a rule that moves the mail sets `folderId` to its new folder.
    // The rules read's code (0 whether or not a rule acted), -1 when the
    // folder belongs to no account, -2 no rules, -3 the store failed.
    virtual int FilterWithSingleMail(int &folderId, unsigned mailId, const std::string &sender,
                                     const std::string &receiver, const std::string &subject, unsigned size);
    // The same for each mail of a received batch, with the rule table read
    // once for the whole batch; when no account has an enabled rule nothing
    // more is done.
    virtual void FilterNewMails(std::vector<ArrivedMail> &mails);

protected:
    IFilterRule();
    virtual ~IFilterRule();
    IFilterRule(const IFilterRule &) = delete;
    IFilterRule &operator=(const IFilterRule &) = delete;

    // Waits for every folder run started so far.
    void joinRuns();
    // The one read of a batch: every account's enabled rules, by account
    // and order (the store's getEnabledRules).
    virtual int readEnabledRules(std::list<CRuleInfo> &rules);

    static IFilterRule *m_pInstance;

private:
    struct Runs;
    // One folder run: the thread's result; `stayed` gets the mails a rule
    // could not move or delete.
    int runFolder(int folderId, std::vector<int> &stayed);

    std::unique_ptr<Runs> m_runs;
};
