#pragma once
// The program as a person starts it (PersonReachFixture.h), driven with a
// person's own hands: every click and key travels through the X server to
// the window under the pointer or holding the focus, and lands only on a
// widget that is shown and enabled. For the tests of what a person tripped
// over in the program.
#include "PersonReachFixture.h"

#include <QEvent>
#include <QWindow>

namespace personreach {

// Counts the mouse and key releases the program's windows receive, so a
// step knows that the server delivered what it sent.
class InputTally : public QObject {
public:
    InputTally() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputTally() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    InputTally(const InputTally &) = delete;
    InputTally &operator=(const InputTally &) = delete;

    int clicks = 0;
    int keys = 0;

protected:
    // Counted at the window, which gets each event of the server once.
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!qobject_cast<QWindow *>(receiver))
            return false;
        if (event->type() == QEvent::MouseButtonRelease)
            ++clicks;
        else if (event->type() == QEvent::KeyRelease)
            ++keys;
        return false;
    }
};

} // namespace personreach

#include "XKeyboard.h"

namespace personreach {

class PersonHarms : public PersonReach {
protected:
    void SetUp() override
    {
        PersonReach::SetUp();
        ASSERT_NE(hands.display(), nullptr) << "no X display";
    }

    // A click at `at` of the widget (its middle by default), as a person
    // clicks: its window raised first; returns once the program had it
    // (after a modal dialog the click opened has closed).
    void xClick(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        ASSERT_TRUE(widget);
        QWidget *top = widget->window();
        top->raise();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top, testsupport::kHangLimitMs));
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is not shown";
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is not enabled";
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        const QPoint spot = widget->mapToGlobal(at);
        const int before = tally.clicks;
        hands.click(spot.x(), spot.y());
        ASSERT_TRUE(waitUntil([&] { return tally.clicks > before; }, testsupport::kHangLimitMs))
            << "the click on " << widget->objectName().toStdString() << " never arrived";
    }

    // A click on a row of a list or tree, on its text.
    void xClickRow(QAbstractItemView *view, const QModelIndex &index)
    {
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        QApplication::processEvents();
        const QRect rect = view->visualRect(index);
        xClick(view->viewport(), QPoint(qMin(rect.left() + 60, view->viewport()->width() - 20), rect.center().y()));
    }

    // Clicks into the line edit and types `text` (lower-case letters,
    // digits, spaces) after what it holds.
    void xType(QWidget *edit, const char *text)
    {
        ASSERT_NO_FATAL_FAILURE(xClick(edit));
        ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }, testsupport::kHangLimitMs))
            << edit->objectName().toStdString() << " took no focus";
        const int before = tally.keys;
        hands.type(text);
        const int count = static_cast<int>(std::string(text).size());
        ASSERT_TRUE(waitUntil([&] { return tally.keys >= before + count; }, testsupport::kHangLimitMs))
            << "the keys of \"" << text << "\" never all arrived";
    }

    // Clicks the page tab of the tool bar (as clickTab).
    void xTab(const char *tab)
    {
        ASSERT_NO_FATAL_FAILURE(xClick(window()->findChild<QAbstractButton *>(QLatin1String(tab))));
    }

    // Clicks the folder in the folder tree; returns once the list shows it.
    void xSelectFolder(int folderId)
    {
        ASSERT_NO_FATAL_FAILURE(xClickRow(folderTree(), MailFolderModel::instance()->folderIndex(folderId)));
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == folderId; }));
    }

    // Clicks "receive" until `done` holds, again every few seconds (as
    // receiveUntil).
    bool xReceiveUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(testsupport::kHangLimitMs);
        while (!deadline.hasExpired()) {
            xClick(toolButton("m_receiveMailButton"));
            if (::testing::Test::HasFatalFailure())
                return false;
            if (waitUntil(done, 5000))
                return true;
        }
        return done();
    }

    XKeyboard hands;
    InputTally tally;
};

} // namespace personreach
