#pragma once
// The filter-rule editor as the mail list opens it: a new rule of the shown
// list's account (else the first account), filled from a mail's sender and
// subject. It stores nothing: the opener reads ruleData() after exec() gave
// 1024 (Ok).

#include "basewidgets/Dialog.h"

#include "kelvane/FilterRuleData.h"

class QLineEdit;

class ADRuleNewDialog : public Dialog {
    Q_OBJECT
public:
    explicit ADRuleNewDialog(QWidget *parent = nullptr);

    int accountId() const { return m_rule.accountId; }
    // A non-zero mail fills the rule from its sender and subject.
    void setMailId(int mailId);
    FilterRuleData ruleData();

    QLineEdit *nameEdit() const { return m_nameEdit; }

private:
    FilterRuleData m_rule;
    QLineEdit *m_nameEdit;
};
