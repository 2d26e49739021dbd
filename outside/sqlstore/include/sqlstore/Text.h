#pragma once
// Text rules shared by SQL and C++ code: the GB18030 collation and upper(),
// both from the text library (textcodec/TextOrder.h).

#include <string>
#include <string_view>

namespace sqlstore {

// Name of the collation registered on every connection: orders UTF-8 texts
// as their GB18030 encodings compare byte by byte, which puts Chinese names
// in the order GBK users know (阿 before 李 before 张). Use it in column
// definitions ("ContactName TEXT COLLATE GB18030") or in ORDER BY.
inline constexpr const char *kGb18030Collation = "GB18030";

// The collation's comparison: negative, 0 or positive. A byte that is not
// part of valid UTF-8 compares as a one-byte character of its own value, so
// every input has one fixed place in the order.
int compareGb18030(std::string_view a, std::string_view b);

// Upper case of a UTF-8 text, letter by letter (Latin, Greek, Cyrillic,
// full-width Latin and the rest of Unicode's simple mappings); other bytes
// unchanged. The SQL function upper() of every connection is this.
std::string toUpper(std::string_view utf8);

} // namespace sqlstore
