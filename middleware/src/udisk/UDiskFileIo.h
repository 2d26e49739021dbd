#pragma once
// The file work of the USB-disk export on byte-string paths, with the errno
// of the last failure kept per thread (the engine's worker reads it when a
// step fails, to tell the user why) and a seam that makes a chosen write
// fail, so tests can fill or lock the disk half-way.

#include <cstddef>
#include <string>

namespace udisk {

// The errno of the last failed write, copy, folder or rename call on this
// thread; 0 after ClearLastError.
int LastError();
void ClearLastError();
void SetLastError(int err);

// From now on, the n-th data write (1-based, counted over all threads) fails
// with `err`; n 0 turns the seam off.
void SetWriteFault(int n, int err);

// Writes all bytes; false with errno (and LastError) set.
bool WriteAll(int fd, const char *data, size_t size);
// Copies a regular file without following links. `replace` false fails when
// the destination exists. A failed copy leaves no destination file.
bool CopyRegularFile(const std::string &source, const std::string &destination, bool replace);
// Writes `data` to a temporary file beside `path` and renames it over
// `path`; a failure leaves the previous file.
bool WriteWholeFile(const std::string &path, const std::string &data);
// Reads a regular file of at most `limit` bytes; false when it is not one,
// is longer or cannot be read.
bool ReadBoundedFile(const std::string &path, size_t limit, std::string &data);

// Kinds of a path, links not followed.
enum class PathKind { Missing, File, Folder, Link, Other };
PathKind KindOf(const std::string &path);

// Puts every write of the file system holding `path` on the disk.
bool SyncFileSystem(const std::string &path);

} // namespace udisk
