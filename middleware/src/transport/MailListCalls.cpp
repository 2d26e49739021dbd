// The registered calls of the receivers and the sender into the mail list.

#include "transport/MailListCalls.h"

#include <mutex>
#include <utility>

namespace {

// Made on first use: the top floor registers while the library loads.
std::mutex &callsMutex()
{
    static std::mutex mutex;
    return mutex;
}

MailListCalls &callsSlot()
{
    static MailListCalls calls;
    return calls;
}

} // namespace

void SetMailListCalls(MailListCalls calls)
{
    std::lock_guard<std::mutex> lock(callsMutex());
    callsSlot() = std::move(calls);
}

MailListCalls MailList()
{
    std::lock_guard<std::mutex> lock(callsMutex());
    return callsSlot();
}
