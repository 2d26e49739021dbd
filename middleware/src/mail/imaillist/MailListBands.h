#pragma once
// The bands of the mail list sorted by time (codes 96, 97) or by size (112,
// 113). Date bands are named relative to the local "now" and are half-open
// stamp ranges [from, to) that together cover every stamp: "今天" reaches
// into the future (a mail dated after today, clock skew) and "更早" down to
// the smallest stamp, so every listed mail lands in exactly one band, also
// one stamped exactly at a band's edge.

#include <cstdint>
#include <string>
#include <vector>

struct MailListDateBand {
    std::string name;
    std::int64_t from;  // inclusive
    std::int64_t to;    // exclusive
};

// The date bands for `now` in the order of code 96 (newest band first):
// "今天", "昨天", the weekdays of this week back to Monday, "上周", then
// "本月" (only when last week began in this month), "上个月", "更早". Day
// edges are local midnights computed from the calendar date, so a day of a
// daylight-saving change has its true length.
std::vector<MailListDateBand> MailListDateBands(std::int64_t now);

// Size band of a mail, 0 "微小(<25K)" .. 5 "巨大(>5M)"; the size is taken as
// a signed 32-bit value, as the store's column has always been compared.
int MailListSizeBand(std::int32_t size);
// Name of a size band (0 .. 5).
const std::string &MailListSizeBandName(int band);
inline constexpr int kMailListSizeBands = 6;
