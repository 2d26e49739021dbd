// The recipient input field: completion after a pause, and the keys that
// become chip operations of the recipient bar.
#include "compose/AddressLineEdit.h"

#include "compose/AddressListModel.h"
#include "services/OrvanaLog.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kPauseMs = 500;
constexpr int kPopupRowHeight = 24;
// At 24 pixels a row the pop-up grows to at most 12 * 24 = 288 pixels; further matches are reached
// by scrolling.
constexpr int kMaxRows = 12;
constexpr int kMinWidth = 220;
constexpr int kMaxWidth = 440;
constexpr int kWidthMargin = 40;

// Tests one bit of the modifiers, so Ctrl together with Shift counts as well.
bool isControl(const QKeyEvent *event)
{
    return event->modifiers() & Qt::ControlModifier;
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The typed text is compared besides the key code, so a key that produces ";" ends the address
// whatever code it reports.
bool isSeparatorKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Semicolon || event->text() == QLatin1String(";");
}

} // namespace

AddressLineEdit::AddressLineEdit(QWidget *parent)
    : QLineEdit(parent),
      m_listView(new QListView(this)),
      m_model(std::make_unique<AddressListModel>()),
      m_searchTimer(new QTimer(this)),
      m_cutAction(new QAction(tr("Cut"), this)),
      m_copyAction(new QAction(tr("Copy"), this)),
      m_pasteAction(new QAction(tr("Paste"), this)),
      m_deleteAction(new QAction(tr("Delete"), this)),
      m_selectAllAction(new QAction(tr("SelectAll"), this))
{
    m_listView->setObjectName(QStringLiteral("m_listView"));
    // As a window of its own the list can reach past the edges of the field. The field goes on
    // handling the keys and steers the list through popupKey().
    m_listView->setWindowFlags(Qt::ToolTip);
    // A window takes no font from its parent.
    m_listView->setFont(GetCommonFont());
    m_listView->setUniformItemSizes(true);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setModel(m_model.get());
    m_listView->hide();

    m_cutAction->setObjectName(QStringLiteral("m_cutAction"));
    m_copyAction->setObjectName(QStringLiteral("m_copyAction"));
    m_pasteAction->setObjectName(QStringLiteral("m_pasteAction"));
    m_deleteAction->setObjectName(QStringLiteral("m_deleteAction"));
    m_selectAllAction->setObjectName(QStringLiteral("m_selectAllAction"));

    // textChanged also fires for setText(), so a text set by the program starts the pause just as
    // typing does.
    connect(this, &QLineEdit::textChanged, this, &AddressLineEdit::slotUpdateListWidget);
    connect(m_listView, &QListView::pressed, this, &AddressLineEdit::slotCompleteText);
    connect(m_searchTimer, &QTimer::timeout, this, &AddressLineEdit::slotSearchAddress);
    connect(m_cutAction, &QAction::triggered, this, &QLineEdit::cut);
    connect(m_copyAction, &QAction::triggered, this, &QLineEdit::copy);
    connect(m_pasteAction, &QAction::triggered, this, &AddressLineEdit::menuPaste);
    connect(m_deleteAction, &QAction::triggered, this, &QLineEdit::del);
    connect(m_selectAllAction, &QAction::triggered, this, &AddressLineEdit::menuSelectAll);
}

// Members are destroyed before the base class deletes the child widgets, so without this the model
// would be gone while m_listView still pointed to it.
AddressLineEdit::~AddressLineEdit()
{
    // The pop-up reads the model until it goes.
    m_listView->setModel(nullptr);
}

// `paths` is written only when the result is true; on false the caller's list stays as it was.
bool AddressLineEdit::localFiles(const QMimeData *data, QStringList &paths)
{
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list")))
        return false;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return false;
    paths = DroppedFilePaths(urls);
    return true;
}

void AddressLineEdit::slotUpdateListWidget(const QString &text)
{
    OrvanaLog().debug("AddressLineEdit::slotUpdateListWidget %s", text.toUtf8().constData());
    if (text.isEmpty()) {
        m_searchTimer->stop();
        m_listView->hide();
        return;
    }
    // Starting a running timer begins its interval anew, so the search waits until 500 ms have
    // passed since the last change, not since the first.
    m_searchTimer->start(kPauseMs);
}

void AddressLineEdit::slotSearchAddress()
{
    // The timer is not single-shot: unless stopped here it would repeat the search every 500 ms.
    m_searchTimer->stop();
    const QString typed = text();
    OrvanaLog().debug("AddressLineEdit::slotSearchAddress %s", typed.toUtf8().constData());
    if (typed.isEmpty()) {
        m_listView->hide();
        return;
    }

    // Holds back painting while the rows, place and size change, so that no half-updated list
    // shows. Each path from here must reach the call at the end that turns updates on again.
    m_listView->setUpdatesEnabled(false);
    // The search has to come before the reset, because the views read the new row count and rows
    // in answer to it.
    m_model->search(typed);
    m_model->refresh();
    // Setting the model again clears the pop-up's current row.
    m_listView->setModel(nullptr);
    m_listView->setModel(m_model.get());
    const int count = m_model->rowCount();
    if (count > 0) {
        // The pop-up is a window and is placed in screen coordinates, one pixel below the field.
        m_listView->move(mapToGlobal(QPoint(0, height() + 1)));

        const int shown = std::min(count, kMaxRows);
        int width = std::max(kMinWidth, GetStringWidth(typed));
        // Rows are of one size; the first rows shown stand for all.
        for (int row = 0; row < shown; ++row)
            width = std::max(width, m_listView->sizeHintForIndex(m_model->index(row)).width());
        m_listView->setMinimumWidth(kMinWidth);
        m_listView->setMaximumWidth(kMaxWidth);
        // The measured width starts at 220 or more, so with the margin the result lies between 260
        // and 440: a widest row of 300 gives 340, one of 420 would give 460 and is cut to 440.
        m_listView->setFixedWidth(std::min(width + kWidthMargin, kMaxWidth));

        m_listView->setVerticalScrollBarPolicy(count > kMaxRows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_listView->setFixedHeight(shown * kPopupRowHeight);
        m_listView->show();
    }
    m_listView->setUpdatesEnabled(true);
}

// The chosen text is set before the signal goes out, so that whoever handles the end of the edit
// reads the full address. An invalid index ends the edit with the text as typed.
void AddressLineEdit::slotCompleteText(const QModelIndex &index)
{
    if (index.isValid())
        setText(index.data().toString());
    emit editingFinished();
    m_listView->hide();
}

// Without a current row the typed text stays. Since a search clears the current row, Enter accepts
// a suggestion only after the user has moved onto one.
void AddressLineEdit::takeCurrentRow()
{
    const QModelIndex current = m_listView->currentIndex();
    if (current.isValid())
        setText(current.data().toString());
}

// The property is set before the signal because directly connected receivers run inside the emit
// and could not see it otherwise.
void AddressLineEdit::finish(bool enter)
{
    if (enter)
        setProperty("isEnter", QStringLiteral("true"));
    emit editingFinished();
}

// Returns true when the key is used up; false lets keyPressEvent() go on with it. Up and Down wrap
// around: with 3 rows, Down goes from none to 0 and from 2 to 0, Up from none or 0 to 2.
bool AddressLineEdit::popupKey(QKeyEvent *event)
{
    const int rows = m_model->rowCount();
    const int current = m_listView->currentIndex().isValid() ? m_listView->currentIndex().row() : -1;
    if (event->key() == Qt::Key_Down) {
        if (rows > 0)
            m_listView->setCurrentIndex(m_model->index(current + 1 >= rows ? 0 : current + 1));
        return true;
    }
    if (event->key() == Qt::Key_Up) {
        if (rows > 0)
            m_listView->setCurrentIndex(m_model->index(current <= 0 ? rows - 1 : current - 1));
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        m_listView->hide();
        return true;
    }
    if (isSeparatorKey(event) || isEnterKey(event->key())) {
        // The row must be taken first, as finish() announces the end of the edit and its receivers
        // read the text then.
        takeCurrentRow();
        finish(isEnterKey(event->key()));
        m_listView->hide();
        return true;
    }
    // Another key makes the suggestions outdated, so they go at once; the key itself is then
    // handled as if no list had been open.
    m_listView->hide();
    return false;
}

// The open pop-up has the first claim on a key, then the chip operations, and what is left goes to
// the line edit. Enter must not get that far: the base class would emit editingFinished a second
// time.
void AddressLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_listView->isVisible() && popupKey(event))
        return;

    const int key = event->key();
    if (isSeparatorKey(event)) {
        finish(false);
        return;
    }
    if (isEnterKey(key)) {
        finish(true);
        return;
    }
    if (key == Qt::Key_Delete) {
        emit sigDeleteSelected();
        return;
    }
    if (isControl(event)) {
        switch (key) {
        case Qt::Key_A:
            emit sigSelectAll();
            emit editingFinished();
            return;
        case Qt::Key_V:
            pasteFromClipboard();
            return;
        case Qt::Key_C:
            // With text in the field Ctrl+C and Ctrl+X act on that text; in an empty field they
            // are passed on for the chips.
            if (text().isEmpty())
                emit sigCopy();
            else
                copy();
            return;
        case Qt::Key_X:
            if (text().isEmpty())
                emit sigCut();
            else
                cut();
            return;
        default:
            break;
        }
    }
    // In an empty field there is nothing to the left of the cursor, so Left and Backspace step out
    // to the chips. With text they keep their usual meaning.
    if (key == Qt::Key_Left && text().isEmpty()) {
        emit sigLeft();
        return;
    }
    if (key == Qt::Key_Backspace && text().isEmpty()) {
        emit sigBackspace();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool AddressLineEdit::event(QEvent *event)
{
    // A widget moves the focus on Tab before its key handler sees the key:
    // the edit ends here, and the bar (the viewport's owner) gets the key.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_listView->hide();
            // Looked up before the edit ends, because receivers of the signal may close the field
            // and take it from its parent.
            QWidget *bar = parentWidget() ? parentWidget()->parentWidget() : nullptr;
            emit editingFinished();
            if (bar) {
                // A fresh event on the stack is enough: sendEvent() delivers it before returning
                // and takes no ownership.
                QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(bar, &tab);
            }
            return true;
        }
    }
    return QLineEdit::event(event);
}

void AddressLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Tab ended the edit on its press (event()).
    if (event->key() == Qt::Key_Tab)
        return;
    QLineEdit::keyReleaseEvent(event);
}

void AddressLineEdit::focusOutEvent(QFocusEvent *)
{
    // The line edit's own handling would end the edit; losing the focus must not.
    if (!m_listView->hasFocus())
        m_listView->hide();
}

// Files become attachments. Several addresses are left to the receiver of sigPaste, which carries
// no text; a single one replaces the whole field and ends the edit. A clipboard without any part
// changes nothing.
void AddressLineEdit::pasteFromClipboard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QStringList files;
    if (localFiles(data, files)) {
        emit sigAddAttachmentList(files);
        return;
    }
    const QStringList parts = SplitAddressText(QApplication::clipboard()->text(), 2);
    if (parts.size() > 1) {
        emit sigPaste();
    } else if (parts.size() == 1) {
        setText(parts.first().trimmed());
        emit editingFinished();
    }
}

// Unlike Ctrl+V, this inserts text at the cursor and leaves the edit open, so even several
// addresses stay in the field as plain text.
void AddressLineEdit::menuPaste()
{
    QStringList files;
    if (localFiles(QApplication::clipboard()->mimeData(), files)) {
        emit sigAddAttachmentList(files);
        return;
    }
    paste();
}

void AddressLineEdit::menuSelectAll()
{
    if (text().isEmpty())
        emit sigSelectAll();
    else
        selectAll();
}

void AddressLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    m_pasteAction->setEnabled(data && data->hasText());
    m_cutAction->setEnabled(hasSelectedText());
    m_copyAction->setEnabled(hasSelectedText());
    m_deleteAction->setEnabled(hasSelectedText());
    // Stays enabled for an empty field too, where menuSelectAll() asks for the chips to be
    // selected instead.
    m_selectAllAction->setEnabled(true);

    // The actions belong to the field, so the temporary menu only shows them and they outlive it.
    QMenu menu(this);
    menu.addActions({m_cutAction, m_copyAction, m_pasteAction, m_deleteAction, m_selectAllAction});
    menu.exec(event->globalPos());
}
