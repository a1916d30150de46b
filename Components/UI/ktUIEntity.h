#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

namespace ktUI {

class DumpFile;
class Message;

/// An observable object of the toolkit: windows, layout items, timers,
/// cursors, images and the factory are entities. An entity is reference
/// counted (kt::ReferenceCount, held through kt::RefPtr) and broadcasts
/// change messages on `messages`; it keeps the peer ends of the connections
/// it made to other entities in `connections`, so that those connections go
/// when it goes. Listeners hold no reference on the entity and the entity
/// holds none on its listeners.
///
/// Destruction: emits `destroyed` with the entity, lowers the live count,
/// then cuts `connections`, `messages` and `destroyed` in that order.
/// Threads: UI thread only; counts and signals are not locked.
class Entity : public kt::ReferenceCount {
public:
    Entity();
    ~Entity() override;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    /// Emitted once from the destructor, with the entity.
    ktRTB::SignalOf<Entity*> destroyed;
    /// Emitted with every change message.
    ktRTB::SignalOf<Message&> messages;
    /// Tracking list: the peer ends of this entity's own connections.
    ktRTB::Signal connections;

    /// Emits `messages` with the message. An exception thrown by a listener
    /// (CycleError from a forwarding loop) leaves through here and skips the
    /// listeners after it.
    virtual void notify(Message& message);
    /// Builds a message from this entity with the cause (may be null) and
    /// the kind, and emits it.
    virtual void notify(Message* cause, int kind);
    /// Writes this entity's line (class name, label, reference count and
    /// address) at the indent; an entity already in the dump gets a line
    /// that ends "written on line N". True only the first time, so that
    /// subclasses write their details once.
    virtual bool dump(DumpFile& file, int indent, const char* label);

    /// Passes on every message of the source as a Forward message whose
    /// cause is the source's message. Nothing for a null source.
    void forwardFrom(Entity* source);

    /// Connects a member of the receiver that takes a Message& to this
    /// entity's messages, tracked in the receiver's connections.
    template <class T> void connectMessages(T* receiver, void (T::*method)(Message&)) {
        connectMessages(receiver, method, receiver->connections);
    }
    /// The same with an explicit tracking list.
    template <class T>
    void connectMessages(T* receiver, void (T::*method)(Message&), ktRTB::Signal& tracking) {
        ktRTB::connect(messages, ktRTB::makeFunction<Message&, T>(receiver, method), tracking);
    }

    /// The class name as run-time type information gives it, demangled
    /// ("ktUI::Window").
    ktString::CString typeName() const;

    /// Entities alive in the process.
    static int32_t liveCount();

private:
    void passOn(Message& message);
};

} // namespace ktUI
