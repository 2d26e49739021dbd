#include "shell/NumberSelectionDialog.h"

#include "shell/ShellServices.h"

#include "basewidgets/ComboBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

NumberSelectionDialog::NumberSelectionDialog(int folderId, int number, QWidget *parent)
    : Dialog(tr("Collect Mail"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_label(new QLabel)
    , m_all(new QRadioButton)
    , m_recent(new QRadioButton)
    , m_countBox(new ComboBox)
{
    createWidgets(folderId, number);
    initUi();
    m_recent->setChecked(true);
}

QStringList NumberSelectionDialog::countItems(int number)
{
    QStringList items;
    for (int value = 100; value <= number && value <= 600; value += 100)
        items << QString::number(value);
    if (number % 100 != 0)
        items << QString::number(number);
    return items;
}

void NumberSelectionDialog::createWidgets(int folderId, int number)
{
    ShellServices *services = ShellServices::instance();
    m_label->setText(tr("In %1,there are %2 mails not received.")
                         .arg(services->folderName(folderId), QString::number(number)));
    m_label->setWordWrap(true);
    m_all->setText(tr("Collect All"));
    m_recent->setText(tr("Collect Recently"));
    m_countBox->addItems(countItems(number));
    accountLabel()->setText(services->accountDisplayName(services->accountOfFolder(folderId)));
    accountLabel()->setVisible(!accountLabel()->text().isEmpty());
}

void NumberSelectionDialog::initUi()
{
    setFixedSize(410, 210);
    auto *layout = new QVBoxLayout(contentWidget());
    layout->setSpacing(30);
    layout->setContentsMargins(20, 38, 10, 38);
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
    row->addSpacing(40);
    layout->addLayout(row);
}

int NumberSelectionDialog::count() const
{
    if (m_all->isChecked())
        return -1;
    return m_countBox->currentText().toInt();
}
