#pragma once
// The import of a comma-separated contact list: the user picks the file, then
// in this dialog which contact field each of its columns fills, the group
// the contacts go to (an existing one or a new one named here) and whether a
// stored contact with the same address is kept or overwritten. The result
// (added count, each refused row with its reason) is shown afterwards.

#include "basewidgets/Dialog.h"

#include <QStringList>
#include <QVector>

#include <utility>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

class ContactImportDialog : public Dialog {
    Q_OBJECT
public:
    // The whole road from the file chooser to the result box; `folder` is
    // preselected when it is a group.
    static void run(QWidget *parent, int folder);

    ContactImportDialog(const QString &path, const QVector<QString> &columns, int folder, QWidget *parent = nullptr);

    // The chosen (column, field label) pairs; columns left out are skipped.
    QVector<std::pair<QString, QString>> mapping() const;
    // The chosen group; -1 for a new group (named by newGroupName()).
    int targetFolder() const;
    QString newGroupName() const;
    bool overwrite() const;

    QComboBox *fieldCombo(int column) const;
    QComboBox *groupCombo() const { return m_group; }
    QLineEdit *newGroupEdit() const { return m_newGroup; }
    QRadioButton *overwriteButton() const { return m_overwrite; }

    // The texts shown when a file cannot be imported at all.
    static QString failureText();

private:
    void updateOkButton();

    QVector<QString> m_columns;
    QTableWidget *m_table;
    QComboBox *m_group;
    QLineEdit *m_newGroup;
    QRadioButton *m_keep;
    QRadioButton *m_overwrite;
};
