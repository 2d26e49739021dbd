/*
 * Sums up the background work in one line of icon and text, with a button to collapse or expand
 * the task list. The constructor builds the row, subscribes to the work list and fills in the
 * text; after that each change notification queues updateText on the GUI thread. The bar opens or
 * closes nothing itself: it emits sigCollapseClicked or sigExpandClicked and leaves the rest to
 * its owner.
 */
#include "shell/WorkTitleBar.h"

// Built once per edition (client/CMakeLists.txt).

#include "services/ShellServices.h"
#include "shell/WorkDelegate.h"

#include "basewidgets/TextUtil.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

WorkTitleBar::WorkTitleBar(int mode, QWidget *parent)
    : QssWidget(parent)
    , m_iconLabel(new QLabel)
    , m_textLabel(new QLabel)
    , m_mode(mode)
    , m_collapse(new QPushButton)
    , m_expand(new QPushButton)
{
    InitShellResources();
    setObjectName(QStringLiteral("workTitleBar"));
    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_textLabel->setObjectName(QStringLiteral("m_textLabel"));
    m_collapse->setObjectName(QStringLiteral("collapseButton"));
    m_expand->setObjectName(QStringLiteral("expandButton"));
    createButtons();
    setFixedHeight(34);
    // Subscribing before the first updateText means a change in between still leads to a refresh.
    AddNotify(kNotifyWorkList, &WorkTitleBar::notifyCallback, this);
    updateText();
}

void WorkTitleBar::createButtons()
{
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/worktitlebar.qss")));
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_textLabel);
    layout->addStretch();
    layout->addWidget(m_collapse);
    layout->addWidget(m_expand);
    connect(m_collapse, &QPushButton::clicked, this, &WorkTitleBar::sigCollapseClicked);
    connect(m_expand, &QPushButton::clicked, this, &WorkTitleBar::sigExpandClicked);
    const bool expandable = m_mode != 0;
    // Visibility is set only after the layout has made the buttons children of the bar; a button
    // without a parent would open as a window of its own.
    m_collapse->setVisible(!expandable);
#ifdef ORVANA_UDISK_EDITION
    m_expand->setVisible(expandable);
#else
    // Neither mode of this edition offers the expand button.
    m_expand->hide();
#endif
}

WorkTitleBar::~WorkTitleBar()
{
    DeleteNotify(&WorkTitleBar::notifyCallback, this);
}

// Unlike Work's callback it ignores the kind of change, since any of them can alter the line. The
// call goes by name, so updateText must stay a slot.
void WorkTitleBar::notifyCallback(int code, void *, void *context)
{
    if (context && code == kWorkListChanged)
        QMetaObject::invokeMethod(static_cast<WorkTitleBar *>(context), "updateText", Qt::QueuedConnection);
}

void WorkTitleBar::updateText()
{
    ShellServices *services = ShellServices::instance();
#ifdef ORVANA_UDISK_EDITION
    const int total = services->workTotal();
    int finished = 0;
    int failed = 0;
    int cancelled = 0;
    services->workCounts(finished, failed, cancelled);
    // A tick needs every item finished, which an empty list (0 == 0) meets too. Of 3 items, 2
    // finished and 1 failed give the warning; 2 finished and 1 cancelled or still running clear
    // the icon.
    if (total == finished)
        m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/rs/mainframe/icon_fulfill.png")));
    else if (failed != 0)
        m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/rs/mainframe/icon_warning.png")));
    else
        m_iconLabel->setPixmap(QPixmap());
    m_textLabel->setText(QString::number(total) + QStringLiteral(" ") + tr("work") + QStringLiteral(" , ")
                         + tr("finished") + QString::number(finished) + tr("num") + QStringLiteral(" , ") + tr("fail")
                         + QString::number(failed) + tr("num") + QStringLiteral(" , ") + tr("cancel")
                         + QString::number(cancelled) + tr("num"));
#else
    // The icon says how the item the text describes stands: a tick beside a
    // failure would report it as a success.
    const int status = services->workTitleStatus();
    // Running work gets no icon here, because statusIcon would return the close button of the
    // list. A negative status gets none either, and the null pixmap then removes the previous
    // icon.
    const QString icon = status == kWorkRunning || status < 0 ? QString() : WorkDelegate::statusIcon(status, false);
    m_iconLabel->setPixmap(icon.isEmpty() ? QPixmap() : QPixmap(icon));
    m_textLabel->setText(services->workTitleDescription());
#endif
}

// A left press on the visible button is taken by the button itself and does not arrive here, so
// one click does not signal twice.
void WorkTitleBar::mousePressEvent(QMouseEvent *event)
{
    QssWidget::mousePressEvent(event);
#ifdef ORVANA_UDISK_EDITION
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mode != 0)
        emit sigExpandClicked();
    else
        emit sigCollapseClicked();
#endif
}
