// The cache of recent mail texts.

#include "mail/CMailTextCache.h"

// Both calls map the mail id to one slot and hold m_mutex throughout, so a text is never seen half
// replaced.
CMailTextCache *CMailTextCache::instance()
{
    static CMailTextCache *cache = new CMailTextCache; // fetch threads may outlive static destruction
    return cache;
}

void CMailTextCache::put(unsigned mailId, const QString &charset, const QByteArray &html)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Slot &slot = m_slots[mailId % kSlots];
    slot.used = true;
    slot.mailId = mailId;
    slot.charset = charset;
    slot.html = html;
}

bool CMailTextCache::get(unsigned mailId, QString &charset, QByteArray &html)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Slot &slot = m_slots[mailId % kSlots];
    // Ids 7 and 107 share slot 7, so the stored id decides; `used` keeps mail 0 from matching an
    // empty slot.
    if (!slot.used || slot.mailId != mailId)
        return false;
    charset = slot.charset;
    html = slot.html;
    return true;
}
