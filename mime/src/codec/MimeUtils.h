#pragma once
// Small services of the MIME library: content types, random numbers, mail
// dates, string and file helpers, safe file names (codecs: the text library).

#include "textcodec/TextHelpers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quarlen {

// The MIME type registered for the name's extension, or "NULL".
std::string ContentTypeByExtension(const std::string &fileName);
uint32_t MakeRandomNumber();

// Year, month (1-12, 0 unknown), day, hour, minute, second; no time zone.
struct MailDate {
    int field[6] = {0, 0, 0, 0, 0, 0};
};
// Reads "Wed, 13 Jan 2016 09:46:37 +0800", "13 Jan 2016 09:46:37" or
// "2016-01-13 09:46:37"; the local time now for a text without day or year.
MailDate ParseMailDate(const std::string &text);
// As ParseMailDate; false (and `date` untouched) when the text holds no usable date.
bool TryParseMailDate(const std::string &text, MailDate &date);
MailDate GetLocalDateTime();
// The local time of a moment given in seconds since 1970 (UTC).
MailDate LocalDateOf(int64_t secondsSinceEpoch);
// YYYYMMDDhhmmss of the local time now.
std::string MakeTimeStamp();

std::vector<std::string> SplitString(const std::string &text, char delimiter);
std::string TrimSpaces(const std::string &text);
size_t FindIgnoreCase(const std::string &text, const std::string &what, size_t start = 0);
size_t FindLastIgnoreCase(const std::string &text, const std::string &what, size_t pos = std::string::npos);
std::string SafeSubstr(const std::string &text, uint64_t pos, uint64_t count);
std::string ReplaceAll(const std::string &text, const std::string &what, const std::string &with);
std::string MessageIdDomain(const std::string &address);
// The text with &, <, > and " written as HTML character references.
std::string EscapeHtml(const std::string &text);

// True when something (a file or a folder) exists at the path.
bool FileExists(const std::string &path);
FILE *OpenFile(const char *path, const char *mode);
int64_t FileLength(FILE *file);
uint64_t FileSizeOf(FILE *file);
size_t ReadFileBytes(FILE *file, char *buffer, size_t count);
int CloseFile(FILE *file);

// Safe file names come from the text library, where the mail core finds them too.
using textcodec::SafeFileName;
using textcodec::SanitizeFileName;

} // namespace quarlen
