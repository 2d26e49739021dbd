#pragma once
// A small persistent map of int to int (the core keeps its per-folder counts
// of older mail in it). One process-wide object, safe from any thread.
//
// File format: UTF-8 text, the first line "CcxFileOject 1", then one line
// "<key> <value>" per pair in ascending key order. Every Write replaces the
// file as a whole through a temporary file in the same folder and a rename,
// so a crash leaves either the old or the new file, never a torn one. The
// file is not flushed to the disk on each write: the counts are cheap to
// count again, and a write per stored mail must stay cheap.

#include <map>
#include <mutex>
#include <string>

class CcxFileOject {
public:
    static CcxFileOject *getInstance();

    // Opens the map file; a missing file is created empty. False when the
    // folder does not exist or the file cannot be read or created.
    bool Open(const std::string &path);
    // The stored pairs into `out` (other keys of `out` stay); false when no
    // file is open or the file is not a valid map file.
    bool Read(std::map<int, int> &out);
    // Stores the given pairs over the stored ones; other stored keys stay.
    bool Write(const std::map<int, int> &pairs);

private:
    CcxFileOject() = default;
    static bool load(const std::string &path, std::map<int, int> &out);
    static bool save(const std::string &path, const std::map<int, int> &all);

    std::mutex m_mutex;
    std::string m_path;
};
