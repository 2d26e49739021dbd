#pragma once
// The search box above the mail list. A typed term becomes a condition on
// one field (sender, recipients, subject, all fields, attachment names),
// chosen in a drop-down under the box or with Return (all fields), and is
// written into the box as "field:term ". Conditions add up; each change of
// them searches anew through MailListModel. The box edits as a text field:
// what is typed or deleted anywhere in it (a whole selection typed over
// too) is read back as the conditions it writes; emptying the box ends the
// search. GUI thread only.

#include "browse/MailListModel.h"

#include "basewidgets/SearchEdit.h"

#include <QListWidget>
#include <QPointer>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

class MailSearchEdit : public SearchEdit {
    Q_OBJECT
public:
    explicit MailSearchEdit(QWidget *parent = nullptr);
    ~MailSearchEdit() override;

    const MailListModel::Conditions &conditions() const { return m_conditions; }
    const QString &pending() const { return m_pending; }
    // The drop-down of fields, shown under the box while a term is typed.
    QListWidget *dropdown() const { return m_dropdown; }

signals:
    // Declared for the box's users; never emitted.
    void sigSearchTriggered(int type, QString key);

public slots:
    void slotOnItemClicked(QListWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onTextChanged();
    // Takes the pairs with trimmed, non-empty terms and searches for them
    // (ends the search when none is left).
    void commitConditions(const MailListModel::Conditions &conditions);
    // Searches for the conditions, or ends the search when there are none.
    void runSearch();
    // Writes the conditions and the pending text into the box, the caret
    // kept where it stood in what the rewrite left as it was.
    void refreshText();
    void setTextSilently(const QString &text);
    enum class Edit {
        Nothing,       // the conditions stay (the pending text may have changed)
        CommitPending, // the pending text is to become a condition
        Conditions,    // the conditions changed: search anew
    };
    // What an edit of the box asks for; may move text between the last
    // condition and the pending text, or read the whole text anew.
    Edit parseEdit(const QString &text);
    // `text` as a deletion left it, and where that deletion reached into
    // the field name of a condition, without the rest of that condition.
    QString withoutNamesHit(const QString &text) const;
    // The conditions and the pending text as `text` writes them: each word
    // ended by a blank a condition ("field:term", else a term of all fields),
    // the last word, when no blank ends it, the pending text.
    void readText(const QString &text);
    QString conditionsText() const;
    MailListModel::Conditions withPending(SearchScope_e scope) const;
    void showDropdown();

    QStringList m_fieldNames;  // by SearchScope_e
    MailListModel::Conditions m_conditions;
    QString m_pending;
    QString m_displayText;
    bool m_settingText = false;
    QPointer<QListWidget> m_dropdown;
};
