/*
 * Asks the core how much space the mails need and shows the answer, with a loading page until it
 * comes. The constructor builds three pages in one column, of which one shows at a time, then
 * registers for the answer and only then asks for the count. The answer arrives in a static
 * callback, which passes it on as a signal to the slots that change the page. The first answer,
 * good or bad, settles the page; a one-shot timer offers a way on when none comes.
 */
#include "udisk/UDiskCapacityDialog.h"

#include "udisk/UDiskMetaTypes.h"

#include "services/ShellServices.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include "base/Notify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSyncOfferMs = 60000;
// 0 means the normal delay above. It is read when a dialog is constructed, so a change does not
// reach one already open.
int syncOfferMs = 0;

} // namespace

UDiskCapacityDialog::UDiskCapacityDialog(int mailCount, QWidget *parent)
    : Dialog(tr("inline sync"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_pLoadingWget(new QWidget)
    , m_pCapacityWget(new QWidget)
    , m_pGifLab(MakeNamed<QLabel>("m_pGifLab"))
    , m_pLoadTipLab(MakeNamed<QLabel>("m_pLoadTipLab"))
    , m_pSyncBtn(new QPushButton)
    , m_pTipsLab(MakeNamed<QLabel>("m_pTipsLab"))
    , m_pFreeLab(MakeNamed<QLabel>("m_pFreeLab"))
    , m_pTotalLab(MakeNamed<QLabel>("m_pTotalLab"))
    , m_errorLab(new QLabel)
    , m_movie(std::make_unique<QMovie>(QStringLiteral(":/rs/mainframe/loading.gif")))
    , m_offerTimer(new QTimer(this))
{
    InitShellResources();
    // Appended, so that a sheet already set by the base class stays in force.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/udiskcapacitydialog.qss")));
    m_pLoadingWget->setObjectName(QStringLiteral("m_pLoadingWget"));
    m_pCapacityWget->setObjectName(QStringLiteral("m_pCapacityWget"));
    m_pSyncBtn->setObjectName(QStringLiteral("m_pSyncBtn"));
    m_errorLab->setAlignment(Qt::AlignCenter);
    // The label does not take ownership of the movie; the unique_ptr member keeps it.
    m_pGifLab->setMovie(m_movie.get());

    auto *animation = new QHBoxLayout;
    animation->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    animation->addWidget(m_pGifLab);
    animation->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    animation->setSpacing(0);
    animation->setContentsMargins(0, 40, 0, 0);
    auto *loadingRow = new QHBoxLayout;
    loadingRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    loadingRow->addWidget(m_pLoadTipLab);
    loadingRow->addSpacing(10);
    loadingRow->addWidget(m_pSyncBtn);
    loadingRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *loading = new QVBoxLayout(m_pLoadingWget);
    loading->addLayout(animation);
    loading->addItem(new QSpacerItem(1, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    loading->addLayout(loadingRow);

    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(m_pTotalLab);
    totalRow->addSpacing(40);
    totalRow->addWidget(m_pFreeLab);
    totalRow->addStretch();
    totalRow->setSpacing(0);
    totalRow->setContentsMargins(0, 0, 0, 0);
    auto *capacity = new QVBoxLayout(m_pCapacityWget);
    capacity->addStretch();
    capacity->addWidget(m_pTipsLab);
    capacity->addSpacing(20);
    capacity->addLayout(totalRow);
    capacity->addStretch();
    capacity->setContentsMargins(30, 0, 30, 0);

    auto *content = new QVBoxLayout(contentWidget());
    content->addWidget(m_pLoadingWget);
    content->addWidget(m_pCapacityWget);
    content->addWidget(m_errorLab);
    content->setSpacing(0);
    content->setContentsMargins(1, 1, 1, 1);

    m_pLoadTipLab->setText(tr("count cloud data"));
    m_pTipsLab->setText(tr("sync data num:%1").arg(mailCount));
    m_errorLab->setText(tr("count wrong"));
    m_pSyncBtn->setText(tr("sync now"));
    ShellServices *services = ShellServices::instance();
    const std::vector<MailAccount> accounts = services->accounts();
    if (!accounts.empty())
        textLabel()->setText(QString::fromUtf8(accounts.front().sAccount.c_str()));

    setMinimumSize(410, 240);
    m_pGifLab->setFixedSize(40, 40);
    m_pCapacityWget->hide();
    m_errorLab->hide();
    // The button lies inside the loading page but stays hidden until the timer shows it.
    m_pSyncBtn->hide();
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->hide();

    connect(this, &UDiskCapacityDialog::sigNotify, this, &UDiskCapacityDialog::slotNotify);
    // The signals are emitted on another thread than the one this dialog lives in, so Qt queues
    // them and the slots run on the GUI thread.
    connect(this, &UDiskCapacityDialog::sigWrongTip, this, &UDiskCapacityDialog::slotWrongTip);
    // The animation keeps running whatever stops it.
    connect(m_movie.get(), &QMovie::stateChanged, this, [this](QMovie::MovieState state) {
        // Any stop leads straight to a restart, so this connection has to be cut before the movie
        // can be stopped for good.
        if (state == QMovie::NotRunning)
            m_movie->start();
    });
    connect(m_pSyncBtn, &QPushButton::clicked, this, &UDiskCapacityDialog::slotSync);
    // A queued signal stores a copy of its argument, for which Qt has to know the type.
    qRegisterMetaType<CHECK_CAPACITY>("CHECK_CAPACITY");
    // Registered after the signals are connected and before the count is requested, so that an
    // early answer is not lost.
    AddNotify(kNotifyUDisk, &UDiskCapacityDialog::notifyCallback, this);
    m_movie->start();

    const char drive = services->programDrive();
    // Without an account no count is requested; the loading page then stays until the timer offers
    // "sync now".
    if (!accounts.empty())
        services->countCapacity(drive, accounts.front().iID, mailCount);

    m_offerTimer->setSingleShot(true);
    connect(m_offerTimer, &QTimer::timeout, this, &UDiskCapacityDialog::slotUpdate);
    m_offerTimer->start(syncOfferMs > 0 ? syncOfferMs : kSyncOfferMs);
}

UDiskCapacityDialog::~UDiskCapacityDialog()
{
    // The bus lets go of the dialog's pointer first, so later posts no longer reach it. The movie
    // is disconnected before stop(), or the stateChanged handler would start it again.
    DeleteNotify(&UDiskCapacityDialog::notifyCallback, this);
    disconnect();
    m_movie->disconnect();
    m_movie->stop();
}

void UDiskCapacityDialog::setSyncOfferDelayForTests(int ms)
{
    syncOfferMs = ms;
}

void UDiskCapacityDialog::notifyCallback(int code, void *data, void *context)
{
    auto *dialog = static_cast<UDiskCapacityDialog *>(context);
    // The struct is copied into the signal, so the data need not outlive this call. A free-space
    // post without data is ignored.
    if (code == kUDiskFreeSpace && data)
        emit dialog->sigNotify(*static_cast<const CHECK_CAPACITY *>(data));
    else if (code == kUDiskFreeSpaceFailed)
        emit dialog->sigWrongTip();
}

void UDiskCapacityDialog::slotNotify(CHECK_CAPACITY pCpCy)
{
    // One count, one answer: a later post changes nothing.
    if (m_answered)
        return;
    m_answered = true;
    m_pLoadingWget->hide();
    m_pCapacityWget->show();
    QString freeText = tr("free sizee") + GetHumanSize(pCpCy.freeSize);
    m_pTotalLab->setText(tr("total size") + GetHumanSize(pCpCy.needSize));
    // Equal sizes count as enough: 500 free and 500 needed leaves 0. The flag is set before the
    // user has pressed anything, so a caller has to check the result of exec() as well. On a
    // shortage the flag stays unset even if Ok is pressed.
    if (pCpCy.freeSize - pCpCy.needSize >= 0)
        m_syncRequested = true;
    else
        freeText += tr("capacity shortage");
    m_pFreeLab->setText(freeText);
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->show();
}

// Shares m_answered with slotNotify(), so a failure after a shown estimate does not replace it,
// nor the other way round. The sync flag is left as it was.
void UDiskCapacityDialog::slotWrongTip()
{
    if (m_answered)
        return;
    m_answered = true;
    m_pCapacityWget->hide();
    m_pLoadingWget->hide();
    m_errorLab->show();
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->show();
}

void UDiskCapacityDialog::slotUpdate()
{
    // The timer is not stopped by an answer. Once one has hidden the loading page, showing this
    // button has no visible effect, as its parent is hidden.
    m_pSyncBtn->show();
}

void UDiskCapacityDialog::slotSync()
{
    // The user goes on without an estimate, so the flag that slotNotify() would set for enough
    // space is set here, before the dialog ends.
    m_syncRequested = true;
    done(QMessageBox::Ok);
}
