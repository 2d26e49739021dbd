/*
 * Shows the progress of a backup that runs on a thread of its own. The constructor builds the
 * widgets, registers on the bus and starts the thread; percentages travel from the bus through
 * notifyCallback and sigNotify to slotNotify, and the final result arrives in slotFinished. The
 * destructor sets the cancel flag and waits for the thread, so destroying the window can block for
 * a while.
 */
#include "RemovalFile.h"

#include "Drives.h"

#include "base/Notify.h"
#include "basewidgets/TextUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

RemovalFile::RemovalFile(const QString &target, QWidget *parent)
    : Dialog(tr("Nimboremoval"), QMessageBox::Cancel, QMessageBox::Cancel, parent), m_target(target)
{
    setObjectName(QStringLiteral("RemovalFile"));
    // The window owns the labels as their parent; the object names let a style sheet or findChild
    // pick them out.
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_pBackGroundLab = label("m_pBackGroundLab");
    m_pGifLab = label("m_pGifLab");
    m_pUsbLab = label("m_pUsbLab");
    m_pGressLab = label("m_pGressLab");
    m_pProgressLab = label("m_pProgressLab");
    m_pProgressLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setObjectName(QStringLiteral("m_pProgressBar"));
    m_pProgressBar->setRange(0, 100);
    // The number is shown by m_pProgressLab instead.
    m_pProgressBar->setTextVisible(false);
    m_movie = new QMovie(QStringLiteral(":/rs/mainframe/udisk_installing.gif"), QByteArray(), this);
    m_pGifLab->setMovie(m_movie);
    m_pBackGroundLab->setPixmap(QPixmap(QStringLiteral(":/rs/mainframe/computer.png")));
    m_pUsbLab->setPixmap(QPixmap(QStringLiteral(":/images/wjj.png")));
    m_movie->start();

    auto *layout = new QVBoxLayout(contentWidget());
    layout->setSpacing(0);
    layout->setContentsMargins(20, 1, 10, 10);
    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(0);
    pictures->setContentsMargins(45, 50, 45, 50);
    pictures->addWidget(m_pBackGroundLab);
    pictures->addSpacing(40);
    pictures->addWidget(m_pGifLab);
    pictures->addWidget(m_pUsbLab);
    layout->addLayout(pictures);
    layout->addWidget(m_pGressLab);
    layout->addSpacing(10);
    layout->addWidget(m_pProgressBar);
    layout->addSpacing(10);
    layout->addWidget(m_pProgressLab);
    layout->addStretch();

    setStyleSheet(ReadAllText(QStringLiteral(":/qss/removalfile.qss")));
    setFixedSize(500, 380);
    m_pGressLab->setText(tr("ready now:") + m_target);
    m_pProgressLab->setText(QStringLiteral("0%"));

    // Listen before the worker starts, so its first percentage is shown too.
    connect(this, &RemovalFile::sigNotify, this, &RemovalFile::slotNotify);
    // The bus keeps a bare pointer to this window, so the destructor has to take it back.
    AddNotify(kBackupNotifyType, &RemovalFile::notifyCallback, this);
    startBackupThread();
}

RemovalFile::~RemovalFile()
{
    // The order matters. The thread uses m_cancel and this window, so it must have ended before
    // either goes, and destroying a std::thread that is still joinable would end the program. The
    // callback is removed once the thread can send nothing more.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    DeleteNotify(&RemovalFile::notifyCallback, this);
    disconnect();
}

void RemovalFile::notifyCallback(int code, void *data, void *context)
{
    // May run on the worker's thread, so it touches no widget. The signal carries a copy of the
    // number, and Qt queues the slot when the emitting thread is not the window's.
    if (code == kBackupNotifyProgress && data)
        emit static_cast<RemovalFile *>(context)->sigNotify(*static_cast<int *>(data));
}

void RemovalFile::startBackupThread()
{
    // appDir must already be filled by appDirectory. The thread gets its own copies of the strings
    // and does not read the global.
    const BackupTools tools = BackupTools::fromConfig(appDir);
    const QString programFolder = appDir;
    const QString target = m_target;
    m_worker = std::thread([this, tools, programFolder, target] {
        const BackupResult r = runBackupWorker(tools, programFolder, target, m_cancel);
        // Called by name, so slotFinished has to stay a slot with exactly these argument types.
        // Queuing it runs it on the window's thread.
        QMetaObject::invokeMethod(this, "slotFinished", Qt::QueuedConnection, Q_ARG(bool, r.ok),
                                  Q_ARG(int, r.percent), Q_ARG(QString, r.error));
    });
}

void RemovalFile::slotNotify(int percent)
{
    m_pProgressLab->setText(QString::number(percent) + QLatin1Char('%'));
    m_pProgressBar->setValue(percent);
    // 100 is sent once the backup file is in place, so the button changes here and slotFinished
    // has no text to set on success.
    if (percent == 100)
        setBtnText(QMessageBox::Cancel, tr("finish"));
}

void RemovalFile::slotFinished(bool ok, int percent, const QString &error)
{
    m_succeeded = ok;
    if (ok)
        return;
    // Sets the percentage again from the result, so the display matches the point where the worker
    // stopped.
    m_pProgressLab->setText(QString::number(percent) + QLatin1Char('%'));
    m_pProgressBar->setValue(percent);
    m_pGressLab->setText(tr("backup failed: ") + error);
    setBtnText(QMessageBox::Cancel, tr("close"));
}
