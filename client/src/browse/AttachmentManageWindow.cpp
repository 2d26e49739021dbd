#include "browse/AttachmentManageWindow.h"

#include "browse/MailFolderView.h"

#include "basewidgets/QssWidget.h"
#include "basewidgets/SearchEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

AttachmentTableModel::AttachmentTableModel(QObject *parent) : QAbstractTableModel(parent) {}

int AttachmentTableModel::rowCount(const QModelIndex &) const
{
    return 10;
}

int AttachmentTableModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant AttachmentTableModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && role == Qt::DisplayRole)
        return QStringLiteral("abcd");
    return QVariant();
}

QVariant AttachmentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Attachment Name");
    case 1: return tr("Subject of Mail");
    case 2: return tr("Sender");
    case 3: return tr("Time");
    case 4: return tr("Size");
    default: return QVariant();
    }
}

AttachmentTableView::AttachmentTableView(QWidget *parent) : QTableView(parent) {}

AttachmentManageWindow::AttachmentManageWindow(QWidget *parent) : StretchWidget(parent)
{
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_titleBar->setLeftTitle(tr("Attachment Manage"));
    setWindowTitle(tr("Attachment Manage"));
    const struct {
        QPushButton **button;
        const char *name;
        const char *text;
    } buttons[] = {
        {&m_openButton, "m_openButton", QT_TR_NOOP("Open")},
        {&m_saveButton, "m_saveButton", QT_TR_NOOP("Save")},
        {&m_forwardButton, "m_forwardButton", QT_TR_NOOP("Forward")},
        {&m_deleteAttachmentButton, "m_deleteAttachmentButton", QT_TR_NOOP("Delete Attachment")},
        {&m_openMailButton, "m_openMailButton", QT_TR_NOOP("Open Mail")},
    };
    for (const auto &b : buttons) {
        *b.button = new QPushButton(tr(b.text));
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
    }
    m_folderView = new MailFolderView(QModelIndex(), false);
    m_tableTitleLabel = new QLabel(tr("Inbox: 67 attachments"));
    m_tableTitleLabel->setObjectName(QStringLiteral("m_tableTitleLabel"));
    m_searchEdit = new SearchEdit(QString());
    m_searchEdit->setObjectName(QStringLiteral("m_searchEdit"));
    m_tableView = new AttachmentTableView;
    m_tableView->setModel(new AttachmentTableModel(m_tableView));
    // The columns share the width, so that every title shows whole.
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->verticalHeader()->hide();

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/attachmentmanagewindow.qss")));

    auto *toolbar = new QssWidget;
    toolbar->setObjectName(QStringLiteral("toolbarWidget"));
    auto *tools = new QHBoxLayout(toolbar);
    tools->setSpacing(0);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addSpacing(20);
    tools->addWidget(m_openButton);
    tools->addSpacing(20);
    tools->addWidget(m_saveButton);
    tools->addSpacing(20);
    tools->addWidget(m_forwardButton);
    tools->addSpacing(20);
    tools->addWidget(MakeSeparator());
    tools->addSpacing(20);
    tools->addWidget(m_deleteAttachmentButton);
    tools->addSpacing(20);
    tools->addWidget(MakeSeparator());
    tools->addSpacing(20);
    tools->addWidget(m_openMailButton);
    tools->addStretch();

    auto *background = new QssWidget;
    background->setObjectName(QStringLiteral("attachmentBackgroundWidget"));
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setSpacing(0);
    backgroundLayout->setContentsMargins(0, 8, 8, 8);
    auto *table = new QssWidget;
    table->setObjectName(QStringLiteral("attachmentTable"));
    backgroundLayout->addWidget(table);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setSpacing(0);
    tableLayout->setContentsMargins(1, 1, 1, 1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(m_tableTitleLabel);
    row->addStretch();
    row->addWidget(m_searchEdit);
    tableLayout->addLayout(row);
    tableLayout->addWidget(m_tableView);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_folderView);
    splitter->addWidget(background);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(toolbar);
    layout->addWidget(splitter);
    resize(1000, 640);
}

AttachmentManageWindow::~AttachmentManageWindow() = default;
