/*
 * Opens, finds and closes mail windows through one static list. showMail puts a window on it;
 * closeEvent takes it off and schedules its deletion. A window constructed directly stays off the
 * list, and closing it does not delete it. The mail id lives in the reader pane, which setMailId
 * fills along with the title and the tool bar, and lookups ask the pane for it. Removal notices
 * from the bus end in the same close as a click.
 */
#include "browse/MailReaderWindow.h"

#include "browse/MailReader.h"
#include "browse/MailToolBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "services/WindowPlaceMemory.h"

#include "kelvane/IMail.h"
#include "kelvane/NotifyCodes.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"

#include "base/Notify.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Characters of the subject kept in the window title; the three dots come on top, so a subject
// line of 60 characters gives a title of 53.
constexpr int kTitleLength = 50;
// The last reader window's size, place and maximised state.
const char kReaderPlaceKey[] = "MailReaderWindow_GEOMETRY";
constexpr double kReaderScreenShare = 0.8;
const QSize kReaderLeastSize(900, 700);

QList<MailReaderWindow *> &openWindows()
{
    static QList<MailReaderWindow *> list;
    return list;
}

int closeAllCount = 0;

// One name for one file, however the path to it was written.
QString sameFile(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; the absolute path then stands in,
    // with symbolic links left unresolved.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

MailReaderWindow::MailReaderWindow(QWidget *parent) : StretchWidget(parent)
{
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_toolBar = new MailToolBar;
    m_reader = new MailReader;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_reader);
    m_place = new WindowPlaceMemory(this, QLatin1String(kReaderPlaceKey), kReaderScreenShare, kReaderLeastSize,
                                    [this] { return m_titleBar->isMaximized(); });

    connect(m_toolBar, &MailToolBar::sigRespondTriggered, this, [this] { openWriter(WriteType::WriteReply); });
    connect(m_toolBar, &MailToolBar::sigRespondAllTriggered, this, [this] { openWriter(WriteType::WriteReplyAll); });
    connect(m_toolBar, &MailToolBar::sigForwardTriggered, this, [this] { openWriter(WriteType::WriteForward); });
    connect(m_toolBar, &MailToolBar::sigPrintTriggered, m_reader, &MailReader::quickPrint);
    connect(m_toolBar, &MailToolBar::sigPrintPreviewTriggered, m_reader, &MailReader::printPreview);
    // Registered last, because the callback reads the mail id through m_reader and may run as soon
    // as the bus knows it.
    AddNotify(kNotifyMailList, &MailReaderWindow::notifyCallback, this);
}

MailReaderWindow::~MailReaderWindow()
{
    // Must name the same function and context as AddNotify did; otherwise the bus would keep a
    // pointer to a window that is gone.
    DeleteNotify(&MailReaderWindow::notifyCallback, this);
    openWindows().removeAll(this);
}

MailReaderWindow *MailReaderWindow::showMail(int mailId)
{
    QList<MailReaderWindow *> &list = openWindows();
    // Hidden windows are dropped from the list, not deleted, so findWindow below cannot return
    // one. That leaves the isHidden branch further down to windows just made.
    list.erase(std::remove_if(list.begin(), list.end(), [](MailReaderWindow *w) { return w->isHidden(); }),
               list.end());
    MailReaderWindow *window = findWindow(mailId);
    if (!window) {
        window = new MailReaderWindow;
        list.append(window);
    }
    if (window->isHidden()) {
        // A window of its own size first, so that it shows the mail also
        // where maximising does nothing (no window manager); then maximised
        // unless the last one was left smaller.
        const bool first = window->m_place->remembered().isEmpty();
        const bool maximized = window->m_place->place();
        if (maximized || first)
            window->m_titleBar->showMaximized();
        else
            window->show();
    } else {
        window->show();
        window->activateWindow();
    }
    // Runs for a window that was found too, which reloads its mail; a new window can be found by
    // this id only from here on.
    window->setMailId(mailId);
    return window;
}

MailReaderWindow *MailReaderWindow::findWindow(int mailId)
{
    for (MailReaderWindow *window : openWindows())
        if (window->mailId() == mailId)
            return window;
    return nullptr;
}

MailReaderWindow *MailReaderWindow::findFileWindow(const QString &path)
{
    // Stored paths went through sameFile in setFilePath, so once this side is resolved a plain
    // string comparison is enough.
    const QString file = sameFile(path);
    for (MailReaderWindow *window : openWindows())
        if (!window->m_filePath.isEmpty() && window->m_filePath == file && !window->isHidden())
            return window;
    return nullptr;
}

void MailReaderWindow::setFilePath(const QString &path)
{
    m_filePath = path.isEmpty() ? QString() : sameFile(path);
}

void MailReaderWindow::closeAll()
{
    ++closeAllCount;
    // Walks a copy, because close() reaches closeEvent, which removes the window from the list
    // itself.
    for (MailReaderWindow *window : QList<MailReaderWindow *>(openWindows()))
        window->close();
    openWindows().clear();
}

int MailReaderWindow::closeAllCalls()
{
    return closeAllCount;
}

QList<MailReaderWindow *> MailReaderWindow::windows()
{
    return openWindows();
}

int MailReaderWindow::mailId() const
{
    return m_reader->mailId();
}

void MailReaderWindow::setMailId(int mailId)
{
    const QString line = FirstLineText(IMail::instance() ? IMail::instance()->Subject(mailId) : QString());
    setWindowTitle(line.size() <= kTitleLength ? line : line.left(kTitleLength) + QStringLiteral("..."));
    m_reader->setMailId(mailId);
    m_titleBar->setLeftTitle(line);
    m_toolBar->setMailId(mailId);
}

void MailReaderWindow::closeEvent(QCloseEvent *event)
{
    // True only on the first close of a listed window, so a second close schedules no other
    // deletion. deleteLater, unlike delete, lets the tool bar click that led here finish its
    // handler first.
    const bool listed = openWindows().removeOne(this);
    event->accept();
    if (listed)
        deleteLater();
}

void MailReaderWindow::openWriter(int writeType)
{
    MailWriterWindow *writer = MailWriterWindow::findOrCreateWindow(mailId(), writeType);
    if (!writer)
        return;
    writer->showMaximized();
    writer->activateWindow();
    // Reached only with a writer in hand; when there is none, the reader stays open.
    close();
}

// The bus's thread: reads the notice and the window's (atomic) mail id, and
// leaves the close to the GUI thread.
void MailReaderWindow::notifyCallback(int code, void *data, void *context)
{
    if (code != kMailListChanged || !data || !context)
        return;
    const auto *list = static_cast<const NotifyIdList *>(data);
    if (list->operation != kIdsRemoved)
        return;
    auto *window = static_cast<MailReaderWindow *>(context);
    if (std::find(list->ids.begin(), list->ids.end(), window->mailId()) != list->ids.end())
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
}
