#pragma once
// The rendered bodies of recently read mails, for the reader: the body
// threads put what they parsed, the sender puts what it saved, and IMail
// answers from here without parsing again.
//
// 100 direct-mapped slots: a mail's slot is its id, read as an unsigned
// 32-bit number, modulo 100 (1234 uses slot 34, -1 uses slot 95). A put
// overwrites whatever the slot held; nothing else evicts. Every slot starts
// as {0, "", empty}, so id 0 is found in a fresh cache.
//
// Body threads write while the GUI thread reads, so put and get take the
// cache's lock and get copies the slot out under it: a reader never sees a
// slot half overwritten.

#include <QByteArray>
#include <QString>

#include <array>
#include <mutex>
#include <vector>

class CMailTextCache {
public:
    enum { kSlotCount = 100 };

    struct Slot {
        int mailId = 0;
        QString charset;  // of the html; "" when the sender stored it
        QByteArray html;
    };

    // Made on the first call; never freed.
    static CMailTextCache *instance();

    static unsigned slotOf(int mailId) { return static_cast<unsigned>(mailId) % kSlotCount; }

    void put(int mailId, const QString &charset, const QByteArray &html);
    void put(const Slot &slot) { put(slot.mailId, slot.charset, slot.html); }
    // True with the slot copied into `out` when it holds the mail; `out` is
    // untouched otherwise.
    bool get(int mailId, Slot &out) const;
    // Empties the mail's slot when it holds the mail (its text names files
    // that are gone): the next read parses the stored mail again.
    void forget(int mailId);
    // The texts the slots hold (shared copies, taken under the lock).
    std::vector<QByteArray> texts() const;

protected:
    CMailTextCache() = default;
    virtual ~CMailTextCache() = default;
    CMailTextCache(const CMailTextCache &) = delete;
    CMailTextCache &operator=(const CMailTextCache &) = delete;

    // Tests put a fresh cache of their own here while they run.
    static CMailTextCache *m_pInstance;

private:
    mutable std::mutex m_mutex;
    std::array<Slot, kSlotCount> m_slots;
};
