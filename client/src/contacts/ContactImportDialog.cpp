// The contact import: the file, the column mapping, the group, the result.
#include "contacts/ContactImportDialog.h"

#include "contacts/ContactFields.h"

#include "kelvane/IAddressBook.h"
#include "kelvane/IGroupFolderInfo.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rows of the result box; the rest are counted.
constexpr int kShownFailures = 20;
// Stands in the group combo's item data where the other entries hold a folder id, so it must stay
// a value no real group has. run() accepts only ids above 0 for a new group.
constexpr int kNewGroup = -1;

// The address book's import modes and the reasons of a refused row.
const auto kKeepStored = static_cast<eImportRosterType>(0);
const auto kOverwriteStored = static_cast<eImportRosterType>(1);
constexpr int kNoAddress = 0;
constexpr int kAddressStored = 1;
constexpr int kCorporateAddress = 2;

// A contact list is text: a NUL among its first bytes tells a file of
// another kind (a picture, an archive) before it is read as rows.
bool looksLikeText(const QString &path)
{
    // A file that cannot be opened counts as not text, so run() shows the same failure text for
    // it. An empty file passes here and is left to fileFields().
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !file.read(4096).contains('\0');
}

// Carries the import's result from the notification handler back to run(), which owns it on its
// stack and hands its address over as the context.
struct ImportOutcome {
    bool posted = false;
    int count = 0;
    std::multimap<QString, eImportRosterFailCode> failures;
};

// Runs as a notification handler, so the context must be the ImportOutcome that run() registered.
// Other codes and a notification without data are ignored. Count and failures are copied out, so
// run() can use them after the handler is removed.
void onImported(int code, void *data, void *context)
{
    if (code != kContactsImported || !data)
        return;
    auto *outcome = static_cast<ImportOutcome *>(context);
    const auto *result = static_cast<const RosterImportResult *>(data);
    outcome->posted = true;
    outcome->count = result->count;
    outcome->failures = result->failures;
}

// Switches on the number, since the reasons are named by the constants above. An unknown code
// gives an empty reason, and the row is then listed by its name alone.
QString reasonOf(eImportRosterFailCode code)
{
    switch (static_cast<int>(code)) {
    case kNoAddress:
        return ContactImportDialog::tr("no e-mail address");
    case kAddressStored:
        return ContactImportDialog::tr("the address is in the address book already");
    case kCorporateAddress:
        return ContactImportDialog::tr("the address belongs to the corporate directory");
    default:
        return QString();
    }
}

// Builds the result box's text: the added count, then the refused rows if there are any. The
// failures are a multimap keyed by name, so they come out sorted, and several rows with the same
// name are all kept.
QString resultText(const ImportOutcome &outcome)
{
    QStringList lines;
    lines << ContactImportDialog::tr("Contacts added: %1").arg(outcome.count);
    if (!outcome.failures.empty()) {
        lines << ContactImportDialog::tr("Rows not imported: %1").arg(outcome.failures.size());
        int shown = 0;
        for (const auto &failure : outcome.failures) {
            // The test comes before the row is written, so it is true on the 21st failure. With 25
            // failures, 20 are listed and the last line says 5 more; with exactly 20 there is no
            // such line.
            if (shown++ == kShownFailures) {
                lines << ContactImportDialog::tr("… and %1 more").arg(int(outcome.failures.size()) - kShownFailures);
                break;
            }
            // Names come from the file, so they are put on one line and cut to 40 characters to
            // keep the box readable.
            const QString name = failure.first.isEmpty() ? ContactImportDialog::tr("(no name)")
                                                         : ContactFields::oneLine(failure.first).left(40);
            // The two texts go in with one arg() call, which replaces both marks in one pass. With
            // chained calls a "%2" inside a name would be taken for the second mark.
            lines << QStringLiteral("%1: %2").arg(name, reasonOf(failure.second));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString ContactImportDialog::failureText()
{
    return tr("This file cannot be imported: it is not a comma-separated contact list with a header line, or it "
              "is larger than the import takes. Nothing was added.");
}

ContactImportDialog::ContactImportDialog(const QString &path, const QVector<QString> &columns, int folder,
                                         QWidget *parent)
    : Dialog(tr("Import contacts"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_columns(columns)
{
    setObjectName(QStringLiteral("contactImportDialog"));
    const QStringList labels = ContactFields::labels();

    auto *layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(8);
    auto *file = new QLabel(tr("File: %1").arg(path));
    // Without this a path that looks like markup would be shown as rich text.
    file->setTextFormat(Qt::PlainText);
    file->setWordWrap(true);
    layout->addWidget(file);
    layout->addWidget(new QLabel(tr("Choose the contact field each column fills:")));

    m_table = new QTableWidget(columns.size(), 2);
    m_table->setObjectName(QStringLiteral("m_mappingTable"));
    m_table->setHorizontalHeaderLabels({tr("Column of the file"), tr("Contact field")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 200);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < columns.size(); ++row) {
        // Only the shown cell is put on one line; m_columns keeps the names as the file gave them,
        // for mapping().
        auto *name = new QTableWidgetItem(ContactFields::oneLine(columns[row]));
        m_table->setItem(row, 0, name);
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("m_fieldCombo%1").arg(row));
        // Entry 0 leaves the column out, so every label sits one place after its field number.
        // mapping() relies on this when it takes only indexes above 0.
        combo->addItem(tr("(do not import)"));
        combo->addItems(labels);
        // A column named like a field fills it.
        const int same = labels.indexOf(columns[row].trimmed());
        // The label at position 1 is entry 2 of the combo; a column that matches no label starts
        // as not imported.
        combo->setCurrentIndex(same >= 0 ? same + 1 : 0);
        // Connected after the preselection: updateOkButton() reads m_group and m_newGroup, which
        // are not created until further down.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ContactImportDialog::updateOkButton);
        m_table->setCellWidget(row, 1, combo);
    }
    layout->addWidget(m_table, 1);

    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(tr("Into the group:")));
    m_group = new QComboBox;
    m_group->setObjectName(QStringLiteral("m_groupCombo"));
    for (int id : IAddressBook::instance()->importableGroupFolders())
        m_group->addItem(ContactFields::oneLine(IGroupFolderInfo::instance()->getGroupFolderName(static_cast<unsigned>(id))), id);
    // Added last and without condition, so the combo is never empty and the fallback to entry 0
    // holds. With no importable group, this entry is the one selected.
    m_group->addItem(tr("New group"), kNewGroup);
    const int current = m_group->findData(folder);
    m_group->setCurrentIndex(current >= 0 ? current : 0);
    groupRow->addWidget(m_group, 1);
    m_newGroup = new QLineEdit;
    m_newGroup->setObjectName(QStringLiteral("m_newGroupEdit"));
    m_newGroup->setPlaceholderText(tr("Name of the new group"));
    m_newGroup->setMaxLength(64);
    groupRow->addWidget(m_newGroup, 1);
    layout->addLayout(groupRow);
    // The name edit is usable only for a new group, and each change of group also decides again
    // whether OK is.
    auto followGroup = [this] {
        m_newGroup->setEnabled(m_group->currentData().toInt() == kNewGroup);
        updateOkButton();
    };
    connect(m_group, QOverload<int>::of(&QComboBox::currentIndexChanged), this, followGroup);
    connect(m_newGroup, &QLineEdit::textChanged, this, &ContactImportDialog::updateOkButton);

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(tr("When an address is stored already:")));
    // The two buttons exclude each other because they end up under the same parent. One is checked
    // from the start, so overwrite() has to look at only one of them.
    m_keep = new QRadioButton(tr("keep the stored contact"));
    m_keep->setObjectName(QStringLiteral("m_keepButton"));
    m_keep->setChecked(true);
    m_overwrite = new QRadioButton(tr("overwrite it"));
    m_overwrite->setObjectName(QStringLiteral("m_overwriteButton"));
    modeRow->addWidget(m_keep);
    modeRow->addWidget(m_overwrite);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);
    resize(560, 480);
    // The group was preselected before its signal was connected, so the first state of the name
    // edit and of OK is set by hand here.
    followGroup();
}

QComboBox *ContactImportDialog::fieldCombo(int column) const
{
    // The cell widget is null for a column outside the table, and so is the result of the cast;
    // callers check for it.
    return qobject_cast<QComboBox *>(m_table->cellWidget(column, 1));
}

// Pairs the file's own column name with the chosen label, in column order. The names come from
// m_columns and not from the table, whose cells may differ from the header after oneLine(). An
// empty result keeps OK disabled.
QVector<std::pair<QString, QString>> ContactImportDialog::mapping() const
{
    QVector<std::pair<QString, QString>> out;
    for (int row = 0; row < m_columns.size(); ++row) {
        const QComboBox *combo = fieldCombo(row);
        if (combo && combo->currentIndex() > 0)
            out.append({m_columns[row], combo->currentText()});
    }
    return out;
}

int ContactImportDialog::targetFolder() const
{
    return m_group->currentData().toInt();
}

QString ContactImportDialog::newGroupName() const
{
    // A name of spaces alone becomes empty here, so it does not enable OK.
    return ContactFields::oneLine(m_newGroup->text()).trimmed();
}

bool ContactImportDialog::overwrite() const
{
    return m_overwrite->isChecked();
}

void ContactImportDialog::updateOkButton()
{
    // An existing group needs no name; a new one does. At least one column must be mapped as well.
    const bool group = targetFolder() != kNewGroup || !newGroupName().isEmpty();
    if (QPushButton *ok = button(QMessageBox::Ok))
        ok->setEnabled(group && !mapping().isEmpty());
}

// Goes from the file chooser over the mapping dialog to the import and its result box. Every early
// return comes before the address book is changed, except when the import itself fails, and that
// path takes back the group it made. A new group is made only after OK, so cancelling leaves none
// behind.
void ContactImportDialog::run(QWidget *parent, int folder)
{
    const QString title = tr("Import contacts");
    const QString path =
        ChooseOpenFileName(parent, title, QString(), tr("Contact lists (*.csv *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    IAddressBook *book = IAddressBook::instance();
    // The text check comes first, so a file of another kind is not parsed at all. Both refusals
    // give an empty list and end in the same message.
    const QVector<QString> columns = looksLikeText(path) ? book->fileFields(path) : QVector<QString>();
    if (columns.isEmpty()) {
        Messagebox::warning(title, failureText(), QMessageBox::Ok, QMessageBox::Ok, parent);
        return;
    }
    ContactImportDialog dialog(path, columns, folder, parent);
    if (dialog.exec() != QMessageBox::Ok)
        return;

    IGroupFolderInfo *folders = IGroupFolderInfo::instance();
    int target = dialog.targetFolder();
    // Kept apart, since target is overwritten with the new id below and the failure path must
    // still know that the group was made here.
    const bool made = target == kNewGroup;
    if (made) {
        target = static_cast<int>(folders->newGroupFolderId());
        // The id is compared as a signed number, so zero and anything that turns negative in the
        // cast count as failure.
        if (target <= 0) {
            Messagebox::warning(title, tr("The group could not be made."), QMessageBox::Ok, QMessageBox::Ok, parent);
            return;
        }
        folders->setGroupFolderName(static_cast<unsigned>(target), dialog.newGroupName());
    }
    ImportOutcome outcome;
    // The handler must be registered before import() and removed right after it: the outcome is
    // filled only by a notification that arrives during the call, and its address must not stay
    // registered once this function returns. Removal needs the same handler and context pair.
    AddNotify(kNotifyContactsFile, &onImported, &outcome);
    const int result = book->import(path, dialog.mapping(), target,
                                    dialog.overwrite() ? kOverwriteStored : kKeepStored);
    DeleteNotify(&onImported, &outcome);
    if (result != 0) {
        // Nothing was added: the group made for it goes again.
        if (made)
            folders->deleteGroupFolder(static_cast<unsigned>(target), false);
        Messagebox::warning(title, failureText(), QMessageBox::Ok, QMessageBox::Ok, parent);
        return;
    }
    // A zero result can still come with refused rows; the text lists them under the added count.
    Messagebox::information(title, resultText(outcome), QMessageBox::Ok, QMessageBox::Ok, parent);
}
