/*
 * Builds sorting and search keys for names by swapping each UTF-16 code unit that has a syllable
 * for that syllable, or for its first character, and copying the rest. The constructor fills the
 * table from a profile, and the lookups then only read it. Both key functions widen the name to a
 * QString, map it and convert it back. One table can also be published process-wide through an
 * atomic pointer.
 */
#include "PinyinTable.h"

#include "base/CTrans.h"
#include "base/ProgramFolder.h"
#include "textcodec/TextHelpers.h"

#include <QFile>

#include <atomic>

namespace {

constexpr size_t kSlotCount = 0xFFFF; // code units 0x0000..0xFFFE

// Does not own the table: whoever sets it must keep the table alive while readers may use it. Null
// until setCurrent is called.
std::atomic<const PinyinTable *> g_current{nullptr};

// Decodes the whole profile: UTF-16 with a byte-order mark, UTF-8 (with or
// without one), or, for bytes that are not UTF-8, GB18030.
QString decodeProfile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QString::fromStdString(textcodec::CharsetToUtf8(bytes.toStdString(), "UTF-16"));
    QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    return CTrans::StdString2QString_local(body.toStdString());
}

} // namespace

PinyinTable::PinyinTable()
    : PinyinTable(ProgramFolder() + "/PINYIN.txt")
{
}

// Slot value 0 means "no syllable", so m_syllables starts with a placeholder at index 0 and the
// first loaded syllable gets index 1.
PinyinTable::PinyinTable(const std::string &path)
    : m_slots(kSlotCount, 0), m_syllables(1)
{
    load(path);
}

// Reads section "TEXT" as a profile reader does: entries in file order, section
// names without regard to case, blanks around keys and values dropped, lines
// starting with ';' ignored. A character listed under several syllables keeps
// the last one.
void PinyinTable::load(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    // Without a readable file the slots stay 0, so names pass through unmapped.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeProfile(file.readAll());

    bool inSection = false;
    for (const QStringRef &rawLine : text.splitRef(QLatin1Char('\n'))) {
        const QStringRef line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // For "[ text ]", close is 7 and the trimmed name "text" matches. A header with no ']'
            // yields an empty name, which ends the current section.
            const QStringRef name = close > 0 ? line.mid(1, close - 1).trimmed() : QStringRef();
            inSection = name.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // "zhong=中重" gives eq 5, key "zhong", and both characters the same index.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QStringRef value = line.mid(eq + 1).trimmed();
        if (key.isEmpty() || value.isEmpty())
            continue;
        // Index 65535 still fits; 65536 would wrap to 0 in the cast and read as "no syllable".
        if (m_syllables.size() > 0xFFFF)
            break; // more distinct syllables than a slot can index: keep what fits
        const uint16_t index = static_cast<uint16_t>(m_syllables.size());
        m_syllables.push_back(key);
        for (const QChar c : value) {
            if (c.unicode() < kSlotCount)
                m_slots[c.unicode()] = index;
        }
    }
}

const QString *PinyinTable::syllableOf(char16_t unit) const
{
    if (unit >= kSlotCount)
        return nullptr;
    const uint16_t index = m_slots[unit];
    // Points into m_syllables, so it is valid only while the table lives and that vector does not
    // grow.
    return index ? &m_syllables[index] : nullptr;
}

QString PinyinTable::fullPinyin(QString text) const
{
    if (text.isEmpty() || isEmpty())
        return text;
    QString out;
    out.reserve(text.size() * 3);
    for (const QChar c : text) {
        if (const QString *syllable = syllableOf(c.unicode()))
            out += *syllable;
        else
            out += c;
    }
    return out;
}

QString PinyinTable::shortPinyin(QString text) const
{
    if (text.isEmpty() || isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QString *syllable = syllableOf(c.unicode());
        // front() needs a non-empty syllable, which holds because load skips empty keys. With
        // "zhong" and "guo" loaded, 中国 becomes "zg".
        out += syllable ? syllable->front() : c;
    }
    return out;
}

std::string PinyinTable::fullKey(const std::string &name) const
{
    return wideToLocal(fullPinyin(localToWide(name)));
}

std::string PinyinTable::shortKey(const std::string &name) const
{
    return wideToLocal(shortPinyin(localToWide(name)));
}

std::string PinyinTable::nameFirst(const std::string &shortKey)
{
    if (shortKey.empty())
        return std::string();
    size_t length = 1;
    // Sets length to the first character's byte count, so a multi-byte character is not cut.
    textcodec::DecodeUtf8Char(shortKey.data(), shortKey.size(), length);
    return shortKey.substr(0, length);
}

const PinyinTable *PinyinTable::current()
{
    return g_current.load();
}

void PinyinTable::setCurrent(const PinyinTable *table)
{
    g_current.store(table);
}

QString localToWide(const std::string &local)
{
    return CTrans::StdString2QString_local(local);
}

std::string wideToLocal(const QString &wide)
{
    return CTrans::QString2StdString_local(wide);
}
