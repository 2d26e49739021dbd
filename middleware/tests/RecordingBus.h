#pragma once
// The recording half of the tests' notification listeners: registers for the
// given types, keeps every post in order as an Event (a struct with at least
// `type` and `code`) and lets a test read or wait for them. A subclass gives
// the decoder that copies a post's data into the Event, on the poster's
// thread, while the data is still alive.

#include "base/Notify.h"
#include "testsupport/HangLimit.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class EventT>
class RecordingBus {
public:
    using Event = EventT;

    RecordingBus(const RecordingBus &) = delete;
    RecordingBus &operator=(const RecordingBus &) = delete;

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<Event> of(int type, int code)
    {
        std::vector<Event> out;
        for (const Event &e : events())
            if (e.type == type && e.code == code)
                out.push_back(e);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // Waits until an event satisfies the test.
    bool waitFor(const std::function<bool(const Event &)> &match,
                 std::chrono::milliseconds limit = testsupport::kHangLimit)
    {
        return waitUntil(
            [&](const std::vector<Event> &events) {
                for (const Event &e : events)
                    if (match(e))
                        return true;
                return false;
            },
            limit);
    }

protected:
    // Copies a post's data (never null) into the event, whose type and code
    // are set.
    using Decoder = void (*)(Event &e, void *data);

    RecordingBus(const std::vector<int> &types, Decoder decode) : m_decode(decode)
    {
        for (int type : types)
            m_slots.push_back(std::make_unique<Slot>(Slot{this, type}));
        for (auto &slot : m_slots)
            AddNotify(slot->type, &RecordingBus::onNotify, slot.get());
    }
    ~RecordingBus()
    {
        for (auto &slot : m_slots)
            DeleteNotify(&RecordingBus::onNotify, slot.get());
    }

    // Waits until the events so far satisfy the test.
    bool waitUntil(const std::function<bool(const std::vector<Event> &)> &done, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return done(m_events); });
    }

private:
    struct Slot {
        RecordingBus *owner;
        int type;
    };

    static void onNotify(int code, void *data, void *context)
    {
        auto *slot = static_cast<Slot *>(context);
        Event e;
        e.type = slot->type;
        e.code = code;
        if (data)
            slot->owner->m_decode(e, data);
        std::lock_guard<std::mutex> lock(slot->owner->m_mutex);
        slot->owner->m_events.push_back(e);
        slot->owner->m_changed.notify_all();
    }

    Decoder m_decode;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};
