/*
 * Entry points to the configuration: QueryConfigure loads a store and wraps it in an accessor for
 * one group, GetStringFromSpecificFile looks up a single value in an INI file, and Enc_Dec seals
 * or opens a secret. Standard exceptions are caught here and become null, the default value or
 * false, so they do not reach the caller.
 */
#include "platform/cmQueryConfigure.h"

#include "ConfigAccessor.h"
#include "ConfigFile.h"
#include "ConfigStore.h"
#include "FileText.h"
#include "IniFile.h"
#include "PlatformLog.h"
#include "SecretText.h"

#include "base/ProgramFolder.h"

#include <log4cpp/Category.hh>

#include <exception>
#include <mutex>

namespace {

const size_t kMaxIniBytes = 4 * 1024 * 1024;

std::string configFolder()
{
    return ProgramFolder() + "/config";
}

} // namespace

cmQueryConfigure::~cmQueryConfigure() = default;

bool cmQueryConfigure::Enc_Dec(const std::string &in, std::string &out, bool encrypt) const
{
    try {
        return encrypt ? SecretText::seal(in, out) : SecretText::open(in, out);
    } catch (const std::exception &) {
        return false;
    }
}

std::string cmQueryConfigure::GetStringFromSpecificFile(const std::string &section, const std::string &key,
                                                        const std::string &defaultValue,
                                                        const std::string &fileName, bool useNameAsGiven)
{
    try {
        std::string path = fileName;
        // A relative name is taken from the program's config folder unless the caller asks for it
        // as given. An empty name stays empty and is then reported as missing.
        if (!useNameAsGiven && !path.empty() && path[0] != '/')
            path = configFolder() + "/" + path;
        std::string text;
        const FileText::Result result = FileText::read(path, kMaxIniBytes, text);
        if (result != FileText::Result::Ok) {
            // A missing file is an ordinary case and gives the default without a log line.
            if (result != FileText::Result::Missing)
                platformLog().warn("INI file %s cannot be read", path.c_str());
            return defaultValue;
        }
        IniFile ini;
        ini.parse(text);
        // The pointer refers into `ini`, so the value is returned as a copy.
        const std::string *value = ini.find(section, key);
        if (value == nullptr)
            return defaultValue;
        // A value in matching quotes stands without them.
        if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
            value->back() == value->front())
            return value->substr(1, value->size() - 2);
        // An unmatched quote remains part of the value.
        return *value;
    } catch (const std::exception &) {
        return defaultValue;
    }
}

cmQueryConfigure *QueryConfigure(int group, const char *configFile)
{
    // ConfigStore uses the group as an array index without checking it, so a bad number must stop
    // here.
    if (group < 0 || group >= ConfigStore::kGroups)
        return nullptr;
    try {
        ConfigFile file(configFile != nullptr && *configFile != '\0' ? std::string(configFile)
                                                                     : configFolder() + "/config.ini");
        ConfigStore store;
        // Only an unreadable file is refused; a missing or damaged one still yields an accessor,
        // with an empty store.
        if (file.load(store) == ConfigFile::State::Unreadable)
            return nullptr;
        // Asked before the call below, whose arguments move `file` away.
        const bool writable = file.canWrite();
        return new ConfigAccessor(group, std::move(file), std::move(store), writable);
    } catch (const std::exception &e) {
        platformLog().error("configuration store cannot be opened: %s", e.what());
        return nullptr;
    }
}
