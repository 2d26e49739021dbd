#pragma once
// Reading untrusted JSON (service answers, configuration files) without
// exceptions: a member of an unexpected type reads as empty or 0, never aborts.

#include <json/json.h>

#include <string>

namespace webclient {

// The whole text of a small local file (at most 1 MiB). False when there is
// no regular file at `path` (a FIFO would stall the caller), it is larger, or
// it cannot be read.
bool ReadSmallFile(const std::string &path, std::string &text);

// Parses the first JSON value of `text` (comments allowed, trailing text
// ignored, nesting bounded). False when it does not parse.
bool ParseJson(const std::string &text, Json::Value &out);

// The member `key` of an object; null for anything else or when absent.
const Json::Value &Member(const Json::Value &object, const char *key);

// A string as itself, a number or boolean as its text, anything else empty.
std::string ReadText(const Json::Value &value);
// A number truncated to int (a boolean as 0 or 1); false for anything that
// cannot be read so (texts, arrays, objects, numbers out of range).
bool ReadInt(const Json::Value &value, int &out);
int ReadIntOr(const Json::Value &value, int fallback);
// A boolean as itself, a number as true unless zero, anything else false.
bool ReadBool(const Json::Value &value);

// jsoncpp's styled form: three-space indentation, members in key order,
// a line feed after the last line.
std::string StyledText(const Json::Value &value);

} // namespace webclient
