#pragma once
// The filter-rule editor: a rule's name, up to four conditions (sender,
// recipient, subject, size), all or any of them, and what happens to a
// matching mail (moved to a folder of the account or deleted). It stores
// nothing: its openers (the rule manager's New and Edit, the mail list's
// "Create Distribution Rule") read ruleData() after exec() gave 1024.

#include "basewidgets/Dialog.h"

#include "kelvane/FilterRuleData.h"

#include <QList>
#include <QStringList>

class ComboBox;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class WTipsWidget;

class ADRuleNewDialog : public Dialog {
    Q_OBJECT
public:
    explicit ADRuleNewDialog(QWidget *parent = nullptr);
    ~ADRuleNewDialog() override;

    // The rule's account; the defaults are applied again for it.
    void setAccountId(int accountId);
    int accountId() const { return m_accountId; }
    // A non-zero mail fills the form from its sender and subject.
    void setMailId(int mailId);
    void setRuleData(const FilterRuleData &rule);
    FilterRuleData ruleData();

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QRadioButton *allButton() const { return m_allButton; }
    QRadioButton *anyButton() const { return m_anyButton; }
    QCheckBox *senderBox() const { return m_senderBox; }
    QLineEdit *senderEdit() const { return m_senderEdit; }
    QPushButton *senderPickButton() const { return m_senderPick; }
    QCheckBox *recipientBox() const { return m_recipientBox; }
    QLineEdit *recipientEdit() const { return m_recipientEdit; }
    QPushButton *recipientPickButton() const { return m_recipientPick; }
    QCheckBox *subjectBox() const { return m_subjectBox; }
    QLineEdit *subjectEdit() const { return m_subjectEdit; }
    QCheckBox *sizeBox() const { return m_sizeBox; }
    ComboBox *compareCombo() const { return m_compareCombo; }
    QLineEdit *sizeEdit() const { return m_sizeEdit; }
    QRadioButton *moveButton() const { return m_moveButton; }
    QRadioButton *deleteButton() const { return m_deleteButton; }
    QCheckBox *toFolderBox() const { return m_toFolderBox; }
    QLineEdit *toFolderEdit() const { return m_toFolderEdit; }
    QPushButton *toFolderButton() const { return m_toFolderButton; }
    QCheckBox *historyBox() const { return m_historyBox; }
    WTipsWidget *tipsWidget() const { return m_tips; }
    // The target folder ("mfdID").
    int targetFolder() const;

public slots:
    void slotHideTipsWidget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void buildLayout();
    void applyDefaults();
    void setTargetFolder(int folderId);
    void onOperationChosen(bool move);
    void chooseFolder();
    void pickContacts(QLineEdit *edit);
    void addPicked(int id);
    void expandGroup(int groupId);
    void onOk();
    void showTip(QWidget *under, const QString &text);

    FilterRuleData m_rule;
    int m_accountId = 0;
    int m_mailId = 0;
    QStringList m_contactEntries;
    QList<int> m_visitedContactIds;

    QLineEdit *m_nameEdit;
    QRadioButton *m_allButton;
    QRadioButton *m_anyButton;
    QCheckBox *m_senderBox;
    QLineEdit *m_senderEdit;
    QPushButton *m_senderPick;
    QCheckBox *m_recipientBox;
    QLineEdit *m_recipientEdit;
    QPushButton *m_recipientPick;
    QCheckBox *m_subjectBox;
    QLineEdit *m_subjectEdit;
    QCheckBox *m_sizeBox;
    ComboBox *m_compareCombo;
    QLineEdit *m_sizeEdit;
    QRadioButton *m_moveButton;
    QRadioButton *m_deleteButton;
    QCheckBox *m_toFolderBox;
    QLineEdit *m_toFolderEdit;
    QPushButton *m_toFolderButton;
    QCheckBox *m_historyBox;
    QButtonGroup *m_conditions;
    WTipsWidget *m_tips;
};
