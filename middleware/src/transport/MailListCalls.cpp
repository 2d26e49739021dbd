// The registered calls of the receivers and the sender into the mail list.

#include "transport/MailListCalls.h"

#include "util/Registered.h"

#include <utility>

namespace {

Registered<MailListCalls> &calls()
{
    static Registered<MailListCalls> slot;
    return slot;
}

} // namespace

void SetMailListCalls(MailListCalls registered)
{
    calls().set(std::move(registered));
}

MailListCalls MailList()
{
    return calls().get();
}
