#pragma once
// The content of the configuration store: numbered groups of sections named
// by (name, type), each an ordered list of keys; the rules of the account and
// signature groups; and the store's text form. The accessors work on copies
// of it, ConfigFile reads and writes it.

#include <string>
#include <utility>
#include <vector>

class ConfigStore {
public:
    static constexpr int kGroups = 8;
    typedef std::vector<std::pair<std::string, std::string>> PairList;

    bool hasSection(int group, const std::string &name, const std::string &type) const;
    // With the signature indirection of group 3.
    bool value(int group, const std::string &name, const std::string &type, const std::string &key,
               std::string &out) const;
    void sections(int group, PairList &out) const;
    void list(int group, PairList &out) const;

    void createSection(int group, const std::string &name, const std::string &type);
    void setValue(int group, const std::string &name, const std::string &type, const std::string &key,
                  const std::string &value);
    bool removeSection(int group, const std::string &name, const std::string &type);

    std::string toText() const;
    // Reads what toText wrote (hand edits included). False, with the reason,
    // when the text is damaged; the store is then empty.
    bool fromText(const std::string &text, std::string &reason);

    bool operator==(const ConfigStore &other) const;

private:
    struct Section {
        std::string name;
        std::string type;
        PairList keys;
        bool operator==(const Section &other) const
        {
            return name == other.name && type == other.type && keys == other.keys;
        }
    };

    const Section *find(int group, const std::string &name, const std::string &type) const;
    Section &findOrAdd(int group, const std::string &name, const std::string &type);
    // Replaces the key's value, or adds the key at the end.
    static void put(Section &section, const std::string &key, const std::string &value);
    bool plainValue(int group, const std::string &name, const std::string &type, const std::string &key,
                    std::string &out) const;

    // The group's own level is the section ("", "").
    std::vector<Section> m_groups[kGroups];
};
