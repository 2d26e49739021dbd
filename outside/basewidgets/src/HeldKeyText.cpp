// Keys held back by a local event loop keep their text (see HeldKeyText.h).
#include "HeldKeyText.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The parts of the keyboard extension's events read here. Every event of the
// extension carries its own kind in the second byte; a state event carries
// the device and then the effective modifiers, which are what Qt reads a
// key's text with.
constexpr uint8_t kStateNotify = 2;
constexpr size_t kStateModifiers = 9;

// The event code of the X server's keyboard extension, 0 when it has none.
uint8_t KeyboardExtensionEvent()
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    uint8_t first = 0;
    if (!xcb_connection_has_error(connection)) {
        static const char kName[] = "XKEYBOARD";
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, uint16_t(std::strlen(kName)), kName), nullptr);
        if (reply && reply->present)
            first = reply->first_event;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return first;
}

class HeldKeyText : public QAbstractNativeEventFilter {
public:
    explicit HeldKeyText(uint8_t keyboardEvent) : m_keyboardEvent(keyboardEvent) {}

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == m_keyboardEvent) {
            const auto *bytes = reinterpret_cast<const uint8_t *>(event);
            if (bytes[1] == kStateNotify) {
                m_modifiers = bytes[kStateModifiers];
                m_known = true;
            }
        } else if ((kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) && m_known) {
            // A key press and its release have the same layout. Marked as
            // sent, a key is read with the modifiers it carries (Qt's rule
            // for keys that other programs send) instead of the state it
            // follows, which has moved past this key.
            auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            if ((key->state & 0xff) != m_modifiers)
                key->response_type |= 0x80;
        }
        return false;
    }

private:
    const uint8_t m_keyboardEvent;
    uint8_t m_modifiers = 0;
    bool m_known = false;
};

} // namespace

void KeepHeldKeyText()
{
    static QPointer<QCoreApplication> installedIn;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || installedIn == application || !qobject_cast<QGuiApplication *>(application)
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    installedIn = application;
    // Without the extension Qt reads every key with its own modifiers.
    static const uint8_t keyboardEvent = KeyboardExtensionEvent();
    if (keyboardEvent == 0)
        return;
    static HeldKeyText filter(keyboardEvent);
    application->installNativeEventFilter(&filter);
}
