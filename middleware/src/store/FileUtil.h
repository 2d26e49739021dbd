#pragma once
// File and directory helpers of the core, on byte-string (UTF-8) paths. Used
// by the mail content files, the USB-disk export and the mail facades.

#include <cstdint>
#include <cstdio>
#include <string>

bool IsFileAccessible(const char *path);
bool IsPathExist(const std::string &path);
// 0 when the directory exists or was made, -1 otherwise (also for a null path).
int MakeDir(const char *path);
// Appends "/" and `part` to `path` (in place) and makes that directory; -1
// when `path` is not accessible or `part` is empty.
int AppendAndMakeDir(std::string &path, const std::string &part);
int RemoveFile(const std::string &path);
// Copies a file, replacing the target whole (temporary file and rename).
bool CopyStorageFile(const std::string &from, const std::string &to);
// The part after the last "/" (or "\"); empty when there is neither.
std::string GetFileNameOfPath(const std::string &path);
// -1 when the file cannot be opened.
int GetFileSize64(const std::string &path, int64_t &size);

// Writes all of `data` to the descriptor, going on after short writes and
// interruptions; false on failure (errno tells why).
bool WriteAllBytes(int fd, const char *data, size_t size);

// Writes `data` to a temporary file beside `path`, flushes it to the disk and
// renames it over `path`, so a failure at any point leaves the previous file
// as it was. False on failure (errno tells why).
bool WriteFileAtomic(const std::string &path, const char *data, size_t size);

// Writes `data` to a new file made from `pattern`, whose last six characters
// are "XXXXXX" (replaced by the name given), without waiting for the disk.
// False on failure, with nothing left behind.
bool WriteTemporaryFile(std::string &pattern, const char *data, size_t size);
// Puts every written file of the file system holding `path` on the disk: one
// sync for a batch of files where one per file costs a journal commit each.
bool SyncFileSystemOf(const std::string &path);

// Thin stdio wrappers; every one tolerates a null stream.
FILE *OpenFileStream(const char *name, const char *mode);
void CloseFile(FILE *file);
int SeekFile(FILE *file, int64_t offset);
int64_t TellFile(FILE *file);
bool IsEof(FILE *file);
int64_t FileLength(FILE *file);
size_t ReadFileBytes(FILE *file, void *buffer, size_t count);
size_t WriteFileBytes(FILE *file, const void *data, size_t count);
// Opens `path` truncated ("wb+"), seeks to `offset` and writes `count` bytes;
// the count written, 0 when the file cannot be opened.
size_t WriteFileAt(const std::string &path, const void *data, int64_t offset, size_t count);
// Reads from `offset`: `length` bytes, or the whole file when `length` is -1
// (then `length` becomes the file's length). The count read; 0 for anything
// but a readable regular file.
size_t ReadFileRegion(const std::string &path, std::string &text, int64_t offset, int64_t &length);
// Reads a regular file from `offset` to its end into `bytes`; false when it
// cannot be read whole. A folder, a FIFO or a device is refused at once: it
// is never waited on, and its size is never taken for a length to allocate.
bool ReadFileTail(const std::string &path, int64_t offset, std::string &bytes);
