/*
 * Passes GB18030 comparison and UTF-8 upper-casing straight on to textcodec, adding nothing.
 */
#include "sqlstore/Text.h"

#include "textcodec/TextOrder.h"

namespace sqlstore {

int compareGb18030(std::string_view a, std::string_view b)
{
    return textcodec::CompareGb18030(a, b);
}

std::string toUpper(std::string_view utf8)
{
    return textcodec::ToUpperUtf8(utf8);
}

} // namespace sqlstore
