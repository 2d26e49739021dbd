#include "GbkInitials.h"

#include "textcodec/TextHelpers.h"


namespace {

// Level-1 characters (rows 16-55) are ordered by reading: each letter begins
// at the row-cell number beside it.
struct Boundary {
    int rowCell;
    char letter;
};
constexpr Boundary kLevel1[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'},
    {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'},
    {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'},
    {4925, 'Y'}, {5249, 'Z'},
};

// The letter of a two-byte GB2312 character, or 0 when it has none.
char initialOf(unsigned char lead, unsigned char trail)
{
    if (lead < 0xA1 || trail < 0xA1)
        return 0;
    const int rowCell = (lead - 0xA0) * 100 + (trail - 0xA0);
    if (rowCell >= 1601 && rowCell <= 5589) {
        char letter = 'A';
        for (const Boundary &b : kLevel1) {
            if (b.rowCell > rowCell)
                break;
            letter = b.letter;
        }
        return letter;
    }
    const int k = (lead - 0xD8) * 94 + (trail - 0xA1);
    if (k >= 0 && k < kGbLevel2Count)
        return kGbLevel2Initials[k];
    return 0;
}

} // namespace

// The name is read as GB18030 character by character (one, two or four
// bytes), so that a two-byte character outside GB2312 never lends its second
// byte to the next one.
std::string GbkInitials(const std::string &text)
{
    const std::string gb = textcodec::Utf8ToCharset(text, "GB18030");
    std::string out;
    out.reserve(gb.size());
    const auto *p = reinterpret_cast<const unsigned char *>(gb.data());
    const auto *end = p + gb.size();
    while (p < end) {
        if (*p < 0x81 || p + 1 == end) {
            out += static_cast<char>(*p++);
            continue;
        }
        if (p[1] >= 0x30 && p[1] <= 0x39) {
            const auto *next = end - p >= 4 ? p + 4 : end;
            out.append(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(next));
            p = next;
            continue;
        }
        if (const char letter = initialOf(p[0], p[1]))
            out += letter;
        else
            out.append(reinterpret_cast<const char *>(p), 2);
        p += 2;
    }
    return textcodec::CharsetToUtf8(out, "GB18030");
}
