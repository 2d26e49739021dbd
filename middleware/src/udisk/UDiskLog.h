#pragma once
// Scoped log entries of the USB-disk export, in the category "NimboYonder":
//   UDISK_LOG("UDiskMail::setup", "(drive = %c)", drive);
//   UDISK_LINE("()：[%s]----begin", name);   // a line inside the entry

#include "pop3/CLogWapper.h"

#define UDISK_LOG(method, ...) CLogWapper udiskLog_("NimboYonder", __FILE__, __LINE__, method, __VA_ARGS__)
#define UDISK_LINE(...) udiskLog_.format(__VA_ARGS__)
