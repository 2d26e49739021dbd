/*
 * Shows a running USB-disk installation and its outcome. A bus post enters through notifyCallback,
 * is filtered and copied by eventOf, and reaches slotNotify or slotInstallFailed as a signal;
 * applyEvent takes a stored post to the same two slots without the bus. Both slots check m_ended
 * first, so the first ending shown is final. slotNotify also keeps the number of mails still to
 * come, which slotJump quotes when it asks whether to skip them.
 */
#include "udisk/UDiskDloadCopyFile.h"

#include "udisk/UDiskMetaTypes.h"

#include "services/ShellServices.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include "base/Notify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The one filter for posts, used by this page's callback and by UDiskInstallWizard's, so both
// listeners accept the same codes. `event` is reset before anything else, so a false return leaves
// only `code` set and nothing from an earlier post.
bool UDiskDloadCopyFile::eventOf(int code, const void *data, Event &event)
{
    event = Event();
    event.code = code;
    switch (code) {
    case kUDiskProgress:
        if (!data)
            return false;
        event.progress = *static_cast<const UDiskMail::UDISK_INSTALL_PARAMS *>(data);
        return true;
    case kUDiskInstallFailed:
        // A failure posted without a datum still counts: the reason then stays at
        // UDISK_FAIL_OTHER. A progress post without one has nothing to show and is refused above.
        if (data)
            event.reason = *static_cast<const int *>(data);
        return true;
    case kUDiskFreeSpaceFailed:
    case kUDiskLowSpace:
        return true;
    default:
        return false;
    }
}

UDiskDloadCopyFile::UDiskDloadCopyFile(QWidget *parent)
    : Dialog(tr("Nimboudisk"), QMessageBox::Cancel, QMessageBox::Cancel, parent)
    , m_pBackGroundLab(MakeNamed<QLabel>("m_pBackGroundLab"))
    , m_pGifLab(MakeNamed<QLabel>("m_pGifLab"))
    , m_pUsbLab(MakeNamed<QLabel>("m_pUsbLab"))
    , m_pGressLab(MakeNamed<QLabel>("m_pGressLab"))
    , m_pReasonLab(MakeNamed<QLabel>("m_pReasonLab"))
    , m_pTipsLab(MakeNamed<QLabel>("m_pTipsLab"))
    , m_pJumpBtn(new QPushButton)
    , m_pProgressBar(new QProgressBar)
    , m_pProgressLab(MakeNamed<QLabel>("m_pProgressLab"))
    , m_movie(std::make_unique<QMovie>(QStringLiteral(":/rs/mainframe/udisk_installing.gif")))
{
    InitShellResources();
    m_pJumpBtn->setObjectName(QStringLiteral("m_pJumpBtn"));
    m_pProgressBar->setObjectName(QStringLiteral("m_pProgressBar"));
    m_pProgressBar->setTextVisible(false);
    m_pTipsLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pProgressLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pReasonLab->setWordWrap(true);
    // QLabel does not take ownership of a movie, so m_movie has to keep it alive for the page.
    m_pGifLab->setMovie(m_movie.get());
    m_pBackGroundLab->setFixedSize(120, 101);
    m_pGifLab->setFixedSize(120, 101);
    m_pGifLab->setAlignment(Qt::AlignCenter);
    m_pUsbLab->setFixedSize(51, 110);
    m_movie->start();

    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(0);
    pictures->setContentsMargins(45, 30, 45, 20);
    pictures->addWidget(m_pBackGroundLab);
    pictures->addSpacing(40);
    pictures->addWidget(m_pGifLab);
    pictures->addWidget(m_pUsbLab);

    auto *status = new QHBoxLayout;
    status->setSpacing(0);
    status->setContentsMargins(0, 0, 0, 0);
    status->addWidget(m_pGressLab);
    status->addStretch();
    status->addWidget(m_pTipsLab);
    status->addWidget(m_pJumpBtn);

    // Handing contentWidget() to the layout installs it there; the widgets, made without a parent,
    // become children of contentWidget(), which then deletes them.
    auto *content = new QVBoxLayout(contentWidget());
    content->setSpacing(0);
    content->setContentsMargins(20, 1, 10, 10);
    content->addLayout(pictures);
    content->addLayout(status);
    content->addWidget(m_pReasonLab);
    content->addSpacing(10);
    content->addWidget(m_pProgressBar);
    content->addSpacing(10);
    content->addWidget(m_pProgressLab);
    content->addStretch();

    // Hidden outright, so that showing the page does not bring them up with it. The jump button
    // and its tip appear with the first download step, the reason only on a failure that has a
    // text.
    m_pJumpBtn->hide();
    m_pTipsLab->hide();
    m_pReasonLab->hide();
    // Appended to the present sheet, because setStyleSheet replaces the whole of it and the rules
    // set so far would be lost.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/udiskdloadcopyfile.qss")));
    setFixedSize(500, 380);
    getTitleBar()->setPopuParam(true);

    m_pGressLab->setText(tr("ready now:"));
    m_pJumpBtn->setText(tr("jump"));
    m_pTipsLab->setText(tr("wait up"));
    m_pProgressLab->setText(QStringLiteral("0%"));

    connect(this, &UDiskDloadCopyFile::sigNotify, this, &UDiskDloadCopyFile::slotNotify);
    connect(this, &UDiskDloadCopyFile::sigInstallFailed, this, &UDiskDloadCopyFile::slotInstallFailed);
    connect(m_pJumpBtn, &QPushButton::clicked, this, &UDiskDloadCopyFile::slotJump);
    qRegisterMetaType<UDiskMail::UDISK_INSTALL_PARAMS>("UDiskMail::UDISK_INSTALL_PARAMS");
    // Registered last, with the widgets and connections in place, because posts may arrive from
    // another thread from here on. The metatype registered above lets the progress data travel in
    // a queued signal.
    AddNotify(kNotifyUDisk, &UDiskDloadCopyFile::notifyCallback, this);
}

UDiskDloadCopyFile::~UDiskDloadCopyFile()
{
    disconnect();
    // The bus was given a raw pointer to this page, so the registration must go before the object
    // does.
    DeleteNotify(&UDiskDloadCopyFile::notifyCallback, this);
    m_movie->stop();
}

// May run on a foreign thread, so it touches no widget. The connections are automatic ones: a post
// from another thread is queued to the page's thread, one from the page's own thread runs the slot
// at once.
void UDiskDloadCopyFile::notifyCallback(int code, void *data, void *context)
{
    Event event;
    if (!eventOf(code, data, event))
        return;
    auto *page = static_cast<UDiskDloadCopyFile *>(context);
    if (code == kUDiskProgress)
        emit page->sigNotify(event.progress);
    else
        emit page->sigInstallFailed(event.code, event.reason);
}

void UDiskDloadCopyFile::applyEvent(const Event &event)
{
    if (event.code == kUDiskProgress)
        slotNotify(event.progress);
    else
        slotInstallFailed(event.code, event.reason);
}

void UDiskDloadCopyFile::slotNotify(UDiskMail::UDISK_INSTALL_PARAMS param)
{
    if (m_ended)
        return;
    switch (param.step) {
    case kUDiskStepPreparing:
        m_pGressLab->setText(tr("ready now:"));
        break;
    case kUDiskStepDownloading:
        m_pGressLab->setText(tr("current status:(%1/%2)").arg(param.current).arg(param.total));
        m_pJumpBtn->show();
        m_pTipsLab->show();
        // Kept for slotJump's question: with current 45 of total 120, 75 mails are still to come.
        m_notDownloaded = param.total - param.current;
        break;
    case kUDiskStepCopyingApp:
        m_pGressLab->setText(tr("installing udisk now"));
        m_pJumpBtn->hide();
        m_pTipsLab->hide();
        break;
    case kUDiskStepExporting:
        m_pGressLab->setText(tr("copy yonder data"));
        break;
    case kUDiskStepFinishing:
        m_pGressLab->setText(tr("load security"));
        break;
    case kUDiskStepFinished:
        // This step returns by itself instead of going on to the shared code below, which would
        // still write to the percentage label hidden here.
        m_ended = true;
        m_pGressLab->setText(tr("install finish"));
        m_pJumpBtn->hide();
        m_pTipsLab->hide();
        m_pProgressLab->hide();
        m_pProgressBar->setRange(0, param.maximum);
        m_pProgressBar->setValue(param.percent);
        setBtnText(QMessageBox::Cancel, tr("finish"));
        return;
    default:
        break;
    }
    // Without a maximum the division below would be by zero, and QProgressBar shows a range of 0
    // to 0 as a busy bar. The words of the step have been updated all the same.
    if (param.maximum <= 0)
        return;
    m_pProgressBar->setRange(0, param.maximum);
    m_pProgressBar->setValue(param.percent);
    // `percent` counts in units of `maximum`, so it is scaled here: 30 of 200 gives 3000 / 200,
    // shown as 15%. Integer division drops the fraction, so 2 of 3 shows 66%.
    m_pProgressLab->setText(QStringLiteral("%1%").arg(param.percent * 100 / param.maximum));
}

void UDiskDloadCopyFile::slotInstallFailed(int code, int reason)
{
    if (m_ended)
        return;
    m_ended = true;
    // Stays empty for kUDiskFreeSpaceFailed and for reasons without a text of their own; the
    // reason label is then hidden and "install failed" stands alone.
    QString line;
    if (code == kUDiskLowSpace) {
        line = tr("capacity have full, should clear data");
    } else if (code == kUDiskInstallFailed) {
        switch (reason) {
        case UDISK_FAIL_NO_SPACE: line = tr("the disk is full"); break;
        case UDISK_FAIL_DISK_GONE: line = tr("the disk was removed"); break;
        case UDISK_FAIL_READ_ONLY: line = tr("the disk is read-only"); break;
        default: break;
        }
    }
    m_pGressLab->setText(tr("install failed"));
    m_pReasonLab->setText(line);
    m_pReasonLab->setVisible(!line.isEmpty());
    m_pJumpBtn->hide();
    m_pTipsLab->hide();
    m_pProgressLab->hide();
    setBtnText(QMessageBox::Cancel, tr("certain"));
}

void UDiskDloadCopyFile::slotJump()
{
    if (Messagebox::information(tr("NimboYonder"), tr("have %1 mail not download").arg(m_notDownloaded),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return;
    // The download may have ended while the question was open.
    if (m_ended || m_pJumpBtn->isHidden())
        return;
    // With false the installation goes on without the remaining mails, whereas
    // UDiskInstallWizard::cancel passes true to end it. The text and the button change at once, to
    // the same state that slotNotify sets when the copying step arrives.
    ShellServices::instance()->cancelInstall(false);
    m_pGressLab->setText(tr("installing udisk now"));
    m_pJumpBtn->hide();
    m_pTipsLab->hide();
}
