/*
 * Shows one mail's attachments as rows of a list and keeps its own height fitted to them.
 * setMailId adds the rows in the order IMail::Attachment gives them, so a row number doubles as
 * the attachment's index; opening and saving pass it to IMail::GetAttachment for a file path.
 * Heights follow from where the last row ends: expand() and collapse() set m_expanded and a fixed
 * height, and resizeEvent works the height out again when the rows wrap differently. The menu's
 * actions, like a double click, read the selection at the moment they run.
 */
#include "browse/AttachmentList.h"

#include "browse/DesktopApplications.h"
#include "browse/MailListModel.h"
#include "browse/RightPress.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"

#include "basewidgets/Dialog.h"
#include "basewidgets/LinkPolicy.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Returned by reference so that setPortalAllowed can write the flag askPortal reads. It is one
// flag for the process, not one per strip.
bool &portalAllowed()
{
    static bool allowed = true;
    return allowed;
}

const char kMenuPrefix[] = "      ";

// Types the desktop would run rather than show.
bool isExecutableType(const QString &path)
{
    // The permission bit is enough by itself, whatever the type: a plain text file marked
    // executable counts.
    if (QFileInfo(path).isExecutable())
        return true;
    // Types derived from a listed one match too, since inherits() walks up the parents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const char *name : {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
                             "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
                             "application/x-msdownload", "application/x-msi", "application/x-java-archive",
                             "application/x-perl", "text/x-python", "application/x-ruby", "application/javascript",
                             "application/vnd.microsoft.portable-executable", "application/x-bat"})
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    return false;
}

// The desktop's own "open with" chooser, through the portal; false when no
// portal answers.
bool askPortal(const QString &path)
{
    if (!portalAllowed())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    // Asks whether the name has an owner now; the check does not start the service. Without an
    // owner the caller goes on to its own chooser at once.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return false;
    // The portal is given an open file, not a path. O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile. A file that cannot be opened for reading counts as no portal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.OpenURI"),
                                                       QStringLiteral("OpenFile"));
    QVariantMap options;
    // Has the portal show its chooser even where a default application is set.
    options.insert(QStringLiteral("ask"), true);
    // QDBusUnixFileDescriptor keeps a duplicate of the descriptor, so the original can be closed
    // before the call is sent, and has to be, or it would stay open.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
    ::close(fd);
    // Holds the GUI thread for at most five seconds. A reply means that the portal took the
    // request, not that the user chose a program; an error or a timeout gives false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The left border of ":/rs/attachmentlist.qss", where the label stands.
constexpr int kLabelRoom = 76;

} // namespace

AttachmentList::AttachmentList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("m_attachmentList"));
    setFlow(QListView::LeftToRight);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setViewMode(QListView::IconMode);
    setLayoutMode(QListView::Batched);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMouseTracking(true);

    m_bar = new QssWidget(this);
    m_bar->setObjectName(QStringLiteral("m_hideAttachmentWidget"));
    m_collapseButton = new QPushButton;
    m_collapseButton->setObjectName(QStringLiteral("m_hideAttachmentButton"));
    m_expandButton = new QPushButton;
    m_expandButton->setObjectName(QStringLiteral("m_showAttachmentButton"));
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setSpacing(0);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addStretch();
    barLayout->addWidget(m_collapseButton);
    barLayout->addWidget(m_expandButton);
    barLayout->addStretch();
    // The bar shows one of its two buttons at a time; expand() and collapse() swap them.
    m_collapseButton->hide();

    m_label = new QLabel(tr("attachment:"), this);
    m_label->setObjectName(QStringLiteral("m_attachmentLabel"));
    m_label->move(0, 10);

    m_openAction = new QAction(tr("open"), this);
    // Owned by the strip, not by the submenu: fillOpenWithMenu clears that menu each time, which
    // deletes the actions the menu owns, and this one has to survive to be added again.
    m_openAsAction = new QAction(QString::fromLatin1(kMenuPrefix) + tr("Open As"), this);
    m_menu = new QMenu(this);
    m_openWithMenu = new QMenu(tr("Open with"), m_menu);
    m_menu->addAction(m_openAction);
    m_menu->addMenu(m_openWithMenu);
    connect(m_menu->addAction(tr("Save As")), &QAction::triggered, this, &AttachmentList::saveAs);
    connect(m_menu->addAction(tr("Save All Attachment")), &QAction::triggered, this, &AttachmentList::saveAll);

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/attachmentlist.qss")));
    // 14 pixels, the line, 14 pixels.
    m_bar->setFixedHeight(29);
    m_bar->resize(width(), m_bar->height());
    m_bar->move(0, 67);
    m_label->adjustSize();
    // The rows start right of the label, 76 pixels in (the style sheet's left
    // border), or further where the label's word is longer (English).
    const int room = m_label->width() + 4;
    // A label 60 pixels wide needs 64 and keeps the style sheet's 76; one of 90 needs 94, and the
    // rule appended here widens the border to 94. The later rule wins over the earlier one for the
    // same selector.
    if (room > kLabelRoom)
        setStyleSheet(styleSheet() +
                      QStringLiteral("#m_attachmentList { border-left: %1px solid #f2f3f7; }").arg(room));

    connect(m_collapseButton, &QPushButton::clicked, this, &AttachmentList::collapse);
    connect(m_expandButton, &QPushButton::clicked, this, &AttachmentList::expand);
    // A double click runs the menu's own action, so both ways end in open().
    connect(this, &QListWidget::itemDoubleClicked, m_openAction, &QAction::trigger);
    connect(m_openAction, &QAction::triggered, this, &AttachmentList::open);
    connect(m_openAsAction, &QAction::triggered, this, &AttachmentList::openAs);
    connect(MailListModel::instance(), &MailListModel::sigKeysChanged, this, &AttachmentList::applySearchKeys);

    // Comes last because it uses the buttons and the model. With no mail it leaves the strip
    // hidden and both buttons reading a total of 0.
    setMailId(-1);
}

AttachmentList::~AttachmentList() = default;

// Takes effect at the next "Open As" of any strip, since askPortal reads the flag at each call.
void AttachmentList::setPortalAllowed(bool allowed)
{
    portalAllowed() = allowed;
}

QWidget *AttachmentList::collapseBar() const
{
    return m_bar;
}

void AttachmentList::setMailId(int mailId)
{
    // Reset before clear() deletes the items: the height methods follow this pointer, and a layout
    // or resize in between would reach a deleted item.
    m_lastItem = nullptr;
    clear();
    m_mailId = mailId;
    IMail *mail = IMail::instance();
    IMailList *list = IMailList::instance();
    if (list && mailId != -1 && !list->isGroupID(mailId) && mail) {
        QList<QString> names;
        QList<qint64> sizes;
        mail->Attachment(mailId, names, &sizes);
        for (int i = 0; i < names.size(); ++i) {
            // Only the part after the last slash is shown; the role below keeps the name in full
            // for fillOpenWithMenu.
            auto *item = new QListWidgetItem(FileIcon(names.at(i)), QFileInfo(names.at(i)).fileName());
            item->setData(AttachmentNameRole, names.at(i));
            // A name without a matching size is shown with size 0.
            item->setData(AttachmentSizeTextRole, GetHumanSize(i < sizes.size() ? sizes.at(i) : 0));
            addItem(item);
            m_lastItem = item;
        }
    }
    setVisible(count() > 0);
    if (count() > 0) {
        // The rows need their positions now, as expand() measures the last one. Emitting clicked
        // runs expand() through its connection, along with whatever else listens to the button, so
        // a new mail does not inherit the collapsed state of the one before.
        doItemsLayout();
        emit m_expandButton->clicked(false);
    }
    // The rows are new and carry no search terms yet; sigKeysChanged only reports later changes.
    applySearchKeys();
    const QString total = tr("Total %1 Attachments").arg(mail && mailId != -1 ? mail->AttachmentNumber(mailId) : 0);
    m_collapseButton->setText(total);
    m_expandButton->setText(total);
}

// The rows run left to right and wrap, so the last item stands in the lowest row and its lower
// edge is the height of them all. The value holds only for a finished layout.
int AttachmentList::lastBottom() const
{
    if (!m_lastItem)
        return 0;
    const QRect rect = visualItemRect(m_lastItem);
    return rect.y() + rect.height();
}

// Six pixels below the rows, and the bar's 29 once they end below 78: an end at 40 gives 46, one
// at 110 gives 110 + 6 + 29 = 145.
int AttachmentList::expandedHeight() const
{
    if (!m_lastItem)
        return 6;
    const int b = lastBottom();
    return b + 6 + (b > 78 ? m_bar->height() : 0);
}

// Rows ending below 77 are cut to a fixed 29 + 71 = 100 pixels, the bar included; fewer rows keep
// their natural height, so an end at 40 gives 46 here as well.
int AttachmentList::collapsedHeight() const
{
    if (!IMail::instance() || m_mailId == -1 || !m_lastItem)
        return 0;
    const int b = lastBottom();
    return b > 77 ? m_bar->height() + 71 : b + 6;
}

void AttachmentList::collapse()
{
    // Set before the height: the fixed height leads to resizeEvent, which picks its height by this
    // flag and would otherwise put the old one back. expand() keeps the same order.
    m_expanded = false;
    m_collapseButton->hide();
    m_expandButton->show();
    setFixedHeight(collapsedHeight());
}

void AttachmentList::expand()
{
    m_expanded = true;
    m_collapseButton->show();
    m_expandButton->hide();
    setFixedHeight(expandedHeight());
}

// Settles height and bar for the current width. Setting a height brings another resize event, so
// each branch first compares with the present height; without that the calls would go on calling
// each other.
void AttachmentList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    // The rows as they wrap at the new width.
    if (m_lastItem)
        doItemsLayout();
    const int expanded = expandedHeight();
    // The expanded height less the bar has to reach 104, so the bar appears once the rows end at
    // 98 or lower on the strip: 98 + 6 + 29 = 133, and 133 - 29 = 104. Below that the strip takes
    // its expanded height even when m_expanded is false.
    if (expanded - m_bar->height() >= 104) {
        m_bar->show();
        const int wanted = m_expanded ? expanded : collapsedHeight();
        if (height() != wanted)
            setFixedHeight(wanted);
    } else {
        m_bar->hide();
        if (height() != expanded)
            setFixedHeight(expanded);
    }
    // Placed after the height is settled, so that the bar sits on the final lower edge.
    m_bar->resize(width(), m_bar->height());
    m_bar->move(0, height() - m_bar->height());
}

void AttachmentList::wheelEvent(QWheelEvent *event)
{
    // The strip never scrolls: the pane around it does.
    event->ignore();
}

// Copies the terms into each row, where the delegate reads them while painting; changed data makes
// the view repaint the row.
void AttachmentList::applySearchKeys()
{
    const QStringList keys = MailListModel::instance()->attachmentKeys();
    for (int row = 0; row < count(); ++row)
        item(row)->setData(AttachmentKeysRole, keys);
}

// ---- The menu ---------------------------------------------------------------------------

void AttachmentList::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first because it updates the selection: the row under the pointer has to
    // be selected before the selection is counted.
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    const bool one = selectedItems().size() == 1;
    m_openAction->setEnabled(one);
    m_openWithMenu->setEnabled(one);
    if (one)
        fillOpenWithMenu();
    // Opens for an empty or multiple selection too; the two save entries stay enabled, and saveAs
    // does nothing when no row is selected.
    m_menu->exec(event->globalPos());
}

// A second right-click soon after the first is a double click to Qt: it
// opens the menu again, as the first did, and never the attachment.
void AttachmentList::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QListWidget::mouseDoubleClickEvent(event);
        return;
    }
    QMouseEvent press = RightPressOf(*event);
    mousePressEvent(&press);
}

void AttachmentList::fillOpenWithMenu()
{
    m_openWithMenu->clear();
    const QListWidgetItem *current = currentItem() ? currentItem() : selectedItems().value(0);
    const QString name = current ? current->data(AttachmentNameRole).toString() : QString();
    // Looks the programs up by the attachment's name, so no temporary copy is written just to show
    // the menu. The lambda below holds its own copy of the application, as the list is gone when
    // an entry is clicked.
    for (const DesktopApplication &application : ApplicationsForFile(name)) {
        QAction *entry = m_openWithMenu->addAction(application.resolvedIcon(), QString::fromLatin1(kMenuPrefix) + application.name);
        connect(entry, &QAction::triggered, this, [this, application] { openWith(application); });
    }
    m_openWithMenu->addAction(m_openAsAction);
}

// Empty unless exactly one row is selected. The row number serves as the attachment's index, so
// sorting or moving rows would hand out the wrong file.
QString AttachmentList::selectedPath() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    if (selected.size() != 1 || !IMail::instance())
        return QString();
    return IMail::instance()->GetAttachment(m_mailId, row(selected.first()));
}

QStringList AttachmentList::selectedPaths() const
{
    QStringList paths;
    if (IMail *mail = IMail::instance())
        for (QListWidgetItem *item : selectedItems())
            paths << mail->GetAttachment(m_mailId, row(item));
    // Attachments for which no path came back are left out; the others are still saved.
    paths.removeAll(QString());
    return paths;
}

void AttachmentList::open()
{
    const QString path = selectedPath();
    if (!path.isEmpty())
        openWithDesktop(path, this);
}

bool AttachmentList::openWithDesktop(const QString &path, QWidget *parent)
{
    // The desktop runs programs, scripts and desktop entries it is handed:
    // those only after the user said so.
    if (isExecutableType(path) &&
        Messagebox::question(tr("open"),
                             tr("\"%1\" is a program or script. Opening it runs it. Open it anyway?")
                                 .arg(QFileInfo(path).fileName()),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, parent) != QMessageBox::Ok)
        return false;
    // fromLocalFile takes the path literally, so a "#" or "%" in a file name is not read as part
    // of a URL.
    return OpenWithDesktop(QUrl::fromLocalFile(path));
}

void AttachmentList::openWith(const DesktopApplication &application)
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    if (!StartDesktopApplication(application, path))
        Messagebox::warning(tr("Open with"), tr("%1 could not be started.").arg(application.name), QMessageBox::Ok,
                            QMessageBox::Ok, this);
}

void AttachmentList::openAs()
{
    const QString path = selectedPath();
    if (path.isEmpty() || askPortal(path))
        return;
    // No portal: a chooser of the installed applications.
    const QList<DesktopApplication> applications = InstalledApplications();
    Dialog chooser(tr("Open As"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, this);
    chooser.setObjectName(QStringLiteral("openAsDialog"));
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("applicationList"));
    for (const DesktopApplication &application : applications)
        list->addItem(new QListWidgetItem(application.resolvedIcon(), application.name));
    if (list->count() > 0)
        list->setCurrentRow(0);
    auto *layout = new QVBoxLayout(chooser.contentWidget());
    layout->addWidget(list);
    connect(list, &QListWidget::itemDoubleClicked, &chooser, [&chooser] { chooser.done(QMessageBox::Ok); });
    // The current row is -1 when no application is installed, so OK on an empty list does nothing.
    // The list widget belongs to the chooser through its layout and is still alive here.
    if (chooser.exec() != QMessageBox::Ok || list->currentRow() < 0)
        return;
    const DesktopApplication &chosen = applications.at(list->currentRow());
    if (!StartDesktopApplication(chosen, path))
        Messagebox::warning(tr("Open As"), tr("%1 could not be started.").arg(chosen.name), QMessageBox::Ok,
                            QMessageBox::Ok, this);
}

void AttachmentList::saveAs()
{
    const QStringList paths = selectedPaths();
    if (paths.size() == 1)
        SaveAs(paths.first());
    else if (paths.size() > 1)
        SaveAs(paths);
}

// Takes every row whatever the selection, and asks for a temporary copy of each before the one
// call to SaveAs.
void AttachmentList::saveAll()
{
    IMail *mail = IMail::instance();
    if (!mail || count() == 0)
        return;
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        paths << mail->GetAttachment(m_mailId, row);
    paths.removeAll(QString());
    if (!paths.isEmpty())
        SaveAs(paths);
}
