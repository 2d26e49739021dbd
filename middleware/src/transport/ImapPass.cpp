// The pass entry. The receive and timer passes themselves are not built yet:
// until they are, a pass ends at once with nothing received.

#include "transport/ImapPass.h"

#include <mutex>

namespace {

std::mutex g_passMutex;
ImapPassFunction g_pass;

int BuiltInPass(int, ImapPassKind, WorkerStop &)
{
    return 0;
}

} // namespace

void SetImapPassFunction(ImapPassFunction pass)
{
    std::lock_guard<std::mutex> lock(g_passMutex);
    g_pass = std::move(pass);
}

int RunImapPass(int accountId, ImapPassKind kind, WorkerStop &stop)
{
    ImapPassFunction pass;
    {
        std::lock_guard<std::mutex> lock(g_passMutex);
        pass = g_pass;
    }
    return pass ? pass(accountId, kind, stop) : BuiltInPass(accountId, kind, stop);
}
