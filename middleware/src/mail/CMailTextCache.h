#pragma once
// The cache of recent mail texts: 100 slots, a mail's slot is its id modulo
// 100; a put replaces what the slot held. The sender puts a draft's HTML here
// as it is written, so the reader shows it without parsing the message.

#include <QByteArray>
#include <QString>

#include <mutex>

class CMailTextCache {
public:
    static CMailTextCache *instance();

    void put(unsigned mailId, const QString &charset, const QByteArray &html);
    // The slot's text when it holds that mail; false otherwise.
    bool get(unsigned mailId, QString &charset, QByteArray &html);

private:
    struct Slot {
        bool used = false;
        unsigned mailId = 0;
        QString charset;
        QByteArray html;
    };
    static const unsigned kSlots = 100;

    std::mutex m_mutex;
    Slot m_slots[kSlots];
};
