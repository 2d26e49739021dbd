/*
 * Converts solar dates from 1901-01-01 to 2101-01-28 into lunar dates and day names. A date
 * becomes a day count, from which lunar years and then months are subtracted until the remainder
 * falls inside a month. Month lengths and leap months come from packed tables that start at lunar
 * 1901; the few weeks before that are handled by constants.
 */
#include "base/LunarCalendar.h"

namespace lunar {
namespace {

#include "LunarTables.inc"

constexpr uint16_t kFirstYear = 1901;
constexpr uint16_t kLastYear = 2100;
// Days before lunar 1901: the rest of lunar 1900's 11th month (from its day 11
// on 1901-01-01 to its day 29) and its 30-day 12th month.
constexpr int32_t kDaysBeforeLunar1901 = 49;
// Days 11 to 29 inclusive: 29 - 11 + 1 = 19, and 19 + 30 gives the 49 above.
constexpr int32_t kEleventhMonthDaysLeft = 19;

const char *const kPrefixes[] = {"初", "十", "廿", "三"};
const char *const kDigits[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

bool inTables(uint16_t lunarYear)
{
    return lunarYear >= kFirstYear && lunarYear <= kLastYear;
}

uint16_t lengthAt(uint16_t word, int bit)
{
    return (word >> bit) & 1u ? 30 : 29;
}

} // namespace

bool isLeapYear(uint16_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t daysSince1901(uint16_t year, uint16_t month, uint16_t day)
{
    static const int32_t kBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // A negative count is refused by lunarDateFromDays.
    if (month < 1 || month > 12)
        return -1;
    const int32_t y = year;
    // Leap days are counted up to the year before. For 2023-01-22: 122 * 365 + 30 - 1 + 1 + 21 =
    // 44581.
    int32_t days = (y - 1901) * 365 + ((y - 1) / 4 - 1900 / 4) - ((y - 1) / 100 - 1900 / 100)
                   + ((y - 1) / 400 - 1900 / 400) + kBeforeMonth[month - 1];
    if (isLeapYear(year) && month > 2)
        ++days;
    return days + day - 1;
}

uint16_t leapMonth(uint16_t lunarYear)
{
    if (!inTables(lunarYear))
        return 0;
    const int i = lunarYear - kFirstYear;
    const uint8_t byte = kLunarLeapMonths[i / 2];
    // Each byte holds two years: 1901 in the high half, 1902 in the low half.
    return i % 2 == 0 ? byte >> 4 : byte & 0x0f;
}

MonthDays lunarMonthDays(uint16_t lunarYear, uint16_t month)
{
    MonthDays out;
    // Lunar 1900's 12th month has 30 days, which the eve of lunar 1901 depends on.
    if (lunarYear <= 1900) {
        out.month = 30;
        return out;
    }
    if (!inTables(lunarYear) || month < 1 || month > 12)
        return out;
    const uint16_t word = kLunarMonthWords[lunarYear - kFirstYear];
    const uint16_t leap = leapMonth(lunarYear);
    // Month 1 sits at bit 15 and month 12 at bit 4. A leap month takes the bit after its own month
    // and pushes later ones down: in 2023, with leap month 2, month 2 is bit 14, its leap month 13
    // and month 3 bit 12.
    int bit = 16 - month;
    if (leap != 0 && month > leap)
        --bit;
    out.month = lengthAt(word, bit);
    if (month == leap)
        out.leapMonth = lengthAt(word, bit - 1);
    return out;
}

uint32_t lunarYearDays(uint16_t lunarYear)
{
    uint32_t total = 0;
    for (uint16_t m = 1; m <= 12; ++m) {
        const MonthDays d = lunarMonthDays(lunarYear, m);
        total += d.month + d.leapMonth;
    }
    return total;
}

bool lunarDateFromDays(int32_t days, LunarDate *out)
{
    if (days < 0)
        return false;
    if (days < kEleventhMonthDaysLeft) {
        *out = {1900, 11, static_cast<uint16_t>(days + 11)};
        return true;
    }
    if (days < kDaysBeforeLunar1901) {
        *out = {1900, 12, static_cast<uint16_t>(days - 18)};
        return true;
    }
    int32_t n = days - kDaysBeforeLunar1901;
    uint16_t year = kFirstYear;
    while (n >= static_cast<int32_t>(lunarYearDays(year))) {
        n -= static_cast<int32_t>(lunarYearDays(year));
        // Stops before a year outside the tables is measured.
        if (++year > kLastYear)
            return false;
    }
    const uint16_t leap = leapMonth(year);
    for (uint16_t month = 1; month <= 12; ++month) {
        const MonthDays d = lunarMonthDays(year, month);
        if (n < d.month) {
            *out = {year, month, static_cast<uint16_t>(n + 1)};
            return true;
        }
        n -= d.month;
        // The leap month follows the ordinary month of the same number.
        if (month == leap) {
            if (n < d.leapMonth) {
                *out = {year, month, static_cast<uint16_t>(n + 1), true};
                return true;
            }
            n -= d.leapMonth;
        }
    }
    return false; // not reached: n is below the year's days
}

bool lunarDate(uint16_t year, uint16_t month, uint16_t day, LunarDate *out)
{
    return lunarDateFromDays(daysSince1901(year, month, day), out);
}

std::string lunarDayName(uint16_t day)
{
    if (day < 1 || day > 30)
        return std::string();
    // The general rule would give "十十" for 20 and "廿十" for 30.
    if (day == 20)
        return std::string(kDigits[1]) + kDigits[9];
    if (day == 30)
        return std::string(kPrefixes[3]) + kDigits[9];
    return std::string(kPrefixes[(day - 1) / 10]) + kDigits[(day - 1) % 10];
}

bool lunarDateOf(const QDate &date, LunarDate *out)
{
    // Checked before the casts, which would wrap a large year. Lunar 2100 runs into January 2101,
    // hence the extra year.
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear + 1)
        return false;
    return lunarDate(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                     static_cast<uint16_t>(date.day()), out);
}

std::string lunarDayText(const QDate &date)
{
    LunarDate lunar;
    return lunarDateOf(date, &lunar) ? lunarDayName(lunar.day) : std::string();
}

} // namespace lunar
