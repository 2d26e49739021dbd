/*
 * Keeps int pairs in a text file: a header line, then one "key value" line per pair. Open settles
 * the path, creating an empty store where none exists; Read and Write then work on it through load
 * and save. Those two take no lock themselves: their callers hold the mutex, which keeps each
 * load, merge and save together within this process.
 */
#include "imap/CcxFileOject.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kHeader[] = "CcxFileOject 1";
}

CcxFileOject *CcxFileOject::getInstance()
{
    static CcxFileOject instance;
    return &instance;
}

bool CcxFileOject::Open(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path.clear();
    struct stat info {};
    // Only a missing file is created; after any other failure the path stays empty, so Read and
    // Write fail until an Open succeeds.
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || access(path.c_str(), R_OK | W_OK) != 0)
            return false;
    } else if (errno != ENOENT || !save(path, {})) {
        return false;
    }
    m_path = path;
    return true;
}

bool CcxFileOject::Read(std::map<int, int> &out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<int, int> stored;
    if (m_path.empty() || !load(m_path, stored))
        return false;
    // Keys that the store lacks keep the values the caller had in out.
    for (const auto &pair : stored)
        out[pair.first] = pair.second;
    return true;
}

bool CcxFileOject::Write(const std::map<int, int> &pairs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_path.empty())
        return false;
    std::map<int, int> all;
    load(m_path, all); // a damaged file is replaced by the pairs given now
    for (const auto &pair : pairs)
        all[pair.first] = pair.second;
    return save(m_path, all);
}

bool CcxFileOject::load(const std::string &path, std::map<int, int> &out)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kHeader)
        return false;
    std::map<int, int> values;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        long long key = 0;
        long long value = 0;
        std::string rest;
        // Parsing as long long lets 2147483648 be read and then refused by range; a third field,
        // as in "1 2 3", also rejects the whole file.
        if (!(fields >> key >> value) || (fields >> rest) || key < INT32_MIN || key > INT32_MAX
            || value < INT32_MIN || value > INT32_MAX)
            return false;
        values[static_cast<int>(key)] = static_cast<int>(value);
    }
    if (in.bad())
        return false;
    // Swapped only once every line has parsed, so a failed load leaves out untouched.
    out.swap(values);
    return true;
}

bool CcxFileOject::save(const std::string &path, const std::map<int, int> &all)
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto &pair : all)
        text += std::to_string(pair.first) + " " + std::to_string(pair.second) + "\n";

    // The temporary file sits beside the target so that rename stays on one filesystem and
    // replaces the old store in one step.
    std::string temp = path + ".XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == text.size();
    if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}
