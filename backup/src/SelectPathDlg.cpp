/*
 * Lets the person choose the target folder and runs the backup from there. The constructor
 * measures the program folder once and proposes a target; slotRemoval compares that size with the
 * space free at the moment of the click, shows the progress window and then starts the client
 * again. Measuring also fills the global appDir, which the later steps read.
 */
#include "SelectPathDlg.h"

#include "BackupWorker.h"
#include "Drives.h"
#include "RemovalFile.h"

#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

SelectPathDlg::SelectPathDlg(QWidget *parent)
    : Dialog(tr("Nimboremoval"), QMessageBox::No, QMessageBox::No, parent), m_needed(neededCapacity())
{
    setObjectName(QStringLiteral("SelectPathDlg"));
    m_pTipLab = new QLabel(this);
    m_pTipLab->setObjectName(QStringLiteral("m_pTipLab"));
    m_pLineEdit = new QLineEdit(this);
    m_pLineEdit->setObjectName(QStringLiteral("m_pLineEdit"));
    // The path changes only through the folder chooser, not by typing.
    m_pLineEdit->setReadOnly(true);
    m_pSelectBtn = new QPushButton(this);
    m_pSelectBtn->setObjectName(QStringLiteral("m_pSelectBtn"));
    m_pRemovalBtn = new QPushButton(this);
    m_pRemovalBtn->setObjectName(QStringLiteral("m_pRemovalBtn"));

    auto *layout = new QVBoxLayout(contentWidget());
    layout->setSpacing(0);
    layout->setContentsMargins(20, 1, 10, 20);
    layout->addStretch();
    layout->addWidget(m_pTipLab);
    layout->addSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pLineEdit);
    row->addSpacing(10);
    row->addWidget(m_pSelectBtn);
    row->addSpacing(10);
    row->addWidget(m_pRemovalBtn);
    layout->addLayout(row);

    // The base dialog's button row is not needed beside the window's own buttons; the search gives
    // null if there is no such row.
    if (QWidget *buttons = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttons->hide();
    setStyleSheet(ReadAllText(QStringLiteral(":/qss/selectpathdlg.qss")));
    setFixedSize(500, 380);

    m_pTipLab->setText(tr("need capacity") + GetHumanSize(m_needed));
    m_pSelectBtn->setText(tr("change path"));
    m_pRemovalBtn->setText(tr("start removal"));
    m_pLineEdit->setText(defaultTarget().root);

    connect(m_pSelectBtn, &QPushButton::clicked, this, &SelectPathDlg::slotSelctPath);
    connect(m_pRemovalBtn, &QPushButton::clicked, this, &SelectPathDlg::slotRemoval);
}

void SelectPathDlg::slotSelctPath()
{
    // A folder reached through a link keeps the path the person chose.
    const QString folder = ChooseDirectory(this, tr("Open Directory"), QString(),
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty answer means the chooser was cancelled, and the earlier path stays.
    if (!folder.isEmpty())
        m_pLineEdit->setText(folder);
}

void SelectPathDlg::slotRemoval()
{
    const QString target = m_pLineEdit->text();
    const qint64 available = freeSpaceOf(target);
    // Exactly enough space passes. A volume that cannot be read counts as 0 bytes free, so a
    // program folder with files in it is refused. The window stays open for another choice.
    if (m_needed > available) {
        Messagebox::critical(tr("Nimbo mail removal"), tr("need larger"), QMessageBox::Ok, QMessageBox::Ok, nullptr);
        return;
    }
    // Closes this window before the progress window opens. The object itself lives on in main, so
    // the rest of the slot can still use it.
    accept();
    {
        // The inner block matters: its end destroys the progress window, which stops and joins the
        // worker. The client therefore starts only when nothing is reading the program folder any
        // more.
        RemovalFile progress(target);
        progress.exec();
    }
    // The client was closed for the backup: start it again, whatever happened.
    const BackupTools tools = BackupTools::fromConfig(appDir);
    // Detached, so the client keeps running after this program ends.
    QProcess::startDetached(tools.client, {}, appDir);
}
