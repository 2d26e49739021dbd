#pragma once
// The notification bus: the one channel on which the core reports results and
// events to whoever listens (facades, windows). Delivery is synchronous, on the
// sender's thread, in registration order.

using NotifyCallback = void (*)(int code, void *data, void *context);

// Registers `callback` for notifications of `type`; later every ExecNotify of
// that type calls it with (code, data, context). Registering the same
// (type, callback, context) twice keeps one registration.
void AddNotify(int type, NotifyCallback callback, void *context);

// Removes every registration of (callback, context), whatever its type. When it
// returns, no call of that callback with that context runs or will start on any
// other thread; a callback may remove itself from inside its own call.
void DeleteNotify(NotifyCallback callback, void *context);

// Removes every registration, with the same guarantee as DeleteNotify.
void DeleteAllNotify();

// Calls every callback registered for `type` with (code, data, context) and
// returns after the last one, so `data` may live on the sender's stack.
// Callbacks may post again and may add or remove registrations meanwhile.
void ExecNotify(int type, int code, void *data);
