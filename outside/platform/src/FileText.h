#pragma once
// Reading a whole small file with a bound on its size, and small text helpers,
// for the configuration store, INI files and the mail-service table.

#include <string>

namespace FileText {

enum class Result { Ok, Missing, NotAFile, TooLarge, Error };

Result read(const std::string &path, size_t maxBytes, std::string &text);

// `text` without blanks (spaces, tabs, line ends) at either end.
std::string trimmed(const std::string &text);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string &path);

} // namespace FileText
