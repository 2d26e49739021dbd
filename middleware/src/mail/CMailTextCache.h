#pragma once
// The HTML texts of recently opened mails, so that opening one again needs no
// parse: 100 slots, the slot of a mail is its id modulo 100, a later mail
// replacing an earlier one of the same slot. The body fetch threads write it
// while the GUI reads it, so every access takes the cache's lock.

#include <QByteArray>
#include <QString>

#include <mutex>

class CMailTextCache {
public:
    static CMailTextCache *instance();

    void put(unsigned mailId, const QString &charset, const QByteArray &html);
    // False when the mail's slot holds another mail (or none).
    bool get(unsigned mailId, QString &charset, QByteArray &html);

    static constexpr unsigned kSlots = 100;

private:
    CMailTextCache() = default;

    struct Slot {
        bool used = false;
        unsigned mailId = 0;
        QString charset;
        QByteArray html;
    };
    std::mutex m_mutex;
    Slot m_slots[kSlots];
};
