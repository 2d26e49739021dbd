// The contact export: folder and fields, then the file.
#include "contacts/ContactExportDialog.h"

#include "contacts/ContactFields.h"

#include "kelvane/IAddressBook.h"
#include "kelvane/IGroupFolderInfo.h"

#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Collects a folder and a set of field labels, then has the address book write them to a file.
// run() drives it: it shows the dialog modally, asks for the path only after OK, and reads
// folder() and labels() from the closed dialog while that still lives on its stack. The check
// boxes are made in field order, so labels() gives that order without sorting. OK is usable only
// while at least one box is checked.
ContactExportDialog::ContactExportDialog(int folder, QWidget *parent)
    : Dialog(tr("Export contacts"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
{
    setObjectName(QStringLiteral("contactExportDialog"));
    auto *layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(8);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("Contacts of:")));
    m_folder = new QComboBox;
    m_folder->setObjectName(QStringLiteral("m_folderCombo"));
    for (int id : IAddressBook::instance()->exportableGroupFolders())
        m_folder->addItem(ContactFields::oneLine(IGroupFolderInfo::instance()->getGroupFolderName(static_cast<unsigned>(id))), id);
    // findData gives -1 when the folder is not among the exportable ones; the first entry is taken
    // then.
    const int current = m_folder->findData(folder);
    m_folder->setCurrentIndex(current >= 0 ? current : 0);
    folderRow->addWidget(m_folder, 1);
    layout->addLayout(folderRow);

    layout->addWidget(new QLabel(tr("Fields to write:")));
    auto *grid = new QGridLayout;
    const QStringList labels = ContactFields::labels();
    for (int field = 0; field < labels.size(); ++field) {
        auto *box = new QCheckBox(labels[field]);
        box->setObjectName(QStringLiteral("m_fieldBox%1").arg(field));
        // Checked before the connect below, so filling the grid does not run the handler. With
        // every box on, OK needs no first update.
        box->setChecked(true);
        // The local list of the same name hides the method here, hence the explicit this.
        connect(box, &QCheckBox::toggled, this, [this] { button(QMessageBox::Ok)->setEnabled(!this->labels().isEmpty()); });
        m_fields.append(box);
        // Three boxes to a row: field 7 lands in row 2, column 1, both counted from 0.
        grid->addWidget(box, field / 3, field % 3);
    }
    layout->addLayout(grid);
    resize(520, 360);
}

int ContactExportDialog::folder() const
{
    return m_folder->currentData().toInt();
}

QVector<QString> ContactExportDialog::labels() const
{
    QVector<QString> out;
    for (QCheckBox *box : m_fields)
        if (box->isChecked())
            out.append(box->text());
    return out;
}

void ContactExportDialog::run(QWidget *parent, int folder)
{
    ContactExportDialog dialog(folder, parent);
    if (dialog.exec() != QMessageBox::Ok)
        return;
    const QString title = tr("Export contacts");
    const QString path = ChooseSaveFileName(parent, title, QDir::home().filePath(QStringLiteral("contacts.csv")),
                                            tr("Contact lists (*.csv)"));
    // An empty path means the chooser was cancelled; nothing is written and no box appears.
    if (path.isEmpty())
        return;
    // Zero is success; any other result shows the warning.
    if (IAddressBook::instance()->exportTo(dialog.folder(), dialog.labels(), path) == 0)
        Messagebox::information(title, tr("The contacts were written to %1.").arg(path), QMessageBox::Ok,
                                QMessageBox::Ok, parent);
    else
        Messagebox::warning(title, tr("The contacts could not be written to %1.").arg(path), QMessageBox::Ok,
                            QMessageBox::Ok, parent);
}
