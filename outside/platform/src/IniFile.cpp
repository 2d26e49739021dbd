/*
 * Splits INI text into sections and entries in one pass, then answers lookups from them. Each
 * parse replaces the earlier result, so pointers from find last only until the next parse or the
 * end of the object.
 */
#include "IniFile.h"

#include "FileText.h"

#include <strings.h>

namespace {

using FileText::trimmed;

bool sameText(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

void IniFile::parse(const std::string &text)
{
    m_sections.clear();
    m_firstBadLine = 0;
    m_lastLine.clear();

    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(pos, end - pos));
        // For a last line without a line end this goes past the size, which ends the loop.
        pos = end + 1;
        ++lineNumber;

        if (line.empty())
            continue;
        // Set before comments are skipped, since the configuration store ends with a comment it
        // must recognise.
        m_lastLine = line;
        if (line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() == ']') {
                m_sections.push_back(Section{trimmed(line.substr(1, line.size() - 2)), {}});
                continue;
            }
        } else {
            // The first '=' divides the line: "a=b=c" has the key "a" and the value "b=c".
            const size_t equals = line.find('=');
            if (equals != std::string::npos && equals > 0 && !m_sections.empty()) {
                m_sections.back().entries.push_back(
                    Entry{trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))});
                continue;
            }
        }
        if (m_firstBadLine == 0)
            m_firstBadLine = lineNumber;
    }
}

const std::string *IniFile::find(const std::string &section, const std::string &key) const
{
    for (const Section &s : m_sections) {
        if (!sameText(s.name, section))
            continue;
        for (const Entry &e : s.entries) {
            if (sameText(e.key, key))
                return &e.value;
        }
        // Later sections of the same name are not searched.
        return nullptr;
    }
    return nullptr;
}
