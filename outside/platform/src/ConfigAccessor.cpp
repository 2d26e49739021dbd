/*
 * Keeps two views of one change: each write runs at once on the private snapshot and is also
 * queued as a function. Reads and section listings use the snapshot alone, so they show the
 * accessor's own writes but nothing that others commit later. The destructor replays the queue, in
 * order, on the store that ConfigFile::commit has just read under its lock, so keys changed
 * elsewhere meanwhile survive unless a queued change touches them.
 */
#include "ConfigAccessor.h"

#include "PlatformLog.h"

#include <log4cpp/Category.hh>

#include <exception>

ConfigAccessor::ConfigAccessor(int group, ConfigFile file, ConfigStore snapshot, bool writable)
    : m_group(group), m_file(std::move(file)), m_store(std::move(snapshot)), m_writable(writable)
{
}

ConfigAccessor::~ConfigAccessor()
{
    // An accessor that was only read from never takes the lock or touches the file.
    if (m_changes.empty())
        return;
    // An exception must not leave a destructor, as that would end the program.
    try {
        m_file.commit([this](ConfigStore &store) {
            for (const Change &change : m_changes)
                change(store);
        });
    } catch (const std::exception &e) {
        platformLog().error("configuration changes to %s are lost: %s", m_file.path().c_str(), e.what());
    }
}

bool ConfigAccessor::change(Change change)
{
    // Refusing before the snapshot is touched keeps snapshot and queue in step.
    if (!m_writable)
        return false;
    change(m_store);
    m_changes.push_back(std::move(change));
    return true;
}

void ConfigAccessor::listSections(PairList &sections) const
{
    m_store.sections(m_group, sections);
}

bool ConfigAccessor::selectSection(const std::string &name, const std::string &type)
{
    m_name = name;
    m_type = type;
    return m_store.hasSection(m_group, name, type);
}

bool ConfigAccessor::createSection(const std::string &name, const std::string &type)
{
    m_name = name;
    m_type = type;
    if (m_store.hasSection(m_group, name, type))
        return true;
    // The function runs again in the destructor, so it captures copies and not the caller's
    // references.
    const int group = m_group;
    return change([=](ConfigStore &store) { store.createSection(group, name, type); });
}

bool ConfigAccessor::removeSection(const std::string &name, const std::string &type)
{
    m_name.clear();
    m_type.clear();
    if (!m_store.hasSection(m_group, name, type))
        return false;
    const int group = m_group;
    return change([=](ConfigStore &store) { store.removeSection(group, name, type); });
}

bool ConfigAccessor::getString(const std::string &key, std::string &value) const
{
    return m_store.value(m_group, m_name, m_type, key, value);
}

bool ConfigAccessor::setString(const std::string &key, const std::string &value)
{
    if (key.empty())
        return false;
    const int group = m_group;
    // The selection is copied because a later selectSection may change m_name and m_type before
    // the replay.
    const std::string name = m_name, type = m_type;
    return change([=](ConfigStore &store) { store.setValue(group, name, type, key, value); });
}

void ConfigAccessor::list(PairList &pairs) const
{
    m_store.list(m_group, pairs);
}

bool ConfigAccessor::set(int group, const std::string &key, bool value)
{
    if (group < 0 || group >= ConfigStore::kGroups || key.empty())
        return false;
    const std::string text = value ? "true" : "false";
    return change([=](ConfigStore &store) { store.setValue(group, std::string(), std::string(), key, text); });
}
