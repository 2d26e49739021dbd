#pragma once
// Orders and cases of UTF-8 texts: the GB18030 byte order that puts Chinese
// names in the order GBK users know, and Unicode upper case. The database
// layer's collation and upper() are these.

#include <string>
#include <string_view>

namespace textcodec {

// Compares two UTF-8 texts as their GB18030 encodings compare byte by byte:
// negative, 0 or positive (阿 before 李 before 张). A byte that is not part of
// valid UTF-8 compares as a one-byte character of its own value, so every
// input has one fixed place in the order.
int CompareGb18030(std::string_view a, std::string_view b);

// Upper case of a UTF-8 text, letter by letter (Latin, Greek, Cyrillic,
// full-width Latin and the rest of Unicode's simple mappings); other bytes
// unchanged.
std::string ToUpperUtf8(std::string_view utf8);
// The same, appended to `out` (a caller upper-casing row after row reuses
// one buffer).
void AppendUpperUtf8(std::string_view utf8, std::string &out);

} // namespace textcodec
