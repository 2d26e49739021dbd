// The writer window: the registry of open writers, geometry, shortcuts,
// dropped files and the question before an edited mail is closed.
#include "compose/MailWriterWindow.h"

#include "compose/AttachmentEdit.h"
#include "compose/ConfirmSendEmailDialog.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterToolBar.h"
#include "compose/WriterSender.h"
#include "services/OrvanaLog.h"

#include "kelvane/CConfigMgr.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"
#include "services/ShellServices.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QVariant>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <limits>

namespace {

// Runs the writer window around a MailWriter: it builds the parts, joins their signals and keeps
// the list of open windows. The static operations make a window and add it to that list, and
// findOrCreateWindow searches the list by mail id and write type, a pair that changes when a draft
// is saved. Tool bar, shortcuts, drops and paste all end in calls on the writer, which does the
// saving and sending. Each move and resize stores the place that the next window starts from.
// Closing runs through closeEvent, which may ask first and then takes the window off the list,
// stops its work and schedules its deletion.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 540;
const char *const kPosAndSize = "posAndSize";
const char *const kNoRemindAgain = "NoRemindAgain";

// A function-local static, so the list exists from the first call on. Windows made directly
// through a constructor are not in it; closeEvent relies on that difference.
QList<MailWriterWindow *> &registry()
{
    static QList<MailWriterWindow *> list;
    return list;
}

int g_closeAllCalls = 0;

// Null data and data without URLs both give an empty list, which the callers take as nothing to
// attach.
QStringList localPaths(const QMimeData *data)
{
    return data && data->hasUrls() ? DroppedFilePaths(data->urls()) : QStringList();
}

// The screen nearest to `rect`: the one it overlaps most, else the one whose
// area lies closest to its centre.
QScreen *nearestScreen(const QRect &rect)
{
    QScreen *best = nullptr;
    // Starting at 0 with a strict comparison means a screen without overlap is not chosen here,
    // and of two equal overlaps the first screen stays.
    qint64 bestOverlap = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        const qint64 overlap = qint64(common.width()) * common.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = screen;
        }
    }
    if (best)
        return best;
    // Reached when the rectangle touches no screen. The distance is squared and kept in 64 bits,
    // where the product of two large offsets cannot overflow. With no screens at all the result is
    // null.
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QPoint centre = rect.center();
        // The offset is 0 while the centre lies within the area's span. For an area from 0 to 1919
        // and a centre at x = 2500 it is 2500 - 1919 = 581.
        const qint64 dx = std::max({0, area.left() - centre.x(), centre.x() - area.right()});
        const qint64 dy = std::max({0, area.top() - centre.y(), centre.y() - area.bottom()});
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = screen;
        }
    }
    return best;
}

} // namespace

MailWriterWindow *MailWriterWindow::createWindow()
{
    auto *window = new MailWriterWindow(WriteType::WriteNew);
    registry().append(window);
    return window;
}

MailWriterWindow *MailWriterWindow::createWindowWithAttachments(const QStringList &fileNames)
{
    auto *window = new MailWriterWindow(WriteType::WriteNew);
    QStringList files = fileNames;
    window->m_writer->slotAddAttachmentList(files);
    registry().append(window);
    return window;
}

namespace {
bool g_refuseNewWindows = false;
} // namespace

void MailWriterWindow::setRefuseNewWindowsForTests(bool refuse)
{
    g_refuseNewWindows = refuse;
}

// The parts of a mailto: link (RFC 6068): the addresses of its path and of
// its to, cc and bcc fields, its subject and its body; every other field is
// left out. A link comes from a mail, so each part is bounded.
MailWriterWindow *MailWriterWindow::openMailLink(const QUrl &link)
{
    constexpr int kMostAddresses = 100;
    constexpr int kMostBody = 64 * 1024;
    // Another scheme is turned away before a window exists, so no draft id is asked for in vain.
    if (!link.isValid() || link.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const auto addresses = [](const QString &text) { return SplitAddressText(text, kMostAddresses); };
    QStringList to = addresses(link.path(QUrl::FullyDecoded));
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    const QUrlQuery query(link);
    // Field names are compared in lower case. Repeated to, cc and bcc fields add to their lists,
    // while a repeated subject or body replaces the one before it.
    for (const auto &field : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = field.first.toLower();
        if (name == QLatin1String("to"))
            to << addresses(field.second);
        else if (name == QLatin1String("cc"))
            cc << addresses(field.second);
        else if (name == QLatin1String("bcc"))
            bcc << addresses(field.second);
        else if (name == QLatin1String("subject"))
            subject = FirstLineText(field.second);
        else if (name == QLatin1String("body"))
            body = field.second.left(kMostBody);
    }
    // The window is filled before it is shown, so the person first sees it with the link's content
    // in place.
    MailWriterWindow *window = createWindow();
    window->m_writer->fillFromLink(to, cc, bcc, subject, body);
    window->showMaximized();
    window->activateWindow();
    return window;
}

// The search uses each window's present pair. A reply to mail 40 is found as (40, 1) until its
// draft is saved as, say, 57; from then on it is found as (57, 5), and replying to 40 again makes
// a second window. The result is not shown here. The refusal is tested first, so it also hides a
// window that is already open.
MailWriterWindow *MailWriterWindow::findOrCreateWindow(int mailId, int writeType)
{
    if (g_refuseNewWindows)
        return nullptr;
    for (MailWriterWindow *window : registry())
        if (window->m_mailId == mailId && window->m_writeType == writeType)
            return window;
    auto *window = new MailWriterWindow(mailId, writeType);
    registry().append(window);
    return window;
}

void MailWriterWindow::closeAll()
{
    ++g_closeAllCalls;
    // The windows leave the registry while they close: walk a copy.
    const QList<MailWriterWindow *> open = registry();
    for (MailWriterWindow *window : open) {
        // Set before close(), because closeEvent reads it to skip the question. The pointers in
        // the copy stay valid through the loop, since closeEvent deletes with deleteLater.
        window->m_closeWithoutPrompt = true;
        window->close();
    }
}

const QList<MailWriterWindow *> &MailWriterWindow::windows()
{
    return registry();
}

int MailWriterWindow::closeAllCalls()
{
    return g_closeAllCalls;
}

// Asks the sender for a fresh record and keeps its id twice. m_mailId is declared before
// m_ownRecord and so is set first. The second copy is needed because setMailId may later point the
// window at a saved draft, while closing must still drop the record asked for here.
MailWriterWindow::MailWriterWindow(int writeType, QWidget *parent)
    : StretchWidget(parent), m_mailId(WriterSender::instance()->New()), m_ownRecord(m_mailId), m_writeType(writeType)
{
    init();
}

// For a mail that already has an id. m_ownRecord keeps its default of 0, so closing drops no
// record.
MailWriterWindow::MailWriterWindow(int mailId, int writeType, QWidget *parent)
    : StretchWidget(parent), m_mailId(mailId), m_writeType(writeType)
{
    init();
}

MailWriterWindow::~MailWriterWindow()
{
    DetachParts(this);
    // Covers a window deleted without being closed, which would otherwise leave a dangling pointer
    // in the list. After a normal close there is nothing left to remove.
    registry().removeAll(this);
}

void MailWriterWindow::init()
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mainWriterWindow.qss")));
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_titleBar->setLeftTitle(tr("MailWriter"));
    m_titleBar->setObjectName(QStringLiteral("m_wrietLetterTitleBar"));
    m_toolBar = new MailWriterToolBar;
    m_writer = new MailWriter(m_mailId, m_writeType);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_toolBar);
    layout->addSpacing(0);
    auto *body = new QHBoxLayout;
    body->addWidget(m_writer);
    body->addLayout(new QVBoxLayout);
    // The stretch of 1 gives the writer the height that the title bar and the tool bar leave over.
    layout->addLayout(body, 1);

    setAcceptDrops(true);
    auto *save = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_S), this);
    // Window context lets the shortcut work whichever part of this window has the focus, without
    // reaching the other open writers.
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, &MailWriterWindow::slotSaveDraft);
    auto *send = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_Return), this);
    send->setContext(Qt::WindowShortcut);
    connect(send, &QShortcut::activated, this, &MailWriterWindow::slotSendEmail);

    resize(kDefaultWidth, kDefaultHeight);
    m_titleBar->setLeftTitle(tr("MailWriter"));

    connect(m_toolBar, &MailWriterToolBar::sigContactsToolbarBtnClicked, m_writer,
            &MailWriter::slotShowSelectContactDlg);
    connect(m_toolBar, &MailWriterToolBar::sigAddressorToolbarBtnClicked, m_writer,
            &MailWriter::slotHideOrShowAddresser);
    connect(m_toolBar, &MailWriterToolBar::sigEnclosureToolbarBtnClicked, m_writer, &MailWriter::slotAddAttachment);
    connect(m_toolBar, &MailWriterToolBar::sigSaveToolbarBtnClicked, m_writer, &MailWriter::slotAddSaveMail);
    connect(m_toolBar, &MailWriterToolBar::sigAddBCCToolbarBtnClicked, m_writer, &MailWriter::slotBCCBtnClicked);
    connect(m_toolBar, &MailWriterToolBar::sigMassToolbarBtnClicked, m_writer,
            &MailWriter::slotMassToolbarBtnClicked);
    connect(m_writer, &MailWriter::sigSetBCCBtnState, m_toolBar, &MailWriterToolBar::slotSetBCCBtnState);
    // The writer asks for the close itself, so the question about unsaved changes is skipped.
    connect(m_writer, &MailWriter::sigClose, this, [this] {
        m_closeWithoutPrompt = true;
        close();
    });
    connect(m_writer, &MailWriter::sigSubjectChanged, this, [this](const QString &subject) {
        m_titleBar->setLeftTitle(m_writer->subjectText().isEmpty() ? tr("MailWriter") : subject + tr("-MailWriter"));
    });
    // After a draft was kept the window stands for that draft, so opening the
    // draft from the mail list finds this window.
    connect(m_writer, &MailWriter::sigDraftSaved, this, [this](int draftId, const QString &note) {
        setMailId(draftId);
        setWriteType(WriteType::WriteDraft);
        m_titleBar->setMiddleTitle(note);
    });
    // Comes after the default resize, so a missing or unusable stored place leaves the window at
    // 800 by 540.
    restoreGeometry();
}

// Reads "x;y;width;height", for example "100;50;800;540". Another number of parts, a part that is
// no integer, or a width or height of zero or less leaves the geometry as it is.
void MailWriterWindow::restoreGeometry()
{
    const QString value = CConfigMgr::instance()->get(QString::fromLatin1(kPosAndSize)).trimmed();
    if (value.isEmpty())
        return;
    const QStringList parts = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return;
    QRect rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    // A place remembered on another screen layout may lie off every screen.
    if (QScreen *screen = nearestScreen(rect)) {
        const QRect area = screen->availableGeometry();
        // A window that still overlaps the screen, even by a little, is put back exactly where it
        // was. Only one that is wholly outside gets moved.
        if (!area.intersects(rect)) {
            // The size is cut down first, because std::clamp needs a lower bound that is not above
            // the upper one. On an area 1920 wide, a window 800 wide stored at x = 2500 gets the
            // range 0 to 1919 - 800 + 1 = 1120 and lands at 1120.
            rect.setSize(rect.size().boundedTo(area.size()));
            rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
            rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
        }
    }
    setGeometry(rect);
}

// The writer windows share one key, so the window moved or resized last decides where the next one
// opens.
void MailWriterWindow::saveGeometry()
{
    CConfigMgr::instance()->set(QString::fromLatin1(kPosAndSize),
                                QStringLiteral("%1;%2;%3;%4").arg(x()).arg(y()).arg(width()).arg(height()));
}

QStringList MailWriterWindow::attachments() const
{
    QStringList paths;
    // The list widget is found by its object name, so that name must stay in step with the writer.
    // Without a match the result is empty.
    const AttachmentEdit *list = m_writer->findChild<AttachmentEdit *>(QStringLiteral("m_enclosureEdit"));
    for (int row = 0; list && row < list->count(); ++row)
        paths << list->item(row)->data(AttachmentRole::Path).toString();
    return paths;
}

void MailWriterWindow::setRecipientAddress(const QString &address)
{
    m_writer->addRecipientAddress(address);
}

void MailWriterWindow::setRecipientContacts(const QList<int> &contactIds)
{
    m_writer->addRecipientContacts(contactIds);
}

// Hides QWidget::showMaximized, which is not virtual: a call through a QWidget pointer would miss
// both the title bar's handling and the default font.
void MailWriterWindow::showMaximized()
{
    m_titleBar->showMaximized();
    m_writer->bodyEditor()->slotSetDefaultFont();
    OrvanaLog().debug("MailWriterWindow::showMaximized");
}

void MailWriterWindow::slotGetClipboard()
{
    QStringList files = localPaths(QApplication::clipboard()->mimeData());
    if (!files.isEmpty())
        m_writer->slotAddAttachmentList(files);
}

void MailWriterWindow::slotSaveDraft()
{
    m_writer->slotAddSaveMail();
}

void MailWriterWindow::slotSendEmail()
{
    // A body still loading is refused before the question, which would
    // otherwise be answered for a mail that is not sent.
    const bool noQuestion = QVariant(CConfigMgr::instance()->get(QString::fromLatin1(kNoRemindAgain))).toBool();
    if (!m_writer->isBodyLoaded() || noQuestion) {
        m_writer->slotSendLetter();
        return;
    }
    ConfirmSendEmailDialog confirm(0);
    if (confirm.exec() != QMessageBox::Ok)
        return;
    // Stored only after Ok, so a tick in a cancelled question has no effect. It is written before
    // the send and holds whatever the send's outcome.
    CConfigMgr::instance()->set(QString::fromLatin1(kNoRemindAgain),
                                confirm.isNoPromptChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    m_writer->slotSendLetter();
}

void MailWriterWindow::keyPressEvent(QKeyEvent *event)
{
    // A key press gets here when the focused child has not accepted it. Only files are taken from
    // the clipboard here; the event then goes on to the base class.
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier))
        slotGetClipboard();
    StretchWidget::keyPressEvent(event);
}

void MailWriterWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MailWriterWindow::dragMoveEvent(QDragMoveEvent *) {}

void MailWriterWindow::dropEvent(QDropEvent *event)
{
    QStringList files = localPaths(event->mimeData());
    if (!files.isEmpty())
        m_writer->slotAddAttachmentList(files);
}

void MailWriterWindow::moveEvent(QMoveEvent *event)
{
    saveGeometry();
    StretchWidget::moveEvent(event);
}

void MailWriterWindow::showEvent(QShowEvent *event)
{
    StretchWidget::showEvent(event);
    // Placed at the first show only: a writer brought forward again keeps
    // the caret where the person left it.
    if (!m_focusPlaced) {
        m_focusPlaced = true;
        m_writer->placeTypingFocus();
    }
}

void MailWriterWindow::resizeEvent(QResizeEvent *event)
{
    saveGeometry();
    StretchWidget::resizeEvent(event);
    // The null test covers a resize that arrives before init has made the writer.
    if (m_writer)
        m_writer->bodyEditor()->slotSetDefaultFont();
    OrvanaLog().debug("MailWriterWindow::resizeEvent");
}

// Decides whether the window may go and then winds it down. The question appears only for unsaved
// changes and when nobody has asked for a silent close. Save goes on only when the writer returns
// 0, Discard goes on at once, and any other answer keeps the window open and registered.
void MailWriterWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closeWithoutPrompt && m_writer->hasUnsavedChanges()) {
        const int answer = Messagebox::question(tr("tips"), tr("The email content had changed,would you want to save?"),
                                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                                QMessageBox::Cancel);
        if (answer == QMessageBox::Save) {
            // A mail whose save failed stays open with its content; the
            // writer has told why.
            if (m_writer->slotAddSaveMail() != 0) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
    }
    // Whether the window was registered decides its deletion below. A second close event finds it
    // gone from the list and does not schedule the deletion again, and a window made directly by a
    // constructor is left to its owner.
    const bool registered = registry().removeAll(this) > 0;
    event->accept();
    // The window lives on until the event loop runs the deletion, so auto-saving is stopped here
    // and not left to the destructor.
    m_writer->stopAutoSave();
    m_writer->releaseWorkFiles();
    // Discarded, saved or sent: nothing was put into the window's own record
    // (the core keeps one that holds anything).
    if (m_ownRecord > 0) {
        WriterSender::instance()->dropUnused(m_ownRecord);
        // Zeroed so that a repeated close does not drop the same id twice.
        m_ownRecord = 0;
    }
    if (registered)
        deleteLater();
}
