#pragma once
// The client's configuration store: accounts in group 0, settings in groups 1
// to 6, free keys in group 7, all kept in one file ("config/config.ini" in the
// program folder unless another file is named). QueryConfigure hands out an
// accessor of one group; the caller deletes it when its operation ends.
//
// An accessor works on a snapshot of the whole store taken when it was made and
// sees its own changes at once. Its changes are committed to the file when it
// is deleted: replayed onto the file's current state under a lock and written
// to a temporary file that is renamed into place, so other accessors and other
// processes see either none or all of them, and a crash keeps the last
// committed configuration. A commit that fails (a full disk) is logged and
// leaves the file as it was.
//
// Keys, section names and values are byte strings (UTF-8), kept exactly.
// A section is named by a pair (name, type): an account's section is
// (address, protocol), a signature's (signature name, ""). The pair ("", "")
// is the group's own level, selected when the accessor is made.
//
// Group 0 lists its sections in ascending order of their key "账户权重设置";
// sections without it follow in the order they were made.
//
// Group 3 holds the signatures. Writing "修改签名" in a section (name, "")
// stores the content of the signature `name`; writing "删除签名" = name at the
// group's level deletes that signature. In any section of group 3 that holds a
// signature name under "新建邮件签名" ("回复/转发签名"), the key "新建邮件签名内容"
// ("回复/转发签名内容") answers the content of that signature.

#include <string>
#include <utility>
#include <vector>

class cmQueryConfigure {
public:
    typedef std::vector<std::pair<std::string, std::string>> PairList;

    virtual ~cmQueryConfigure();
    cmQueryConfigure(const cmQueryConfigure &) = delete;
    cmQueryConfigure &operator=(const cmQueryConfigure &) = delete;

    virtual int group() const = 0;

    // The sections of the group as (name, type) pairs in the store's order;
    // the group's own level is not listed.
    virtual void listSections(PairList &sections) const = 0;
    // Makes (name, type) the section that reads and writes go to. True when
    // the section exists; a missing one is made by the first write into it.
    virtual bool selectSection(const std::string &name, const std::string &type) = 0;
    // Selects (name, type) and makes it when missing. False only when the
    // store cannot be written.
    virtual bool createSection(const std::string &name, const std::string &type) = 0;
    // Removes the section with all its keys; the group's level is selected
    // afterwards. False when there was no such section or the store cannot be
    // written.
    virtual bool removeSection(const std::string &name, const std::string &type) = 0;
    // The accounts' name for removeSection.
    bool del_user(const std::string &name, const std::string &type) { return removeSection(name, type); }

    // The value of `key` in the selected section; true when present. A key
    // that is not present reads as an empty text.
    virtual bool getString(const std::string &key, std::string &value) const = 0;
    // Writes `value` under `key` in the selected section. False for an empty
    // key or when the store cannot be written.
    virtual bool setString(const std::string &key, const std::string &value) = 0;

    // The group's (name, value) pairs: in group 0 one (address, protocol)
    // pair per account, in the listing order; in group 3 one (name, content)
    // pair per signature; in other groups the keys of the group's level.
    virtual void list(PairList &pairs) const = 0;

    // Writes "true" or "false" under `key` at the level of group `group` of the
    // same store file. False for an unknown group or when the store cannot be
    // written.
    virtual bool set(int group, const std::string &key, bool value) = 0;

    // Enciphers (`encrypt` true) or deciphers a short secret such as the
    // client lock password. The enciphered form is printable ASCII. False
    // when `in` is not something this function enciphered.
    bool Enc_Dec(const std::string &in, std::string &out, bool encrypt) const;

    // The value of `key` in `section` of the INI file `fileName`, or
    // `defaultValue` when the file, the section or the key is missing.
    // Section and key match without regard to ASCII letter case; the value is
    // trimmed and a pair of enclosing quotes removed. With `useNameAsGiven`
    // false a relative file name names a file in the program's "config"
    // folder; with it true the name is used as it stands.
    static std::string GetStringFromSpecificFile(const std::string &section, const std::string &key,
                                                 const std::string &defaultValue,
                                                 const std::string &fileName, bool useNameAsGiven);

protected:
    cmQueryConfigure() = default;
};

// A new accessor of group `group` (0 to 7) of the store in `configFile`, or of
// the program's own store when `configFile` is null. Null when the group is
// unknown or the file cannot be read (a folder, no permission). A damaged file
// gives an empty store and a line in the log; it is kept aside as
// "<file>.damaged" when the store is next written.
cmQueryConfigure *QueryConfigure(int group, const char *configFile);
