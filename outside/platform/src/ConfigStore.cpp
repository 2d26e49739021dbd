/*
 * Keeps the configuration in memory and converts it to and from text. Reads look a section up by
 * group, name and type through find; value adds the signature redirection, while sections and list
 * choose what a group shows. Changes go through findOrAdd and put, so a section or key keeps its
 * first position. toText escapes the texts and fromText lets IniFile split the lines before
 * unescaping them and merging the entries. Group numbers index m_groups without a check, so
 * callers must pass 0 to 7.
 */
#include "ConfigStore.h"

#include "IniFile.h"

#include "base/CTrans.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// These keys are compared byte for byte with keys stored in the file, so changing one, or the
// encoding of this source, leaves values in existing files unfound.
const char kWeightKey[] = "账户权重设置";
const char kSignatureContentKey[] = "修改签名";
const char kDeleteSignatureKey[] = "删除签名";
const int kAccountGroup = 0;
const int kSignatureGroup = 3;

// fromText compares only this prefix of the first line, so the remark toText adds after it can
// change without making older files unreadable.
const char kFirstLine[] = "; configuration store 1";
const char kLastLine[] = "; end";

// The content key of an account's signature and the key that names the
// signature it answers for.
const char *signatureNameKey(const std::string &key)
{
    if (key == "新建邮件签名内容")
        return "新建邮件签名";
    if (key == "回复/转发签名内容")
        return "回复/转发签名";
    // Null tells value that the key has no redirection and is read directly.
    return nullptr;
}

// Texts are written so that the INI reader gives them back byte for byte:
// bytes that would end, split or trim a line, and bytes that are not UTF-8,
// become "\xHH". Names and keys also escape the characters of the INI syntax.
std::string escaped(const std::string &text, bool nameOrKey)
{
    // For example, " a b" becomes "\x20a b": the first blank would be trimmed by the reader, the
    // inner one is kept by it.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length;
        // A negative result marks a byte that starts no valid UTF-8 character. Only that byte is
        // escaped and decoding resumes at the next one, so valid characters after it stay
        // readable.
        const bool broken = textcodec::DecodeUtf8Char(text.data() + i, text.size() - i, length) < 0;
        bool escape = broken || c < 0x20 || c == 0x7F || c == '\\';
        if (!escape && (c == ' ' || c == '\t'))
            escape = i == 0 || i + 1 == text.size();
        // Values may keep these characters, since the reader splits a line at its first '=' and
        // looks for ';', '#' and '[' only at the start of a line, where the key stands.
        if (!escape && nameOrKey)
            escape = c == '=' || c == '[' || c == ']' || c == '|' || c == ';' || c == '#';
        if (escape) {
            out += "\\x";
            out += textcodec::HexDigit(c >> 4);
            out += textcodec::HexDigit(c & 0xF);
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// Reverses escaped, and is strict: a backslash that does not begin a complete "\xHH" fails the
// whole text. On failure `out` holds only the part decoded so far.
bool unescaped(const std::string &text, std::string &out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // The last digit is at i + 3, which must lie inside the text: "\x41" has size 4 and passes
        // at i = 0, while "\x4" has size 3 and is refused.
        if (i + 3 >= text.size() || text[i + 1] != 'x')
            return false;
        const int high = textcodec::HexDigitValue(text[i + 2]);
        const int low = textcodec::HexDigitValue(text[i + 3]);
        if (high < 0 || low < 0)
            return false;
        // For "\x41" the digits 4 and 1 give 4 * 16 + 1 = 65, the byte 'A'.
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return true;
}

// Section headers: "[group]" for the group's own level, else
// "[group|type|name]" with escaped type and name.
bool parseHeader(const std::string &header, int &group, std::string &name, std::string &type)
{
    const size_t bar = header.find('|');
    // Without a bar, substr takes the whole header, so "3" and "3|type|name" both yield the number
    // "3". The check below accepts one digit, from 0 to 7.
    const std::string number = header.substr(0, bar);
    if (number.size() != 1 || number[0] < '0' || number[0] >= '0' + ConfigStore::kGroups)
        return false;
    group = number[0] - '0';
    if (bar == std::string::npos) {
        name.clear();
        type.clear();
        return true;
    }
    // Exactly two bars are accepted, because bars within a type or name are written escaped.
    // "3||Work" has them at 1 and 2, which gives an empty type and the name "Work"; note that the
    // type comes first here, unlike in the method parameters.
    const size_t second = header.find('|', bar + 1);
    if (second == std::string::npos || header.find('|', second + 1) != std::string::npos)
        return false;
    return unescaped(header.substr(bar + 1, second - bar - 1), type) &&
           unescaped(header.substr(second + 1), name);
}

} // namespace

const ConfigStore::Section *ConfigStore::find(int group, const std::string &name,
                                              const std::string &type) const
{
    for (const Section &section : m_groups[group]) {
        if (section.name == name && section.type == type)
            return &section;
    }
    return nullptr;
}

// The reference points into the group's vector, so adding or removing a section of the same group
// can invalidate it. Callers use it at once and do not keep it.
ConfigStore::Section &ConfigStore::findOrAdd(int group, const std::string &name, const std::string &type)
{
    for (Section &section : m_groups[group]) {
        if (section.name == name && section.type == type)
            return section;
    }
    m_groups[group].push_back(Section{name, type, {}});
    return m_groups[group].back();
}

void ConfigStore::put(Section &section, const std::string &key, const std::string &value)
{
    // A linear search keeps the keys in the order they were first set; a replaced value stays at
    // its old position, so rewriting the file does not shuffle it.
    auto entry = std::find_if(section.keys.begin(), section.keys.end(),
                              [&](const auto &e) { return e.first == key; });
    if (entry != section.keys.end())
        entry->second = value;
    else
        section.keys.emplace_back(key, value);
}

bool ConfigStore::hasSection(int group, const std::string &name, const std::string &type) const
{
    return find(group, name, type) != nullptr;
}

// Reads a key as stored, without redirection. `out` is emptied first, so a false result always
// comes with an empty text, while a key stored with an empty value gives true.
bool ConfigStore::plainValue(int group, const std::string &name, const std::string &type,
                             const std::string &key, std::string &out) const
{
    out.clear();
    const Section *section = find(group, name, type);
    if (section == nullptr)
        return false;
    for (const auto &entry : section->keys) {
        if (entry.first == key) {
            out = entry.second;
            return true;
        }
    }
    return false;
}

bool ConfigStore::value(int group, const std::string &name, const std::string &type,
                        const std::string &key, std::string &out) const
{
    if (group == kSignatureGroup) {
        // An account section may name a signature instead of holding its text. When it does, the
        // content comes from the section (signature, "") and a missing one gives false, with no
        // return to the account's own text. An absent or empty name falls through to the plain
        // read.
        if (const char *nameKey = signatureNameKey(key)) {
            std::string signature;
            if (plainValue(group, name, type, nameKey, signature) && !signature.empty())
                return plainValue(group, signature, std::string(), kSignatureContentKey, out);
        }
    }
    return plainValue(group, name, type, key, out);
}

void ConfigStore::sections(int group, PairList &out) const
{
    out.clear();
    std::vector<std::pair<int64_t, const Section *>> listed;
    for (const Section &section : m_groups[group]) {
        // The group's own level is not an entry of the group, so it is left out.
        if (section.name.empty() && section.type.empty())
            continue;
        // An account without a weight keeps the largest value and sorts after those with smaller
        // weights. Other groups give every section this same value, so the stable sort leaves
        // their order as it was.
        int64_t weight = INT64_MAX;
        std::string text;
        if (group == kAccountGroup && plainValue(group, section.name, section.type, kWeightKey, text))
            weight = CTrans::STOI(text);
        listed.emplace_back(weight, &section);
    }
    // Accounts are listed by their weight, the others in the order made.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : listed)
        out.emplace_back(entry.second->name, entry.second->type);
}

void ConfigStore::list(int group, PairList &out) const
{
    // The meaning of the pairs depends on the group: name and type for accounts, name and content
    // for signatures, key and value of the group's own level for the rest.
    out.clear();
    if (group == kAccountGroup) {
        sections(group, out);
        return;
    }
    if (group == kSignatureGroup) {
        for (const Section &section : m_groups[group]) {
            // Signatures are the sections with a name and no type; the others in this group, such
            // as account sections with a type, are passed over.
            if (section.name.empty() || !section.type.empty())
                continue;
            std::string content;
            // The result is not checked: a signature without content is still listed, with the
            // empty text plainValue leaves.
            plainValue(group, section.name, section.type, kSignatureContentKey, content);
            out.emplace_back(section.name, content);
        }
        return;
    }
    if (const Section *level = find(group, std::string(), std::string()))
        out = level->keys;
}

void ConfigStore::createSection(int group, const std::string &name, const std::string &type)
{
    findOrAdd(group, name, type);
}

void ConfigStore::setValue(int group, const std::string &name, const std::string &type,
                           const std::string &key, const std::string &value)
{
    // The value is stored before any removal, because erasing a section could invalidate the
    // reference from findOrAdd. Setting the delete key at the group's own level then removes the
    // signature it names, and the key itself remains stored. An empty value removes nothing, which
    // also keeps the group's own level from being erased.
    put(findOrAdd(group, name, type), key, value);
    if (group == kSignatureGroup && name.empty() && type.empty() && key == kDeleteSignatureKey &&
        !value.empty())
        removeSection(group, value, std::string());
}

bool ConfigStore::removeSection(int group, const std::string &name, const std::string &type)
{
    auto &sections = m_groups[group];
    auto it = std::find_if(sections.begin(), sections.end(),
                           [&](const Section &s) { return s.name == name && s.type == type; });
    if (it == sections.end())
        return false;
    sections.erase(it);
    return true;
}

std::string ConfigStore::toText() const
{
    std::string text = std::string(kFirstLine) + " (UTF-8; written by the program)\n";
    // Groups, sections and keys are written in their stored order, so equal stores give equal
    // texts.
    for (int group = 0; group < kGroups; ++group) {
        for (const Section &section : m_groups[group]) {
            text += "\n[" + std::to_string(group);
            if (!section.name.empty() || !section.type.empty())
                text += "|" + escaped(section.type, true) + "|" + escaped(section.name, true);
            text += "]\n";
            for (const auto &entry : section.keys)
                text += escaped(entry.first, true) + "=" + escaped(entry.second, false) + "\n";
        }
    }
    text += "\n";
    // This closing comment is what fromText looks for to tell a complete file from one cut short.
    text += kLastLine;
    text += "\n";
    return text;
}

bool ConfigStore::fromText(const std::string &text, std::string &reason)
{
    for (auto &sections : m_groups)
        sections.clear();

    // Sections may already have been added when an error is found, so every failure empties the
    // store again and no half-read configuration gets out.
    const auto fail = [&](const std::string &why) {
        for (auto &sections : m_groups)
            sections.clear();
        reason = why;
        return false;
    };

    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; // an editor's byte-order mark
    if (text.compare(start, sizeof kFirstLine - 1, kFirstLine) != 0)
        return fail("it does not start as a configuration store");
    IniFile ini;
    ini.parse(text);
    if (ini.firstBadLine() != 0)
        return fail("line " + std::to_string(ini.firstBadLine()) + " is not understood");
    // lastLine counts comments too, so the end marker is seen although parse otherwise ignores it.
    // Only blank lines may follow it.
    if (ini.lastLine() != kLastLine)
        return fail("it is truncated");

    for (const IniFile::Section &iniSection : ini.sections()) {
        int group = 0;
        std::string name, type;
        if (!parseHeader(iniSection.name, group, name, type))
            return fail("the section header [" + iniSection.name + "] is not understood");
        // A section named twice (by a hand edit) is read as one.
        Section &section = findOrAdd(group, name, type);
        for (const IniFile::Entry &entry : iniSection.entries) {
            std::string key, value;
            if (!unescaped(entry.key, key) || !unescaped(entry.value, value))
                return fail("a key of section [" + iniSection.name + "] has a bad escape");
            // When a key occurs twice in a section, the later value wins and the first position is
            // kept.
            put(section, key, value);
        }
    }
    return true;
}

bool ConfigStore::operator==(const ConfigStore &other) const
{
    // Order counts: the same sections or keys in another order make the stores unequal.
    return std::equal(std::begin(m_groups), std::end(m_groups), std::begin(other.m_groups));
}
