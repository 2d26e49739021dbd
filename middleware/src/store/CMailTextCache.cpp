// The cache of rendered mail bodies.

#include "store/CMailTextCache.h"

#include <mutex>
#include <utility>

CMailTextCache *CMailTextCache::m_pInstance = nullptr;

CMailTextCache *CMailTextCache::instance()
{
    // A local static is built once even when threads race, so this mutex is ready before any
    // caller locks it. Every call takes it, because m_pInstance is a plain pointer and two first
    // callers could otherwise each make a cache.
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new CMailTextCache;
    return m_pInstance;
}

void CMailTextCache::put(int mailId, const QString &charset, const QByteArray &html)
{
    // The slot's old texts leave with `fresh`, after the lock is let go.
    Slot fresh{mailId, charset, html};
    std::lock_guard<std::mutex> lock(m_mutex);
    std::swap(m_slots[slotOf(mailId)], fresh);
}

void CMailTextCache::forget(int mailId)
{
    Slot empty;
    // get looks for id 0 only in slot 0 and for -1 only in slot 95, so the marker is never found
    // where it lands: forgetting 34 leaves 0 in slot 34, forgetting 0 leaves -1 in slot 0.
    empty.mailId = mailId == 0 ? -1 : 0; // never the mail's own id
    std::lock_guard<std::mutex> lock(m_mutex);
    Slot &slot = m_slots[slotOf(mailId)];
    // Another mail may have taken the slot since (134 replaces 34), and its text must stay.
    if (slot.mailId == mailId)
        std::swap(slot, empty);
}

bool CMailTextCache::get(int mailId, Slot &out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Slot &slot = m_slots[slotOf(mailId)];
    if (slot.mailId != mailId)
        return false;
    out = slot;
    return true;
}

std::vector<QByteArray> CMailTextCache::texts() const
{
    std::vector<QByteArray> out;
    out.reserve(kSlotCount);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Slot &slot : m_slots)
        if (!slot.html.isEmpty())
            out.push_back(slot.html);
    return out;
}
