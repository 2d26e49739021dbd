// The activity card: placement beside its target inside the page, its
// texts, and its edit and delete roads.
#include "FakeCalendar.h"

#include "editor/NewActivitiesWindow.h"
#include "fennwick/CalendarPage.h"
#include "popup/ActivitiesTooltips.h"

#include "basewidgets/TitleBar.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the activity card against a fake calendar. SetUp makes one record that runs over two
// days; the tests hand it to a card, after changing the record where they need another case,
// because the card's labels are read straight after construction. Cards that are expected to close
// are made with new and watched through a QPointer, since closing destroys them by a deferred
// delete, while cards that are only read live on the stack. Child widgets are found by object
// name, so renaming one in the card breaks the lookups here.
class FennwickPopupCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        calendar.addCalendar(1, QStringLiteral("#12ab34"));
        action = calendar.addAction(QDateTime(QDate(2025, 6, 10), QTime(9, 5)), QDateTime(QDate(2025, 6, 11), QTime(17, 30)),
                                    QStringLiteral("Review <b>not bold</b>"));
        action->place = QStringLiteral("Room 4");
        action->content = QStringLiteral("<p>Bring the <i>slides</i></p>");
    }
    void TearDown() override
    {
        // Runs before the fixture's calendar is destroyed, so an editor opened by one test is not
        // left over for the next.
        NewActivitiesWindow::closeAll();
        testsupport::spin(10);
    }

    QString label(QWidget *card, const char *name)
    {
        // findChild searches the whole tree below the card, so a label may be nested at any depth,
        // but its object name has to match exactly.
        return card->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    FakeCalendar calendar;
    QSharedPointer<CalendarActionData> action;
};

} // namespace

TEST_F(FennwickPopupCard, PlacedBesideItsTargetInsideThePage)
{
    QWidget host;
    TitleBar bar(&host);
    CalendarPage page(bar);
    page.setGeometry(100, 100, 900, 700);
    page.show();
    QCoreApplication::processEvents();
    // The page's far corner in global coordinates: 100 + 900 and 100 + 700.
    const QPoint b(1000, 800);

    const struct {
        const char *name;
        QPoint target; // in the page
        // True where the right side has no room. A target at x 700 ends at global 100 + 700 + 120
        // = 920, which leaves 80 px before the page's edge at 1000.
        bool left;
    } cases[] = {
        {"middle", {200, 200}, false},
        {"near the right edge", {700, 200}, true},
        {"near the bottom", {200, 640}, false},
        {"bottom right", {700, 660}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget target(&page);
        target.setGeometry(QRect(c.target, QSize(120, 24)));
        target.show();
        auto *card = new ActivitiesTooltips(action);
        QPointer<ActivitiesTooltips> guard(card);
        card->showAbout(&target);
        // The anchor is the target's right edge, 60 px above its middle. For the target at (200,
        // 200) that is (300 + 120, 300 + 12 - 60) = (420, 252).
        const QPoint a = target.mapToGlobal(QPoint(120, 12 - 60));
        // A card that would pass the page's lower edge moves up by just the excess. With the
        // target at y 640 the anchor lies at 692, so the lift is the card's height less 108.
        const int lift = qMax(0, a.y() + card->height() - b.y());
        // On the left side the card's right edge meets the target's left edge, hence the target's
        // width of 120 is taken off as well.
        const QPoint expected = c.left ? QPoint(a.x() - card->width() - 120, a.y() - lift) : QPoint(a.x(), a.y() - lift);
        EXPECT_EQ(expected, card->pos());
        auto *arrow = card->findChild<QLabel *>(QStringLiteral("arrowLabel"));
        // The arrow goes down inside the card by as much as the card went up, so it stays level
        // with the target.
        EXPECT_EQ(QRect(c.left ? 325 : 0, 50 + lift, 10, 16), arrow->geometry());
        EXPECT_EQ(c.left ? 0 : 9, card->findChild<QWidget *>(QStringLiteral("tooltipsWidget"))->x());
        if (std::string(c.name) == "near the bottom") {
            EXPECT_GT(lift, 0);
        }
        card->close();
        // Closing only queues the destruction, and no event loop runs here to deliver it, so the
        // deferred deletes are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }
}

TEST_F(FennwickPopupCard, TextsAndReminderLines)
{
    const struct {
        // Unit -1 means no reminder: the line stays empty although the count is 5. Units 0, 1 and
        // 2 are minutes, hours and days.
        int unit;
        int count;
        QString text;
    } reminders[] = {
        {-1, 5, QString()},
        {0, 15, ActivitiesTooltips::tr("%1mins ago").arg(15)},
        {1, 2, ActivitiesTooltips::tr("%1hours ago").arg(2)},
        {2, 3, ActivitiesTooltips::tr("%1days ago").arg(3)},
    };
    for (const auto &r : reminders) {
        action->remindUnit = r.unit;
        action->remindCount = r.count;
        ActivitiesTooltips card(action);
        EXPECT_EQ(r.text, label(&card, "m_remindLabel")) << r.unit;
        // The subject is plain text, so its tags show as typed, whereas the content below is HTML
        // and loses its tags.
        EXPECT_EQ(QStringLiteral("Review <b>not bold</b>"), label(&card, "m_subjectLabel"));
        EXPECT_EQ(Qt::PlainText, card.findChild<QLabel *>(QStringLiteral("m_subjectLabel"))->textFormat());
        EXPECT_EQ(QStringLiteral("Room 4"), label(&card, "m_placeLabel"));
        EXPECT_EQ(ActivitiesTooltips::tr("%1 to %2").arg(QStringLiteral("2025-06-10 09:05"), QStringLiteral("2025-06-11 17:30")),
                  label(&card, "m_timeLabel"));
        EXPECT_EQ(QStringLiteral("Bring the slides"), label(&card, "m_contentLabel"));
        EXPECT_EQ(QStringLiteral("background:#12ab34;"),
                  card.findChild<QPushButton *>(QStringLiteral("m_colorBtn"))->styleSheet());
    }
}

TEST_F(FennwickPopupCard, MissingCalendarGivesAnEmptyCardWhoseButtonsWork)
{
    // SetUp adds calendar 1 only, so the lookup of 42 finds nothing.
    action->calendarId = 42;
    auto *card = new ActivitiesTooltips(action);
    QPointer<ActivitiesTooltips> guard(card);
    EXPECT_TRUE(label(card, "m_subjectLabel").isEmpty());
    EXPECT_TRUE(label(card, "m_timeLabel").isEmpty());
    QSignalSpy updated(card, &ActivitiesTooltips::sigUpdate);
    card->show();
    // In spite of its name this button deletes the activity, reports the change once and closes
    // the card.
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("m_cancelBtn")), Qt::LeftButton);
    EXPECT_EQ(1, calendar.count(QStringLiteral("deleteAction")));
    EXPECT_EQ(1, updated.count());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FennwickPopupCard, EditOpensTheEditorAndCloses)
{
    auto *card = new ActivitiesTooltips(action);
    QPointer<ActivitiesTooltips> guard(card);
    card->show();
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("m_editBtn")), Qt::LeftButton);
    ASSERT_EQ(1, NewActivitiesWindow::windows().size());
    // Shared pointers compare by address, so this demands the very same record, not an equal copy.
    EXPECT_EQ(action, NewActivitiesWindow::windows().first()->action());
    EXPECT_TRUE(NewActivitiesWindow::windows().first()->isEditing());
    EXPECT_EQ(0, calendar.count(QStringLiteral("deleteAction")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FennwickPopupCard, Picture)
{
    // Gives the pictured card a reminder line of 15 minutes.
    action->remindUnit = 0;
    action->remindCount = 15;
    ActivitiesTooltips card(action);
    QWidget target;
    target.setGeometry(10, 300, 100, 24);
    target.show();
    card.showAbout(&target);
    testsupport::shoot(&card, QStringLiteral("calendar-card"));
}
