#pragma once
// The filter-rule manager: the rules of each account in the order they are
// applied, with enable boxes, New, Edit, Delete, Shift Up and Down, the
// selected rule's description and "Immediate Execution" over a folder. It
// edits copies of every account's rules, read when it is built and saved when
// it goes (whichever button closed it). Opened modally by the tool bar's and
// the reader window's "Manager Rule".

#include "basewidgets/Dialog.h"

#include "kelvane/FilterRuleData.h"

#include <QList>

#include <vector>

class ComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

class ADRuleManagerDialog : public Dialog {
    Q_OBJECT
public:
    explicit ADRuleManagerDialog(QWidget *parent = nullptr);
    ~ADRuleManagerDialog() override;

    ComboBox *accountCombo() const { return m_accountCombo; }
    QTableWidget *ruleTable() const { return m_ruleTable; }
    QTextEdit *descriptionEdit() const { return m_descriptionEdit; }
    QLineEdit *folderEdit() const { return m_mailfolderEdit; }
    QPushButton *folderButton() const { return m_openMailfoderButton; }
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *editButton() const { return m_editButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *upButton() const { return m_upButton; }
    QPushButton *downButton() const { return m_downButton; }
    QPushButton *execButton() const { return m_execButton; }
    int execFolder() const { return m_execFolderId; }
    // The shown account's rules as edited so far.
    QList<FilterRuleData> shownRules() const;
    // Tells the person which mails a run of the rules left where they were,
    // by their subjects.
    static void reportMailsStayed(const std::vector<int> &mailIds);

public slots:
    void slotAccountChanged(int index);

private:
    // One account's rules as the dialog holds them.
    struct AccountRules {
        int accountId = 0;
        // The engine's answer when they were read: only a list that was read
        // (0, or -2 for none) is saved again.
        int readResult = 0;
        QList<FilterRuleData> rules;
    };

    void buildLayout();
    int currentAccountId() const;
    AccountRules *shown();
    // Rebuilds the table from the shown list, selecting row `reselect` (-1: none).
    void fillTable(int reselect, bool resetFolder);
    void onSelectionChanged();
    void onNew();
    void onEdit();
    void onDelete();
    void onShift(int step);
    void onChooseFolder();
    void onExecute();

    std::vector<AccountRules> m_ruleLists;
    int m_execFolderId = -1;

    ComboBox *m_accountCombo;
    QPushButton *m_newButton;
    QPushButton *m_editButton;
    QPushButton *m_deleteButton;
    QPushButton *m_upButton;
    QPushButton *m_downButton;
    QTableWidget *m_ruleTable;
    QTextEdit *m_descriptionEdit;
    QLineEdit *m_mailfolderEdit;
    QPushButton *m_openMailfoderButton;
    QPushButton *m_execButton;
};
