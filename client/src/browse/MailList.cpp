// The mail list pane: title, search box, list and older-mail button.

#include "browse/MailList.h"

#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailSearchEdit.h"
#include "services/ShellServices.h"

#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TreeViewDelegate.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Shows the current folder's title and mail count above the list, with the search box beside the
// title and two buttons below. The folder, counts and search keys are not kept here but read
// afresh from IMailList and MailListModel whenever something changes. Bus notifications pass
// through notifyCallback to onNotify on the GUI thread, while key changes reach onKeysChanged
// through a queued connection; either may run updateCollectButton, which decides whether older
// mail is offered. The bus registration made here with this object as context must be undone with
// the same pair in the destructor.
MailList::MailList(QWidget *parent)
    : QssWidget(parent)
    , m_titleLabel(new QLabel)
    , m_searchEdit(new MailSearchEdit)
    , m_view(new MailListView)
    , m_searchAllButton(new QPushButton(tr("Try to search for all messages")))
    , m_collectMailButton(new QPushButton(tr("Mails are not collect")))
{
    setObjectName(QStringLiteral("mailList"));
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/maillist.qss")));
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    m_searchEdit->setObjectName(QStringLiteral("m_searchEdit"));
    m_searchEdit->setFocusPolicy(Qt::ClickFocus);
    // An explicit hide() outlasts adding the button to the layout and showing the pane, so the
    // collect button appears only when updateCollectButton shows it.
    for (QPushButton *button : {m_searchAllButton, m_collectMailButton}) {
        button->setCursor(Qt::PointingHandCursor);
        button->hide();
    }
    m_searchAllButton->setObjectName(QStringLiteral("m_searchAllButton"));
    m_collectMailButton->setObjectName(QStringLiteral("m_collectMailButton"));

    connect(m_searchEdit, &QLineEdit::textChanged, m_searchAllButton, &QWidget::hide);
    connect(m_searchAllButton, &QPushButton::clicked, this, [this] {
        MailListModel::instance()->searchAll();
        m_searchAllButton->hide();
    });
    // The folder is read at the click, not when connecting, so the signal carries the folder
    // current by then.
    connect(m_collectMailButton, &QPushButton::clicked, this,
            [this] { emit sigCollectOldMail(IMailList::instance()->currentMailFolder()); });
    connect(MailListModel::instance(), &MailListModel::sigKeysChanged, this, &MailList::onKeysChanged,
            Qt::QueuedConnection);
    // A worker may notify from here on, so the widgets onNotify uses must already exist.
    AddNotify(kNotifyMailList, &MailList::notifyCallback, this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    title->setContentsMargins(8, 8, 8, 8);
    title->addWidget(m_titleLabel);
    title->addStretch();
    title->addWidget(m_searchEdit);
    m_titleRow = title;
    layout->addLayout(title);
    layout->addWidget(m_view);
    layout->addWidget(m_searchAllButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_collectMailButton, 0, Qt::AlignHCenter);

    // Fills the title from the present state without waiting for a notification; this branch
    // ignores the -1.
    onNotify(kMailListChanged, -1);
    updateCollectButton();
}

// From the parts' size hints, so that it holds before the pane was first laid out.
int MailList::heightWithin(int room)
{
    // Size hints and frame width depend on the style sheet, which polishing applies.
    ensurePolished();
    m_view->ensurePolished();
    QHeaderView *header = m_view->header();
    header->ensurePolished();
    const int head = m_titleRow->sizeHint().height() + std::max(header->minimumHeight(), header->sizeHint().height())
        + 2 * m_view->frameWidth();
    const auto *delegate = qobject_cast<TreeViewDelegate *>(m_view->itemDelegate());
    const int row = delegate ? delegate->rowHeight() : m_view->fontMetrics().height();
    // Rounds down to whole rows, but never below one. With head 70 and row 50, a room of 400 gives
    // 330 / 50 = 6 rows and a height of 370; a room of 90 still gives one row and 120, more than
    // was asked for.
    return head + std::max(1, (room - head) / row) * row;
}

MailList::~MailList()
{
    // After this no bus callback for the pane runs or starts, so no worker
    // queues a call on a pane that is gone.
    DeleteNotify(&MailList::notifyCallback, this);
}

void MailList::notifyCallback(int code, void *data, void *context)
{
    if (!context)
        return;
    // The id is copied out now because a queued call runs after the bus callback has returned,
    // when data need no longer be valid. Other codes carry -1.
    const int folderId = code == kUnsyncCountShown && data ? *static_cast<const int *>(data) : -1;
    // On the GUI thread (the user's own commands) the title follows at once,
    // with the rows; from a worker it is queued.
    QMetaObject::invokeMethod(static_cast<MailList *>(context), "onNotify", Qt::AutoConnection,
                              Q_ARG(int, code), Q_ARG(int, folderId));
}

// Invoked by name through the meta-object, so renaming it or changing its two int parameters fails
// at run time, not when compiling.
void MailList::onNotify(int event, int mfID)
{
    if (event == kMailListChanged) {
        IMailList *list = IMailList::instance();
        const int folder = list->currentMailFolder();
        const QString name = IMailFolder::Instance()->shownName(folder);
        const int n = list->totalMailNumber();
        // Only an empty account page outside a search shows the bare name; a search without hits
        // still shows its count of 0.
        if (n == 0 && IMailFolder::Instance()->isAccountFolder(folder) && MailListModel::instance()->isKeysEmpty())
            m_titleLabel->setText(name);
        else
            m_titleLabel->setText(name + QLatin1Char('(') + tr("total") + QString::number(n) + tr("package")
                                  + QLatin1Char(')'));
        updateCollectButton();
    } else if (event == kUnsyncCountShown) {
        // The signal names the folder the count arrived for, or -1 without data, whereas the
        // button is refreshed for the current folder, which may be another.
        emit sigOldMailCountKnown(mfID);
        updateCollectButton();
    }
}

void MailList::updateCollectButton()
{
    // Hidden first, so that each early return below leaves no button with an outdated count.
    m_collectMailButton->hide();
    IMailList *list = IMailList::instance();
    if (!MailListModel::instance()->isKeysEmpty() || list->isCurrentAtAccount())
        return;
    const int n = ShellServices::instance()->unSyncOldNumber(list->currentMailFolder());
    if (n <= 0)
        return;
    m_collectMailButton->setText(QString::number(n) + tr("Mails are not collect"));
    m_collectMailButton->show();
}

void MailList::onKeysChanged()
{
    // Ending a search recomputes the collect button, as the folder may have changed meanwhile;
    // starting one just hides it.
    if (MailListModel::instance()->isKeysEmpty()) {
        m_searchAllButton->hide();
        updateCollectButton();
    } else {
        m_collectMailButton->hide();
    }
}

void MailList::resetSearchEdit()
{
    // Clearing a filled box emits textChanged, which hides the search-all button as well; with an
    // empty box that button is left as it is.
    if (!m_searchEdit->text().isEmpty())
        m_searchEdit->clear();
}
