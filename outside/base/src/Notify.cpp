#include "base/Notify.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A registration is shared between the registry and every delivery that is
// running it. Removal marks it dead and then waits until no other thread is
// still inside its callback, which gives DeleteNotify its guarantee. A thread
// that removes a registration from inside that registration's own callback
// does not wait for itself.
namespace {

struct Registration {
    int type;
    NotifyCallback callback;
    void *context;

    std::mutex mutex;
    std::condition_variable idle;
    bool alive = true;
    std::vector<std::thread::id> running; // one entry per call in progress

    Registration(int t, NotifyCallback cb, void *ctx) : type(t), callback(cb), context(ctx) {}

    bool enter()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!alive)
            return false;
        running.push_back(std::this_thread::get_id());
        return true;
    }

    void leave()
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find(running.begin(), running.end(), std::this_thread::get_id());
        if (it != running.end())
            running.erase(it);
        idle.notify_all();
    }

    void retire()
    {
        const auto self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mutex);
        alive = false;
        idle.wait(lock, [&] {
            return std::all_of(running.begin(), running.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }
};

using RegistrationPtr = std::shared_ptr<Registration>;

std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<RegistrationPtr> &registry()
{
    static std::vector<RegistrationPtr> r;
    return r;
}

void retireAll(const std::vector<RegistrationPtr> &removed)
{
    for (const auto &r : removed)
        r->retire();
}

} // namespace

void AddNotify(int type, NotifyCallback callback, void *context)
{
    if (!callback)
        return;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto &regs = registry();
    for (const auto &r : regs)
        if (r->type == type && r->callback == callback && r->context == context)
            return;
    regs.push_back(std::make_shared<Registration>(type, callback, context));
}

void DeleteNotify(NotifyCallback callback, void *context)
{
    std::vector<RegistrationPtr> removed;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto &regs = registry();
        auto keep = std::stable_partition(regs.begin(), regs.end(), [&](const RegistrationPtr &r) {
            return !(r->callback == callback && r->context == context);
        });
        removed.assign(keep, regs.end());
        regs.erase(keep, regs.end());
    }
    // Waiting happens outside the registry lock, so the callbacks being
    // waited for can still post and register.
    retireAll(removed);
}

void DeleteAllNotify()
{
    std::vector<RegistrationPtr> removed;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        removed.swap(registry());
    }
    retireAll(removed);
}

void ExecNotify(int type, int code, void *data)
{
    std::vector<RegistrationPtr> targets;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (const auto &r : registry())
            if (r->type == type)
                targets.push_back(r);
    }
    for (const auto &r : targets) {
        if (!r->enter())
            continue; // removed after the snapshot
        struct Leave {
            Registration &r;
            ~Leave() { r.leave(); }
        } leave{*r};
        r->callback(code, data, r->context);
    }
}
