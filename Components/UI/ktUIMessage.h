#pragma once

namespace ktUI {

class Entity;

/// The kinds of change an entity announces. Any entity may send any kind;
/// the toolkit itself sends Forward (an entity passing on a message of an
/// entity it forwards from), Label (a layout item's label text changed) and
/// Geometry (a layout item's origin or size was set).
struct MessageKind {
    enum : int {
        Forward = 0,
        Value = 1,
        Name = 2,
        Label = 3,
        State = 4,
        Content = 5,
        Structure = 6,
        Appearance = 7,
        Geometry = 8,
        Icon = 9,
        Binding = 10,
    };
};

/// The display name of a kind: "Forward" ... "Binding". Geometry (8) has no
/// name; it and any value outside 0..10 throw ImplError.
const char* kindName(int kind);

/// One change notification, built on the stack by its sender and passed by
/// reference to the sender's listeners. `cause` links to the message whose
/// arrival made the sender send this one, so a chain leads back to the
/// first message; a sender may appear in its own chain only once, which
/// ends forwarding loops.
/// Threads: UI thread only.
class Message {
public:
    /// Throws NullError for a null sender.
    Message(Entity* sender, int kind);
    /// Throws NullError for a null sender and CycleError when a message of
    /// the cause chain already has this sender.
    Message(Entity* sender, Message* cause, int kind);
    virtual ~Message();

    Entity* sender() const { return sender_; }
    Message* cause() const { return cause_; }
    int kind() const { return kind_; }

private:
    Entity* sender_;
    Message* cause_;
    int kind_;
};

} // namespace ktUI
