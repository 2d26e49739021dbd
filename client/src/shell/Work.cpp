/*
 * Shows the background work list in a table and lets the user cancel one item or all of them.
 * Notifications about the list arrive in notifyCallback, which passes them to the GUI thread as
 * queued calls. A reload or removal resets the whole view through updateView, while a change to
 * existing items only repaints it and refreshes the buttons. WorkModel reads its answers from
 * ShellServices on demand, so the panel has no copy of the list to keep in step.
 */
#include "shell/Work.h"

#include "services/ShellServices.h"
#include "shell/WorkDelegate.h"
#include "shell/WorkModel.h"
#include "shell/WorkTitleBar.h"

#include "basewidgets/TableView.h"
#include "basewidgets/TextUtil.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

Work::Work(QWidget *parent)
    : QssWidget(parent)
    , m_titleBar(new WorkTitleBar(0))
    , m_view(new TableView(17))
    , m_model(new WorkModel(this))
    , m_cancelAllButton(new QPushButton(tr("Cancel All")))
    , m_finishButton(new QPushButton(tr("Finish")))
{
    InitShellResources();
    setObjectName(QStringLiteral("workPanel"));
    m_view->setObjectName(QStringLiteral("m_view"));
    m_view->setMouseTracking(true);
    m_view->setItemDelegate(new WorkDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_cancelAllButton->setObjectName(QStringLiteral("m_cancelAllButton"));
    m_cancelAllButton->setProperty("common", QVariant(true));
    m_finishButton->setObjectName(QStringLiteral("m_finishButton"));

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/work.qss")));
    // Lets the shadow that paintEvent draws in the 5 pixel margin blend with what lies behind the
    // panel.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_view, 1);
    layout->addSpacing(5);
    layout->addWidget(m_cancelAllButton, 0, Qt::AlignRight);
    layout->addWidget(m_finishButton, 0, Qt::AlignRight);
    m_finishButton->hide();
    layout->addSpacing(5);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->verticalHeader()->hide();
    m_view->setGridStyle(Qt::NoPen);
    m_view->horizontalHeader()->setSectionsMovable(false);
    m_view->horizontalHeader()->setSectionsClickable(false);
    setFixedHeight(220);

    connect(m_cancelAllButton, &QPushButton::clicked, m_model, &WorkModel::cancelAll);
    connect(m_finishButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_titleBar, &WorkTitleBar::sigCollapseClicked, this, &QWidget::hide);
    connect(m_view, &QAbstractItemView::clicked, this, &Work::onClicked);
    // Registered once the widgets exist, because the callback may come from another thread at any
    // moment, and before the first updateView, so that no change falls between the two.
    AddNotify(kNotifyWorkList, &Work::notifyCallback, this);
    updateView();
}

Work::~Work()
{
    DeleteNotify(&Work::notifyCallback, this);
}

// On the job's thread: only queued calls to the GUI thread.
void Work::notifyCallback(int code, void *data, void *context)
{
    if (!context || !data || code != kWorkListChanged)
        return;
    auto *work = static_cast<Work *>(context);
    const int operation = static_cast<const NotifyIdList *>(data)->operation;
    if (operation == kIdsReload || operation == kIdsRemoved) {
        // The calls go by name, so updateView and updateButton must stay slots under these names.
        // Only the operation is read from `data`, and nothing queued refers to it afterwards.
        QMetaObject::invokeMethod(work, "updateView", Qt::QueuedConnection);
    } else if (operation == kIdsChanged) {
        QMetaObject::invokeMethod(work->m_view->viewport(), "update", Qt::QueuedConnection);
        QMetaObject::invokeMethod(work, "updateButton", Qt::QueuedConnection);
    }
}

// The signal gives only the cell, so the cursor position decides whether the icon end was hit: the
// last 40 pixels of the view. At a width of 600, x = 561 gives 1 and cancels, while x = 560 gives
// 0 and does not.
void Work::onClicked(const QModelIndex &index)
{
    if (index.column() != 2)
        return;
    const QPoint at = m_view->mapFromGlobal(QCursor::pos());
    if (at.x() - m_view->width() + 40 > 0)
        m_model->cancelWork(index);
}

void Work::updateView()
{
    ++m_resets;
    // The model announces no row changes, and setting the same model again would be ignored.
    // Detaching it first makes the view read the row count afresh, but also drops the header
    // sections, so their sizes are set again below.
    m_view->setModel(nullptr);
    m_view->setModel(m_model);
    QHeaderView *header = m_view->horizontalHeader();
    header->resizeSection(0, 300);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->resizeSection(2, 160);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    updateButton();
}

// An empty list counts as ended (0 == 0) and shows "Finish"; with 3 items of which 2 ended,
// "Cancel All" shows. The status of each item is then sent out again, changed or not.
void Work::updateButton()
{
    ShellServices *services = ShellServices::instance();
    const int total = services->workTotal();
    const bool allEnded = total == services->workEnded();
    m_finishButton->setVisible(allEnded);
    m_cancelAllButton->setVisible(!allEnded);
    for (int i = 0; i < total; ++i)
        if (const QSharedPointer<WorkInfo> item = WorkInfoAt(i))
            emit sigStatusChanged(item->mailId, item->status);
}

void Work::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(5, 5, width() - 10, height() - 10), Qt::white);
    QColor colour(47, 147, 209);
    for (int i = 0; i < 5; ++i) {
        // The shadow fades outwards: alpha 150, 100, 79, 63 and 50 at insets 5 down to 1.
        colour.setAlpha(int(150 - 50 * std::sqrt(double(i))));
        painter.setPen(colour);
        const int inset = 5 - i;
        painter.drawRect(QRect(inset, inset, width() - 2 * inset, height() - 2 * inset));
    }
    // Drawn with the pen of the last pass, alpha 50.
    painter.drawRect(QRect(4, 4, width() - 9, height() - 9));
}
