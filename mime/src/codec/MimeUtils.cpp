/*
 * Turns loosely written mail data into plain values: date texts into six numbers, file names into
 * content types, strings into pieces or escaped forms, beside thin wrappers over C file streams.
 * Dates are read in layers: the text is cut into words, the words become numbers, and the caller's
 * date is set only on success; a lenient entry point adds a fallback. Failure shows in the result,
 * as 0, -1, npos, a null pointer or the text "NULL".
 */
#include "codec/MimeUtils.h"

#include "textcodec/TextHelpers.h"

#include <QMimeDatabase>
#include <QString>

#include <cctype>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>
#include <sys/stat.h>

using namespace textcodec;

namespace quarlen {

namespace {

// Leading decimal digits; 0 when there are none.
int LeadingNumber(std::string_view text)
{
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Ends the loop long before overflow: "12345678" gives 1234567, and no result exceeds
        // 10000009, which fits an int.
        if (value > 1000000)
            break;
    }
    return static_cast<int>(value);
}

int MonthNumber(std::string_view token)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    // The three-byte comparison below needs this check, as a view has no terminator. Only the
    // first three letters count, so "January" gives 1 as "Jan" does.
    if (token.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (CompareNoCaseN(token.data(), months[i], 3) == 0)
            return i + 1;
    return 0;
}

bool IsWeekday(std::string_view token)
{
    static const char *const days[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    if (token.size() < 3)
        return false;
    // Comparing three letters lets "Wed," match with its comma still attached.
    for (const char *day : days)
        if (CompareNoCaseN(token.data(), day, 3) == 0)
            return true;
    return false;
}

// "h:m:s" or "h:m"; other forms leave the time as it is.
void ReadTime(std::string_view token, MailDate &date)
{
    std::string_view hms[3];
    size_t count = 0;
    for (size_t start = 0;;) {
        const size_t colon = token.find(':', start);
        // Checked before the store, so the fourth piece of "1:2:3:4" cannot land past the end of
        // hms; the date then keeps its old time.
        if (count == 3)
            return; // more than three pieces
        hms[count++] = token.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (count == 3 || count == 2) {
        // Text after the digits of a piece is ignored: "37+0800" gives 37 seconds.
        date.field[3] = LeadingNumber(hms[0]);
        date.field[4] = LeadingNumber(hms[1]);
        date.field[5] = count == 3 ? LeadingNumber(hms[2]) : 0;
    }
}

// The words of a date text, split at blanks and tabs; the first `max` only,
// `count` tells how many there are in all.
size_t DateWords(std::string_view text, std::string_view *words, size_t max)
{
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start) {
            // The stored views point into the caller's text, which must outlive them.
            if (count < max)
                words[count] = text.substr(start, i - start);
            ++count;
        }
    }
    return count;
}

} // namespace

std::string ContentTypeByExtension(const std::string &fileName)
{
    if (fileName.empty())
        return "NULL";
    // The folder part goes first, so that a dot in a folder name is not taken for the start of an
    // extension.
    const size_t slash = fileName.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot + 1 == base.size())
        return "NULL";
    static const QMimeDatabase database;
    // Only the last extension is looked up, behind a neutral "x": "a.tar.gz" is asked as "x.gz",
    // so the rest of the name has no influence.
    const QList<QMimeType> types =
        database.mimeTypesForFileName(QStringLiteral("x") + QString::fromUtf8(base.c_str() + dot));
    if (types.isEmpty())
        return "NULL";
    return types.first().name().toStdString();
}

uint32_t MakeRandomNumber()
{
    // Every call draws a new number; boundaries and content ids made in the same
    // millisecond must still differ.
    thread_local std::mt19937 generator{std::random_device{}()};
    // Each thread has its own generator, so calls need no lock.
    return static_cast<uint32_t>(generator());
}

bool TryParseMailDate(const std::string &text, MailDate &date)
{
    // Five words cover weekday, day, month, year and time. In "Wed, 13 Jan 2016 09:46:37 +0800"
    // the zone is the sixth: it is counted but not stored, and the time stays as the sender wrote
    // it.
    std::string_view tokens[5];
    const size_t count = DateWords(text, tokens, 5);
    // Filled in place of the caller's date, which must stay untouched when the text is refused.
    MailDate d;
    if (count == 2 && tokens[0].find('-') != std::string_view::npos) {
        // "2016-01-13 09:46:37": exactly three pieces before the time
        std::string_view ymd[3];
        size_t pieces = 0;
        for (size_t start = 0;;) {
            const size_t dash = tokens[0].find('-', start);
            if (pieces < 3)
                ymd[pieces] = tokens[0].substr(start, dash == std::string_view::npos ? dash : dash - start);
            ++pieces;
            if (dash == std::string_view::npos)
                break;
            start = dash + 1;
        }
        // With fewer or more pieces, as in "2016-01", the year stays 0 and the text is refused
        // below.
        if (pieces == 3) {
            d.field[0] = LeadingNumber(ymd[0]);
            d.field[1] = LeadingNumber(ymd[1]);
            d.field[2] = LeadingNumber(ymd[2]);
        }
        ReadTime(tokens[1], d);
        if (d.field[0] == 0)
            return false;
        date = d;
        return true;
    }
    size_t i = 0;
    if (count > 0 && IsWeekday(tokens[0]))
        ++i;
    if (count < i + 4)
        return false;
    d.field[2] = LeadingNumber(tokens[i]);
    d.field[1] = MonthNumber(tokens[i + 1]);
    // The length of the word marks a short year: "16" becomes 2016 and "97" becomes 1997, while
    // "2016" stays as it is.
    d.field[0] = LeadingNumber(tokens[i + 2]);
    // Two-digit years of old mailers (RFC 5322, obsolete syntax).
    if (tokens[i + 2].size() <= 2 && d.field[0] > 0)
        d.field[0] += d.field[0] < 50 ? 2000 : 1900;
    ReadTime(tokens[i + 3], d);
    // Year and day are required, but an unknown month name is let through as month 0.
    if (d.field[0] == 0 || d.field[2] == 0)
        return false;
    date = d;
    return true;
}

MailDate ParseMailDate(const std::string &text)
{
    MailDate date;
    if (TryParseMailDate(text, date))
        return date;
    // Decides what a refused text becomes: the present time when it is empty or has four or more
    // words, otherwise all zeros, as for "13 Jan 2016". Runs of blanks yield empty pieces, which
    // are not counted.
    size_t tokens = 0;
    for (const std::string &token : SplitString(text, ' '))
        if (!token.empty())
            ++tokens;
    if (text.empty() || tokens >= 4)
        return GetLocalDateTime();
    return MailDate();
}

MailDate GetLocalDateTime()
{
    return LocalDateOf(static_cast<int64_t>(std::time(nullptr)));
}

MailDate LocalDateOf(int64_t secondsSinceEpoch)
{
    // localtime_r reads the zone once per process; mktime and Qt's local-time
    // conversions look at the zone file again on every call.
    const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    localtime_r(&when, &local);
    MailDate date;
    // tm_year counts from 1900 and tm_mon from 0, so 116 and 0 become 2016 and 1.
    date.field[0] = local.tm_year + 1900;
    date.field[1] = local.tm_mon + 1;
    date.field[2] = local.tm_mday;
    date.field[3] = local.tm_hour;
    date.field[4] = local.tm_min;
    date.field[5] = local.tm_sec;
    return date;
}

std::string MakeTimeStamp()
{
    const MailDate now = GetLocalDateTime();
    char buffer[32];
    // Zero padding keeps the width fixed: 13 January 2016, 09:46:37 gives "20160113094637".
    std::snprintf(buffer, sizeof buffer, "%d%02d%02d%02d%02d%02d", now.field[0], now.field[1], now.field[2],
                  now.field[3], now.field[4], now.field[5]);
    return buffer;
}

std::vector<std::string> SplitString(const std::string &text, char delimiter)
{
    // There is always one piece more than there are delimiters: "a,,b" gives "a", "" and "b", and
    // an empty text gives one empty piece. DecodeEncodedWords relies on this when it expects
    // exactly five pieces between question marks.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string TrimSpaces(const std::string &text)
{
    // Only blanks are cut; tabs and line ends stay, so CleanEncodingName removes those at the end
    // itself.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

size_t FindIgnoreCase(const std::string &text, const std::string &what, size_t start)
{
    // The start is compared with the size before the subtraction, which would otherwise wrap
    // around.
    if (text.empty() || what.empty() || start >= text.size() || what.size() > text.size() - start)
        return std::string::npos;
    // Only where the first letter matches is the rest compared.
    const char first = what[0];
    const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first + 32) : first;
    const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
    for (size_t i = start; i + what.size() <= text.size(); ++i)
        if ((text[i] == lower || text[i] == upper) &&
            CompareNoCaseN(text.c_str() + i, what.c_str(), what.size()) == 0)
            return i;
    return std::string::npos;
}

size_t FindLastIgnoreCase(const std::string &text, const std::string &what, size_t pos)
{
    if (text.empty() || what.empty() || what.size() > text.size())
        return std::string::npos;
    // The last index where a match still fits; a smaller `pos` lowers it, so `pos` bounds where a
    // match may start, not where it ends.
    size_t i = text.size() - what.size();
    if (pos < i)
        i = pos;
    for (;; --i) {
        if (CompareNoCaseN(text.c_str() + i, what.c_str(), what.size()) == 0)
            return i;
        // Tested before the decrement, because an unsigned index would wrap below 0.
        if (i == 0)
            return std::string::npos;
    }
}

std::string SafeSubstr(const std::string &text, uint64_t pos, uint64_t count)
{
    // A count that reaches the full length gives an empty string, not the rest: for "abc",
    // position 0 with count 3 gives "", position 1 with count 2 gives "bc".
    if (text.empty() || pos >= text.size() || count >= text.size())
        return std::string();
    return text.substr(static_cast<size_t>(pos), static_cast<size_t>(count));
}

std::string ReplaceAll(const std::string &text, const std::string &what, const std::string &with)
{
    // An empty search text would match at every position without moving on, and the loop would
    // never end.
    if (what.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(what, pos);
        if (hit == std::string::npos) {
            out.append(text, pos, std::string::npos);
            return out;
        }
        out.append(text, pos, hit - pos);
        out += with;
        // Continues behind the match in the source, so inserted text is not searched again and
        // `with` may contain `what`.
        pos = hit + what.size();
    }
}

std::string EscapeHtml(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the source keeps the "&" of a new reference from being escaped again. A single
    // quote passes unchanged, so attribute values need double quotes.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string MessageIdDomain(const std::string &address)
{
    const size_t at = address.find('@');
    return at == std::string::npos ? std::string("@unknow") : address.substr(at);
}

bool FileExists(const std::string &path)
{
    struct stat info;
    // stat follows links, so a link whose target is gone counts as missing.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

FILE *OpenFile(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    // A folder, FIFO or device is no file to read or write whole (opening a
    // FIFO would wait for its other end).
    struct stat info;
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode))
        return nullptr;
    return std::fopen(path, mode);
}

int64_t FileLength(FILE *file)
{
    if (!file)
        return -1;
    // A folder reports a bogus length through fseek/ftell.
    struct stat info;
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // The position is remembered and restored, so a caller may ask for the length in the middle of
    // reading.
    const long here = std::ftell(file);
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
}

uint64_t FileSizeOf(FILE *file)
{
    const int64_t size = FileLength(file);
    // Failure becomes 0 here, the same as an empty file; FileLength tells the two apart.
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

size_t ReadFileBytes(FILE *file, char *buffer, size_t count)
{
    if (!file || !buffer)
        return 0;
    // A result below `count` means end of file or a read error, and no terminator is added to the
    // buffer.
    return std::fread(buffer, 1, count, file);
}

int CloseFile(FILE *file)
{
    // fclose must not be given null, so null is answered with EOF, the value fclose itself returns
    // on failure.
    return file ? std::fclose(file) : EOF;
}

} // namespace quarlen
