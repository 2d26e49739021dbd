/*
 * Converts between byte strings and Qt strings, and does small parsing, joining, splitting and
 * trimming jobs. Bytes on their way to a QString all pass through decodeLocal, so the plain and
 * the "_local" readers give the same result; the way back always writes UTF-8. Both number readers
 * share parseDecimal, which differs only by the integer type. The functions keep no state and can
 * be called in any order.
 */
#include "base/CTrans.h"

#include "textcodec/AddressList.h"
#include "textcodec/TextHelpers.h"

#include <cctype>
#include <limits>

namespace {

// Texts of Chinese Windows mailers and older stores are read as GB18030 when
// they are not UTF-8, so no text is dropped.
QString decodeLocal(const std::string &bytes)
{
    const std::string utf8 = textcodec::Utf8OrGb18030ToUtf8(bytes);
    // The size is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

// Parses optional blanks, an optional sign and decimal digits; saturates on overflow.
template <typename Int>
Int parseDecimal(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long value = 0;
    // The largest magnitude allowed. A negative int64_t reaches one further than a positive one:
    // 9223372036854775808 against 9223372036854775807.
    const unsigned long long limit = negative
        ? static_cast<unsigned long long>(std::numeric_limits<Int>::max()) + (std::numeric_limits<Int>::is_signed ? 1 : 0)
        : static_cast<unsigned long long>(std::numeric_limits<Int>::max());
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, so value never wraps. With the limit 9223372036854775807 and
        // value 922337203685477580, a 7 still fits, while for an 8 the bound drops to
        // 922337203685477579 and the result becomes the limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    if (!negative)
        return static_cast<Int>(value);
    // A negative number has no unsigned value: StrToULL("-5") gives 0.
    if (!std::numeric_limits<Int>::is_signed)
        return 0;
    // The magnitude of the minimum does not fit a positive long long, so it is not negated but
    // returned directly.
    return value == limit ? std::numeric_limits<Int>::min() : static_cast<Int>(-static_cast<long long>(value));
}

} // namespace

std::string CTrans::ITOS(int64_t value, int, int, char, int)
{
    return std::to_string(value);
}

int64_t CTrans::STOI(const std::string &text)
{
    return parseDecimal<int64_t>(text);
}

uint64_t CTrans::StrToULL(const std::string &text)
{
    return parseDecimal<uint64_t>(text);
}

QString CTrans::StdString2QString(const std::string &utf8)
{
    return decodeLocal(utf8);
}

std::string CTrans::QString2StdString(const QString &text)
{
    return text.toStdString();
}

QString CTrans::StdString2QString_local(const std::string &local)
{
    return decodeLocal(local);
}

std::string CTrans::QString2StdString_local(const QString &text)
{
    return text.toStdString();
}

std::string CTrans::utf8string2localstring(const std::string &utf8)
{
    return utf8;
}

std::string CTrans::localstring2utf8string(const std::string &local)
{
    return textcodec::Utf8OrGb18030ToUtf8(local);
}

std::vector<std::string> CTrans::QList2List(const QList<QString> &list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// Not a full inverse of StringSplit: an empty list and a list of one empty text both join to "",
// which splits into no piece.
std::string CTrans::StringJoin(const std::vector<std::string> &parts, const std::string &separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> CTrans::StringSplit(const std::string &text, const std::string &separator)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    // An empty separator is found at every position without moving start, so the loop below would
    // never end; the text is returned whole.
    if (separator.empty()) {
        out.push_back(text);
        return out;
    }
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

std::string CTrans::toLower(const std::string &text)
{
    std::string out = text;
    // Compares plain ranges instead of using the locale, which leaves the bytes of multi-byte
    // UTF-8 characters intact.
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string CTrans::GetRealEmailAddr(const std::string &address)
{
    const std::string bare = textcodec::ReadNameAddress(address).address;
    const char *marks = " \t\r\n\"'";
    const size_t first = bare.find_first_not_of(marks);
    if (first == std::string::npos)
        return std::string();
    return bare.substr(first, bare.find_last_not_of(marks) - first + 1);
}
