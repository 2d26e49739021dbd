// The year-month bar with its year and month lists.
#include "month/YearMonthNavigation.h"

#include "util/CalendarStyle.h"

#include "basewidgets/ListDialog.h"

#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QLocale>
#include <QPushButton>

namespace {

// The day kept in a shorter month: 31 January with April gives 30 April.
QDate clampedDate(int year, int month, int day)
{
    const QDate first(year, month, 1);
    // Without the clamp, 31 April would be an invalid date, which setDate ignores, and the choice
    // would have no effect.
    return QDate(year, month, qMin(day, first.daysInMonth()));
}

// Runs a list of `items` under `anchor`; the chosen text, or "" when none.
QString pick(QWidget *anchor, const char *name, const QStringList &items)
{
    ListDialog list;
    list.setObjectName(QString::fromLatin1(name));
    list.setStyleSheet(calendarStyleSheet("YearMonthNavigation"));
    list.addItems(items);
    // The list is placed in screen coordinates, its top left corner at the anchor's bottom left.
    list.move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // The null string returned here is the sign for "nothing chosen": chooseYear tests for it, and
    // chooseMonth does not find it among its texts.
    if (list.exec() != 1 || !list.currentItem())
        return QString();
    return list.currentItem()->text();
}

// The buttons' texts in the window's language: "2026年" "12月" in Chinese,
// "2026" "December" in English (date formats of the translation).
QString yearText(const QDate &date)
{
    return QLocale().toString(date, YearMonthNavigation::tr("yyyy'Year'", "date format of the year button"));
}

QString monthText(const QDate &date)
{
    return QLocale().toString(date, YearMonthNavigation::tr("M'Month'", "date format of the month button"));
}

} // namespace

YearMonthNavigation::YearMonthNavigation(int look, QWidget *parent)
    : QssWidget(parent)
{
    // Both looks load the same style sheet, and the object name is what its rules can select by;
    // look 1 names the year button "m_yearButtonBIG".
    const QString suffix = look == 1 ? QStringLiteral("BIG") : QString();
    auto makeButton = [&](const char *name) {
        auto *button = new QPushButton;
        button->setObjectName(QString::fromLatin1(name) + suffix);
        return button;
    };
    m_previousMonthButton = makeButton("m_previousMonthButton");
    m_nextMonthButton = makeButton("m_nextMonthButton");
    m_yearButton = makeButton("m_yearButton");
    m_monthButton = makeButton("m_monthButton");

    setStyleSheet(calendarStyleSheet("YearMonthNavigation"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(3, 0, 3, 0);
    layout->addWidget(m_previousMonthButton, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(m_yearButton, 0, Qt::AlignCenter);
    layout->addWidget(m_monthButton, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(m_nextMonthButton, 0, Qt::AlignCenter);

    // addMonths clamps the day to the new month: 31 January 2025 leads to 28 February, and the
    // next step to 28 March.
    connect(m_previousMonthButton, &QPushButton::clicked, this, [this] { setDate(m_date.addMonths(-1)); });
    connect(m_nextMonthButton, &QPushButton::clicked, this, [this] { setDate(m_date.addMonths(1)); });
    connect(m_yearButton, &QPushButton::clicked, this, &YearMonthNavigation::chooseYear);
    connect(m_monthButton, &QPushButton::clicked, this, &YearMonthNavigation::chooseMonth);

    // This comes last because setDate writes to the year and month buttons. m_date is still
    // invalid here, so the same-month test lets the first date through.
    setDate(QDate::currentDate());
}

void YearMonthNavigation::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    // A listener may answer sigDateChanged by setting the same month again, as the month page
    // does; this test ends that exchange.
    if (m_date.isValid() && date.year() == m_date.year() && date.month() == m_date.month())
        return;
    // Stored before the signal, because listeners read the new month through date().
    m_date = date;
    m_yearButton->setText(yearText(date));
    m_monthButton->setText(monthText(date));
    emit sigDateChanged();
}

void YearMonthNavigation::chooseYear()
{
    QStringList years;
    // Eleven years with the current one in the middle: 2021 to 2031 for 2026. They are bare
    // numbers, unlike the button's text, so that toInt can read the choice back.
    for (int year = m_date.year() - 5; year <= m_date.year() + 5; ++year)
        years << QString::number(year);
    const QString chosen = pick(m_yearButton, "yearsList", years);
    if (!chosen.isEmpty())
        setDate(clampedDate(chosen.toInt(), m_date.month(), m_date.day()));
}

void YearMonthNavigation::chooseMonth()
{
    QStringList months;
    // Day 1 exists in every month, so each of the twelve dates is valid.
    for (int month = 1; month <= 12; ++month)
        months << monthText(QDate(m_date.year(), month, 1));
    // The month is found by its position, as the texts change with the language: the last entry
    // has index 11 and gives month 12. This needs twelve different texts, since indexOf returns
    // the first match.
    const int chosen = months.indexOf(pick(m_monthButton, "monthsList", months));
    if (chosen >= 0)
        setDate(clampedDate(m_date.year(), chosen + 1, m_date.day()));
}
