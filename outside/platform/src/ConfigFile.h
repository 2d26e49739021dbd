#pragma once
// The file that holds the configuration store. Reading never fails on a
// damaged file: it gives an empty store and a log line. Writing happens only
// in commit, under an exclusive lock on "<file>.lock" shared by every process
// and thread: the current file is read again, the caller's changes are
// applied to it, and the result is written to "<file>.tmp", flushed to disk
// and renamed over the file, so a crash leaves either the old or the new
// configuration, never a mix.

#include "ConfigStore.h"

#include <functional>
#include <string>

class ConfigFile {
public:
    enum class State { Missing, Loaded, Damaged, Unreadable };

    explicit ConfigFile(std::string path) : m_path(std::move(path)) {}

    const std::string &path() const { return m_path; }

    State load(ConfigStore &store) const;
    // Whether commit can be expected to succeed: the file, or the folder it
    // would be made in, may be written.
    bool canWrite() const;
    // Applies `change` to the file's current store and writes the result
    // when it differs. A damaged file is first renamed to "<file>.damaged".
    bool commit(const std::function<void(ConfigStore &)> &change) const;

private:
    State read(ConfigStore &store, std::string &text, std::string &reason) const;
    bool write(const std::string &text) const;

    std::string m_path;
};
