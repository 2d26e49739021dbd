#pragma once
// The steps of the program's start on one clock, for the start-up benchmark
// and for anyone asking where a slow start went: the entry ("main"), the
// application made, the core started ("core"), the main window's panes, its
// reader with the web view ("reader", WebEngine's profile), the mail page,
// the address-book page, the whole window made ("window"), the window's
// first complete paint ("shown"), and the first page of the mail list
// painted ("list"). Each mark is the
// monotonic clock in milliseconds (CLOCK_MONOTONIC, so a benchmark that
// starts the program reads the same clock); the marks go to the program log
// as one line "start timeline: step ms, step ms, ..." when the window has
// been painted and again when the list has.
//
// GUI thread only.

class QWidget;

namespace StartTimeline {

void mark(const char *step);
// Marks "shown" after the window's first complete paint and "list" after
// the first paint of `list` (the mail list's viewport) that shows rows.
void watch(QWidget *window, QWidget *list);

} // namespace StartTimeline
