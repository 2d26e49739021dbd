#pragma once
// Character-to-syllable table behind the pinyin search keys of contacts and
// groups. Loaded once from "PINYIN.txt" (INI section "TEXT") in the program
// folder by the address-book operator, read-only afterwards.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class PinyinTable {
public:
    // Loads "PINYIN.txt" from the folder of the running program.
    PinyinTable();
    // Loads the given file; a missing or unreadable file gives an empty table.
    explicit PinyinTable(const std::string &path);

    PinyinTable(const PinyinTable &) = delete;
    PinyinTable &operator=(const PinyinTable &) = delete;

    // Every listed character replaced by its syllable; everything else kept.
    QString fullPinyin(QString text) const;
    // Every listed character replaced by the first letter of its syllable.
    QString shortPinyin(QString text) const;

    // The same on local 8-bit texts (UTF-8 here), as the contact fields hold them.
    std::string fullKey(const std::string &name) const;
    std::string shortKey(const std::string &name) const;
    // The first letter a contact is filed under: the first character of its
    // initials key, whole (never a lone byte of a multi-byte character).
    static std::string nameFirst(const std::string &shortKey);

    bool isEmpty() const { return m_syllables.size() <= 1; }

    // The table of the address-book operator, or null while there is none.
    static const PinyinTable *current();
    static void setCurrent(const PinyinTable *table);

private:
    void load(const std::string &path);
    const QString *syllableOf(char16_t unit) const;

    // One slot per UTF-16 code unit 0x0000..0xFFFE: index into m_syllables,
    // 0 for none. Two bytes a slot keeps the whole table at 128 KiB.
    std::vector<uint16_t> m_slots;
    std::vector<QString> m_syllables;
};

QString localToWide(const std::string &local);
std::string wideToLocal(const QString &wide);
