#pragma once
// The accessor QueryConfigure hands out: one group of a snapshot of the store,
// with the changes made through it logged and committed to the file when the
// accessor is deleted.

#include "ConfigFile.h"
#include "ConfigStore.h"

#include "platform/cmQueryConfigure.h"

#include <functional>
#include <string>
#include <vector>

class ConfigAccessor final : public cmQueryConfigure {
public:
    ConfigAccessor(int group, ConfigFile file, ConfigStore snapshot, bool writable);
    ~ConfigAccessor() override;

    int group() const override { return m_group; }
    void listSections(PairList &sections) const override;
    bool selectSection(const std::string &name, const std::string &type) override;
    bool createSection(const std::string &name, const std::string &type) override;
    bool removeSection(const std::string &name, const std::string &type) override;
    bool getString(const std::string &key, std::string &value) const override;
    bool setString(const std::string &key, const std::string &value) override;
    void list(PairList &pairs) const override;
    bool set(int group, const std::string &key, bool value) override;

private:
    typedef std::function<void(ConfigStore &)> Change;
    // Applies the change to the snapshot and keeps it for the commit.
    bool change(Change change);

    const int m_group;
    const ConfigFile m_file;
    ConfigStore m_store;
    const bool m_writable;
    std::string m_name;
    std::string m_type;
    std::vector<Change> m_changes;
};
