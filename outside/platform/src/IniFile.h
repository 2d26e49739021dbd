#pragma once
// A small INI reader that keeps sections and keys in file order (QSettings
// sorts them). Lines are "[section]", "key=value", blank, or comments starting
// with ';' or '#'; keys and values are trimmed of blanks. Used for INI files
// of the deployment and, with escaped texts, for the configuration store.

#include <string>
#include <vector>

class IniFile {
public:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    // Reads `text` (UTF-8, an optional byte-order mark, LF or CR LF line
    // ends). Lines that are none of the forms above, and keys before the
    // first section, are skipped; the number of the first such line (from 1)
    // is kept in firstBadLine(), 0 when there is none.
    void parse(const std::string &text);

    const std::vector<Section> &sections() const { return m_sections; }
    int firstBadLine() const { return m_firstBadLine; }
    // The last line of the text that is not blank, trimmed.
    const std::string &lastLine() const { return m_lastLine; }

    // The value of the first `key` in the first section called `section`,
    // matching both without regard to ASCII letter case; null when missing.
    const std::string *find(const std::string &section, const std::string &key) const;

private:
    std::vector<Section> m_sections;
    int m_firstBadLine = 0;
    std::string m_lastLine;
};
