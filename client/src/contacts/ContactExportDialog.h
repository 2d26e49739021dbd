#pragma once
// The export of a folder of the local address book to a comma-separated file:
// the folder and the fields to write are chosen here, the file afterwards.

#include "basewidgets/Dialog.h"

#include <QVector>

class QCheckBox;
class QComboBox;

class ContactExportDialog : public Dialog {
    Q_OBJECT
public:
    // The whole road: this dialog, the file chooser, the result box.
    static void run(QWidget *parent, int folder);

    ContactExportDialog(int folder, QWidget *parent = nullptr);

    int folder() const;
    // The checked field labels, in the address book's field order.
    QVector<QString> labels() const;

    QComboBox *folderCombo() const { return m_folder; }
    QCheckBox *fieldBox(int field) const { return m_fields.value(field); }

private:
    QComboBox *m_folder;
    QVector<QCheckBox *> m_fields;
};
