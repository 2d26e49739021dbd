// The pass entry: the receive and timer passes, unless a test put its own.

#include "transport/imap/ImapPass.h"

#include "transport/imap/ImapReceivePass.h"

#include <mutex>

namespace {

std::mutex g_passMutex;
ImapPassFunction g_pass;

int BuiltInPass(int accountId, ImapPassKind kind, WorkerStop &stop)
{
    return kind == ImapPassKind::Timer ? ImapTimerPass(accountId, stop) : ImapReceivePass(accountId, stop);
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
