#pragma once
// The one entry through which the receiver facade and the automatic timers
// run a pass over an IMAP account (the user's receive command or a timer
// tick). It runs on the pass's own thread and returns when the pass ends: 0
// done, -1 failed. `stop` asks it to end early (the facade is going).
// Tests put a pass of their own in its place.

#include <functional>

class WorkerStop;

enum class ImapPassKind { Receive, Timer };

int RunImapPass(int accountId, ImapPassKind kind, WorkerStop &stop);

using ImapPassFunction = std::function<int(int accountId, ImapPassKind kind, WorkerStop &stop)>;
// Replaces the pass; an empty function returns to the built-in one.
void SetImapPassFunction(ImapPassFunction pass);
