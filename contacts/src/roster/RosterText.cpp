/*
 * Derives roster letter groups from the first byte of a search key and converts text cells to and
 * from the quoted form of export rows; the functions share no state and keep nothing between
 * calls.
 */
#include "RosterText.h"

namespace {

// A fixed range test does not depend on the locale, and the bytes of multi-byte characters pass
// through unchanged.
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

int rosterBucket(const std::string &key)
{
    if (key.empty())
        return 27;
    const char c = upperAscii(key[0]);
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : 27;
}

QString rosterGroupText(const std::string &key)
{
    if (key.empty())
        return QString();
    const char c = upperAscii(key[0]);
    if (c >= 'A' && c <= 'Z')
        return QString(QLatin1Char(c));
    return QStringLiteral("其他");
}

std::string quoteExportCell(const std::string &text)
{
    if (text.find('"') != std::string::npos) {
        std::string out = "\"";
        for (const char c : text) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += '"';
        return out;
    }
    if (text.find_first_of(",\r\n") != std::string::npos)
        return "\"" + text + "\"";
    return text;
}

std::string collapseDoubledQuotes(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Skipping the partner leaves three quotes in a row as two.
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"')
            ++i;
    }
    return out;
}
