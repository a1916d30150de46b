/*
 * Names message kinds and refuses messages that would close a forwarding loop.
 */
#include "Components/UI/ktUIMessage.h"

#include "Components/UI/ktUIError.h"

namespace ktUI {

const char* kindName(int kind) {
    static const char* const names[] = {"Forward", "Value",   "Name",      "Label",
                                        "State",   "Content", "Structure", "Appearance",
                                        nullptr,   "Icon",    "Binding"};
    // The range test must precede the table access; the null slot at index 8 is Geometry.
    if (kind < 0 || kind > MessageKind::Binding || !names[kind])
        throw ImplError();
    return names[kind];
}

Message::Message(Entity* sender, int kind) : sender_(sender), cause_(nullptr), kind_(kind) {
    if (!sender)
        throw NullError();
}

Message::Message(Entity* sender, Message* cause, int kind)
    : sender_(sender), cause_(cause), kind_(kind) {
    if (!sender)
        throw NullError();
    // Compares senders, not messages, along the whole chain: if A caused B's message, A cannot
    // send one caused by B's.
    for (const Message* m = cause; m; m = m->cause_) {
        if (m->sender_ == sender)
            throw CycleError();
    }
}

Message::~Message() = default;

} // namespace ktUI
