// Date and size bands of the mail list.

#include "mail/imaillist/MailListBands.h"

#include <sqlstore/DateTime.h>

#include <QtGlobal>

#include <array>
#include <limits>

namespace {

// The names are the source texts of their translation (context IMailList),
// which the mail-list facade applies.
const char *const kWeekdayNames[] = {
    QT_TRANSLATE_NOOP("IMailList", "Monday"),   QT_TRANSLATE_NOOP("IMailList", "Tuesday"),
    QT_TRANSLATE_NOOP("IMailList", "Wednesday"), QT_TRANSLATE_NOOP("IMailList", "Thursday"),
    QT_TRANSLATE_NOOP("IMailList", "Friday")};
const char kToday[] = QT_TRANSLATE_NOOP("IMailList", "Today");
const char kYesterday[] = QT_TRANSLATE_NOOP("IMailList", "Yesterday");
const char kLastWeek[] = QT_TRANSLATE_NOOP("IMailList", "Last week");
const char kThisMonth[] = QT_TRANSLATE_NOOP("IMailList", "This month");
const char kLastMonth[] = QT_TRANSLATE_NOOP("IMailList", "Last month");
const char kEarlier[] = QT_TRANSLATE_NOOP("IMailList", "Earlier");

// Local midnight of a calendar date; day and month may lie outside their
// ranges and are carried over as the calendar does (day 0 is the last day of
// the month before, month 0 December of the year before).
std::int64_t localMidnight(int year, int month, int day)
{
    return sqlstore::DateTime::fromLocal(year, month, day).stamp();
}

} // namespace

std::vector<MailListDateBand> MailListDateBands(std::int64_t now)
{
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();

    const sqlstore::DateTime today(static_cast<std::int32_t>(now));
    const int year = today.year();
    const int month = today.month();
    const int day = today.day();
    const int weekday = today.dayOfWeek() == 1 ? 7 : today.dayOfWeek() - 1;  // 1 Monday .. 7 Sunday

    std::vector<MailListDateBand> bands;
    std::int64_t upper = highest;
    // Day k of this week, back to Monday (k = weekday - 1).
    for (int k = 0; k < weekday; ++k) {
        const std::int64_t from = localMidnight(year, month, day - k);
        std::string name = k == 0 ? kToday : k == 1 ? kYesterday : kWeekdayNames[weekday - k - 1];
        bands.push_back({std::move(name), from, upper});
        upper = from;
    }
    const std::int64_t monday = upper;
    const std::int64_t lastWeek = localMidnight(year, month, day - (weekday - 1) - 7);
    bands.push_back({kLastWeek, lastWeek, monday});

    const sqlstore::DateTime lw(static_cast<std::int32_t>(lastWeek));
    const std::int64_t first = localMidnight(lw.year(), lw.month(), 1);
    if (lw.year() == year && lw.month() == month) {
        const std::int64_t previous = localMidnight(lw.year(), lw.month() - 1, 1);
        bands.push_back({kThisMonth, first, lastWeek});
        bands.push_back({kLastMonth, previous, first});
        bands.push_back({kEarlier, lowest, previous});
    } else {
        bands.push_back({kLastMonth, first, lastWeek});
        bands.push_back({kEarlier, lowest, first});
    }
    return bands;
}

int MailListSizeBand(std::int32_t size)
{
    if (size < 25600)
        return 0;
    if (size < 102400)
        return 1;
    if (size < 512000)
        return 2;
    if (size < 1048576)
        return 3;
    if (size <= 5242880)
        return 4;
    return 5;
}

const std::string &MailListSizeBandName(int band)
{
    static const std::array<std::string, kMailListSizeBands> names = {
        QT_TRANSLATE_NOOP("IMailList", "Tiny (<25K)"),        QT_TRANSLATE_NOOP("IMailList", "Small (25K - 100K)"),
        QT_TRANSLATE_NOOP("IMailList", "Medium (100K - 500K)"), QT_TRANSLATE_NOOP("IMailList", "Large (500K - 1M)"),
        QT_TRANSLATE_NOOP("IMailList", "Very large (1M - 5M)"), QT_TRANSLATE_NOOP("IMailList", "Huge (>5M)")};
    static const std::string none;
    return band >= 0 && band < kMailListSizeBands ? names[static_cast<std::size_t>(band)] : none;
}
