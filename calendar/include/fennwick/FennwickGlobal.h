#pragma once
// Export mark of the calendar-widget library's public classes.

#define FENNWICK_EXPORT __attribute__((visibility("default")))
