// Date and size bands of the mail list.

#include "mail/imaillist/MailListBands.h"

#include <sqlstore/DateTime.h>

#include <array>
#include <limits>

namespace {

const char *const kWeekdayNames[] = {"星期一", "星期二", "星期三", "星期四", "星期五"};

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
        std::string name = k == 0 ? "今天" : k == 1 ? "昨天" : kWeekdayNames[weekday - k - 1];
        bands.push_back({std::move(name), from, upper});
        upper = from;
    }
    const std::int64_t monday = upper;
    const std::int64_t lastWeek = localMidnight(year, month, day - (weekday - 1) - 7);
    bands.push_back({"上周", lastWeek, monday});

    const sqlstore::DateTime lw(static_cast<std::int32_t>(lastWeek));
    const std::int64_t first = localMidnight(lw.year(), lw.month(), 1);
    if (lw.year() == year && lw.month() == month) {
        const std::int64_t previous = localMidnight(lw.year(), lw.month() - 1, 1);
        bands.push_back({"本月", first, lastWeek});
        bands.push_back({"上个月", previous, first});
        bands.push_back({"更早", lowest, previous});
    } else {
        bands.push_back({"上个月", first, lastWeek});
        bands.push_back({"更早", lowest, first});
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
        "微小(<25K)", "小(25K - 100K)", "中(100K - 500K)", "大(500K - 1M)", "很大(1M - 5M)", "巨大(>5M)"};
    static const std::string none;
    return band >= 0 && band < kMailListSizeBands ? names[static_cast<std::size_t>(band)] : none;
}
