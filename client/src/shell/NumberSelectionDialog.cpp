/*
 * Offers all waiting mails or a number picked from a list, and turns the answer into one integer.
 * The constructor fills the widgets from the folder's name and count, then lays them out, then
 * preselects the partial choice. The caller runs the dialog and reads count() while the object
 * still exists.
 */
#include "shell/NumberSelectionDialog.h"

// Built once per edition (client/CMakeLists.txt).

#include "services/ShellServices.h"

#include "basewidgets/ComboBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// 100, 200, ... while not above the number and not above 600.
QStringList hundreds(int number)
{
    QStringList items;
    // 350 gives 100, 200, 300; 750 stops at 600; below 100 the list stays empty.
    for (int value = 100; value <= number && value <= 600; value += 100)
        items << QString::number(value);
    return items;
}

} // namespace

NumberSelectionDialog::NumberSelectionDialog(int folderId, int number, QWidget *parent)
#ifdef ORVANA_UDISK_EDITION
    : Dialog(tr("inline sync"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
#else
    : Dialog(tr("Collect Mail"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
#endif
    , m_label(new QLabel)
    , m_all(new QRadioButton)
    , m_recent(new QRadioButton)
    , m_countBox(new ComboBox)
    , m_number(number)
{
    createWidgets(folderId, number);
    initUi();
    // Follows initUi, which puts both radio buttons under one parent; that makes them exclude each
    // other.
    m_recent->setChecked(true);
#ifdef ORVANA_UDISK_EDITION
    setBtnText(QMessageBox::Ok, tr("next step"));
#endif
}

QStringList NumberSelectionDialog::countItems(int number)
{
    QStringList items = hundreds(number);
    // 350 is added after 300, and 40 becomes the only entry. For 700 the list ends at 600.
    if (number % 100 != 0)
        items << QString::number(number);
    return items;
}

void NumberSelectionDialog::createWidgets(int folderId, int number)
{
    ShellServices *services = ShellServices::instance();
    const QString folder = services->folderName(folderId);
#ifdef ORVANA_UDISK_EDITION
    // Both values go in with one arg call, so a folder name that itself contains %2 stays intact.
    m_label->setText(tr("In %1,there are %2 mails not sync.").arg(folder, QString::number(number)));
    m_all->setText(tr("sync All"));
    m_recent->setText(tr("sync Recently"));
    m_countBox->addItems(hundreds(number));
    // The configured receive count is proposed, added when it is not offered
    // (also 0 when none is configured).
    const QString configured = QString::number(services->item(28).toInt());
    if (m_countBox->findText(configured, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        m_countBox->addItem(configured);
    m_countBox->setCurrentText(configured);
    // Comes after the selection: 350 mails with 150 configured give 100, 200, 300, 150, 350, with
    // 150 shown.
    if (number % 100 != 0)
        m_countBox->addItem(QString::number(number));
#else
    m_label->setText(tr("In %1,there are %2 mails not received.").arg(folder, QString::number(number)));
    m_all->setText(tr("Collect All"));
    m_recent->setText(tr("Collect Recently"));
    m_countBox->addItems(countItems(number));
#endif
    m_label->setWordWrap(true);
    accountLabel()->setText(services->accountDisplayName(services->accountOfFolder(folderId)));
    accountLabel()->setVisible(!accountLabel()->text().isEmpty());
}

void NumberSelectionDialog::initUi()
{
    setFixedSize(410, 210);
    // Between the base dialog's title and button rows about 115 pixels stay:
    // the text (two lines at most) and the choice row must fit in them.
    auto *layout = new QVBoxLayout(contentWidget());
    layout->setSpacing(12);
    layout->setContentsMargins(20, 12, 10, 8);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_all);
    row->addStretch();
    row->addWidget(m_recent);
    m_countBox->setFixedWidth(70);
    row->addWidget(m_countBox, 0, Qt::AlignCenter);
    row->addWidget(new QLabel(tr("mails")));
    row->addSpacing(10);
    // The row's widgets were made without a parent; joining the content widget's layout makes them
    // its children, deleted with it.
    layout->addLayout(row);
}

int NumberSelectionDialog::count() const
{
    if (m_all->isChecked()) {
#ifdef ORVANA_UDISK_EDITION
        return m_number;
#else
        return -1;
#endif
    }
    // A text that is not a number gives 0, distinct from the desktop edition's -1 for all.
    return m_countBox->currentText().toInt();
}
