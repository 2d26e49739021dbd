#pragma once
// How both contact facades tell their listeners.

#include <QList>

// With two or more listeners only the second is told: the address-book page
// registers after its host window and is the one that must react. With one,
// that one; with none, nobody.
template <class Listener>
void sendToListeners(const QList<Listener *> &listeners, int code, int value)
{
    if (listeners.size() >= 2) {
        listeners.at(1)->onMessage(code, value);
        return;
    }
    for (Listener *listener : listeners)
        listener->onMessage(code, value);
}
