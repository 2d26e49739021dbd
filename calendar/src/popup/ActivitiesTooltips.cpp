// The activity card: its filling, its placement beside the target, edit and
// delete.
#include "popup/ActivitiesTooltips.h"

#include "editor/NewActivitiesWindow.h"
#include "util/PageGeometry.h"
#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

// Builds a fixed-size pop-up card for one activity and puts it beside a widget. The constructor
// creates the widgets, arranges them in the body and calls fill() once, so the card shows the
// activity as it was at construction. The creator then calls showAbout(), which picks a side and
// sets the body, arrow and window position before showing them. The edit and delete slots pass the
// shared m_action on and then close the card, which destroys it.
QLabel *plainLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    // Subject and place are free text; in this format any markup in them appears literally instead
    // of being rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A row of the body: caption (or colour square), 10 px, value, stretch, 20 px.
QHBoxLayout *row(QWidget *first, QWidget *value)
{
    // The layout has no parent yet; the caller must add it to another layout, which takes
    // ownership.
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(17, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(first);
    layout->addSpacing(10);
    layout->addWidget(value);
    layout->addStretch();
    layout->addSpacing(20);
    return layout;
}

} // namespace

ActivitiesTooltips::ActivitiesTooltips(QSharedPointer<CalendarActionData> action, QWidget *parent)
    : QssWidget(parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("ActivitiesTooltips"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the card, so it must be created with new, and a pointer to it must not be
    // used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(calendarStyleSheet("ActivitiesTooltips"));
    // The extra 10 px hold the arrow on the side facing the target: 325 + 10 = 335 px in all.
    setFixedSize(kBodyWidth + 10, kHeight);

    auto *body = new QssWidget(this);
    body->setObjectName(QStringLiteral("tooltipsWidget"));
    m_body = body;
    m_arrowLabel = new QLabel(this);
    m_arrowLabel->setObjectName(QStringLiteral("arrowLabel"));
    m_closeBtn = new QPushButton(m_body);
    m_closeBtn->setObjectName(QStringLiteral("m_closeBtn"));
    m_closeBtn->setGeometry(303, 7, 16, 16);
    m_colorBtn = new QPushButton;
    m_colorBtn->setObjectName(QStringLiteral("m_colorBtn"));
    m_colorBtn->setEnabled(false);
    m_colorBtn->setFixedSize(16, 16);
    m_subjectLabel = plainLabel("m_subjectLabel");
    m_placeLabel = plainLabel("m_placeLabel");
    m_timeLabel = plainLabel("m_timeLabel");
    m_contentLabel = plainLabel("m_contentLabel");
    m_remindLabel = plainLabel("m_remindLabel");
    auto *bottom = new QLabel;
    bottom->setObjectName(QStringLiteral("m_bottomLabel"));
    m_editBtn = new QPushButton(tr("edit"));
    m_editBtn->setObjectName(QStringLiteral("m_editBtn"));
    m_editBtn->setProperty("radius", true);
    m_cancelBtn = new QPushButton(tr("delete"));
    m_cancelBtn->setObjectName(QStringLiteral("m_cancelBtn"));
    m_cancelBtn->setProperty("radius", true);

    // Installed on m_body, this layout makes the widgets created above without a parent children
    // of m_body as their rows are added.
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(12);
    layout->addLayout(row(m_colorBtn, m_subjectLabel));
    layout->addSpacing(10);
    layout->addLayout(row(plainLabel("placeCaption"), m_placeLabel));
    layout->addSpacing(7);
    layout->addLayout(row(plainLabel("timeCaption"), m_timeLabel));
    layout->addSpacing(7);
    layout->addLayout(row(plainLabel("contentCaption"), m_contentLabel));
    layout->addSpacing(7);
    layout->addLayout(row(plainLabel("remindCaption"), m_remindLabel));
    layout->addSpacing(13);
    layout->addWidget(bottom);
    layout->addSpacing(3);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    buttons->addWidget(m_editBtn);
    buttons->addSpacing(10);
    buttons->addWidget(m_cancelBtn);
    buttons->addSpacing(10);
    layout->addLayout(buttons);
    // The captions can be found by name only now that their rows have joined the body's layout;
    // before that, findChild would return null.
    m_body->findChild<QLabel *>(QStringLiteral("placeCaption"))->setText(tr("Place:"));
    m_body->findChild<QLabel *>(QStringLiteral("timeCaption"))->setText(tr("Time:"));
    m_body->findChild<QLabel *>(QStringLiteral("contentCaption"))->setText(tr("Content:"));
    m_body->findChild<QLabel *>(QStringLiteral("remindCaption"))->setText(tr("Remind:"));

    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_editBtn, &QPushButton::clicked, this, &ActivitiesTooltips::slotEdit);
    connect(m_cancelBtn, &QPushButton::clicked, this, &ActivitiesTooltips::slotDel);
    m_body->setGeometry(9, 0, kBodyWidth, kHeight);
    m_arrowLabel->setGeometry(0, 50, 10, 16);
    fill();
}

void ActivitiesTooltips::fill()
{
    const QSharedPointer<CalendarData> calendar = ICalendar::instance()->actionCalendar(m_action);
    if (!calendar || !m_action)
        return; // the calendar is gone: an empty card whose buttons still work
    m_colorBtn->setStyleSheet(QStringLiteral("background:%1;").arg(shownCalendarColor(calendar->color)));
    m_subjectLabel->setText(m_action->subject);
    m_placeLabel->setText(m_action->place);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
    m_timeLabel->setText(tr("%1 to %2").arg(m_action->startTime.toString(format), m_action->endTime.toString(format)));
    // The description is HTML from the service; the card shows its text only.
    m_contentLabel->setText(QTextDocumentFragment::fromHtml(m_action->content).toPlainText().simplified());
    const QString count = QString::number(m_action->remindCount);
    // Unit 0 counts minutes, 1 hours and 2 days; any other value leaves the reminder line empty.
    switch (m_action->remindUnit) {
    case 0:
        m_remindLabel->setText(tr("%1mins ago").arg(count));
        break;
    case 1:
        m_remindLabel->setText(tr("%1hours ago").arg(count));
        break;
    case 2:
        m_remindLabel->setText(tr("%1days ago").arg(count));
        break;
    default:
        break;
    }
}

void ActivitiesTooltips::showAbout(QWidget *target)
{
    // Starts at the target's right edge, 60 px above its middle, so that the arrow, 16 px high and
    // 50 px down the card, points at about the middle.
    const QPoint a = target->mapToGlobal(QPoint(target->width(), target->height() / 2 - 60));
    const QRect page = calendarPageRect(a);
    const QPoint b(page.x() + page.width(), page.y() + page.height());
    const int w = width();
    const int h = height();
    QPoint position = a;
    int arrowX = 0;
    // The right side is used only if the card ends before the page's edge. With a.x() at 1000, a
    // page ending at 1300 sends the 335 px card left; for a target 100 px wide, x becomes 1000 -
    // 335 - 100 = 565, so the card ends at 900, the target's left edge.
    if (a.x() + w < b.x()) {
        m_body->setGeometry(9, 0, kBodyWidth, kHeight);
        m_arrowLabel->setPixmap(QPixmap(QStringLiteral(":/image/arrow.png")));
    } else {
        m_body->setGeometry(0, 0, kBodyWidth, kHeight);
        m_arrowLabel->setPixmap(QPixmap(QStringLiteral(":/image/arrow_right.png")));
        arrowX = kBodyWidth;
        position = QPoint(a.x() - w - target->width(), a.y());
    }
    int arrowY = 50;
    if (a.y() + h >= b.y()) {
        // The card goes up and the arrow down by the same amount, so the arrow stays put on the
        // screen. With a.y() 700, h 195 and the page's bottom at 800, the lift is 95: the card's
        // top is 605 and the arrow's offset 145, still 750 on the screen.
        const int lift = a.y() + h - b.y();
        position.ry() -= lift;
        arrowY += lift;
    }
    m_arrowLabel->setGeometry(arrowX, arrowY, 10, 16);
    move(position);
    show();
    activateWindow();
}

void ActivitiesTooltips::slotEdit()
{
    NewActivitiesWindow::open(m_action, true)->show();
    close();
}

void ActivitiesTooltips::slotDel()
{
    ICalendar::instance()->deleteAction(m_action);
    // Comes after deleteAction(), because the signal tells listeners that the card has deleted its
    // activity.
    emit sigUpdate();
    close();
}

bool ActivitiesTooltips::event(QEvent *event)
{
    // The native window needs no change of its shadow here.
    return QssWidget::event(event);
}
