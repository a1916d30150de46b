#pragma once

#include "Components/Base/Utility/ktRTBFunction.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

/// Signals: an event source embeds a Signal by value and emits it; each
/// listener is a Connection in the signal's list that owns one function
/// object (ktRTBFunction.h).
///
/// Emission calls the connections from the most recently connected to the
/// oldest and allocates nothing. It survives a listener that disconnects
/// itself or any other connection, calls disconnectAll, or destroys the
/// signal's owner during its call: a connection that is being invoked is only
/// marked a zombie (skipped from then on) and freed when the last emission
/// that holds it lets go; one that is not being invoked is freed at once.
/// Connections made during an emission are not called by it. Nested
/// emissions of the same signal are allowed. An exception thrown by a
/// listener leaves the emission (the listeners after it are not called) and
/// leaves no connection held.
///
/// A receiver that embeds a tracking signal (an ordinary Signal that is never
/// emitted) and connects through ktRTB::connect holds a twin of each of its
/// connections there; destroying either twin destroys the other, so the
/// receiver is disconnected from every source when it goes away, and a source
/// that goes away first leaves no twin behind. A receiver without a tracking
/// signal calls disconnectObject on every signal it listened to instead.
///
/// Threads: signals are not locked. A signal emitted on a worker thread calls
/// its listeners there, and its connections must not change meanwhile; every
/// other signal lives on the UI thread.
namespace ktRTB {

class Signal;

/// One listener of a signal (or its twin in a receiver's tracking signal).
class Connection {
public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Emissions currently invoking this connection + 1.
    void retain() { ++busy_; }
    /// Emissions currently invoking this connection - 1; a zombie is
    /// destroyed when the count reaches 0.
    void release() {
        if (--busy_ == 0 && zombie_)
            destroy();
    }
    void block() { ++blocked_; }
    void unblock() { --blocked_; }
    bool isBlocked() const { return blocked_ > 0; }
    /// Destroys the twin first; then, unless the connection is being invoked
    /// (it then becomes a zombie), unlinks it and frees it with its function
    /// object.
    void destroy();

    Connection* next() const { return next_; }
    Connection* prev() const { return prev_; }
    FunctionBase* functor() const { return functor_; }
    Signal* owner() const { return owner_; }
    Connection* peer() const { return peer_; }
    uint16_t busy() const { return busy_; }
    int16_t blockCount() const { return blocked_; }
    bool isZombie() const { return zombie_; }

private:
    friend class Signal;
    friend Connection* connect(Signal& signal, FunctionBase* function, Signal& tracking);
    Connection() = default;
    ~Connection();

    /// Towards older connections.
    Connection* next_ = nullptr;
    /// Towards the head.
    Connection* prev_ = nullptr;
    /// Owned; null for a twin in a tracking signal.
    FunctionBase* functor_ = nullptr;
    /// Null once unlinked.
    Signal* owner_ = nullptr;
    Connection* peer_ = nullptr;
    uint16_t busy_ = 0;
    int16_t blocked_ = 0;
    bool zombie_ = false;
};

class Signal {
public:
    Signal() = default;
    /// disconnectAll.
    ~Signal() { disconnectAll(); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    bool isConnected() const { return head_ != nullptr; }
    /// Connections in the list, zombies included.
    int32_t connectionCount() const;
    /// A connection without a function object, linked at the head.
    Connection* newConnection();
    /// A connection holding a plain-function object (owned from now on),
    /// without a twin.
    Connection* connectFunction(FunctionVoidGlobal* function);
    /// Destroys the connection if it is in this list; else nothing.
    void disconnect(Connection* connection);
    /// Empties the list, then destroys every connection that was in it. An
    /// emission in progress ends after its current call.
    void disconnectAll();
    /// Destroys every connection whose function object calls the object.
    void disconnectObject(const void* object);
    /// Block count + 1 / - 1 when the connection is in this list.
    void block(Connection* connection);
    void unblock(Connection* connection);
    /// True when the connection is in this list with a block count above 0,
    /// or is not in this list at all.
    bool isBlocked(const Connection* connection) const;
    Connection* findByFunction(PlainFunction function) const;
    /// First connection that is not a zombie and calls the object.
    Connection* findByObject(const void* object) const;
    Connection* head() const { return head_; }

    /// Calls every live, unblocked connection, newest first. The argument
    /// types are named explicitly and must be those of the connected
    /// function objects: emit<int>(3), emit<const Message&, bool>(m, true).
    void emit() {
        walk([](FunctionBase* function) {
            assert(dynamic_cast<FunctionVoid*>(function) && "listener of another kind");
            static_cast<FunctionVoid*>(function)->invoke();
        });
    }
    template <class A> void emit(std::type_identity_t<A> argument) {
        walk([&argument](FunctionBase* function) {
            assert(dynamic_cast<FunctionArg<A>*>(function) && "listener of another kind");
            static_cast<FunctionArg<A>*>(function)->invoke(static_cast<A>(argument));
        });
    }
    template <class A, class B>
    void emit(std::type_identity_t<A> first, std::type_identity_t<B> second) {
        walk([&first, &second](FunctionBase* function) {
            assert((dynamic_cast<Function2Args<A, B>*>(function)) && "listener of another kind");
            static_cast<Function2Args<A, B>*>(function)->invoke(static_cast<A>(first),
                                                                static_cast<B>(second));
        });
    }

private:
    friend class Connection;
    bool contains(const Connection* connection) const;

    /// Holds a connection for one call; releases it however the call ends,
    /// so that a listener that throws leaves no connection held for ever.
    class Hold {
    public:
        explicit Hold(Connection* connection) : connection_(connection) { connection_->retain(); }
        ~Hold() { connection_->release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Connection* connection_;
    };

    // The walk never touches the signal after reading the head, since a
    // listener may destroy the signal's owner. An exception of a listener
    // leaves the walk (the listeners after it are skipped).
    template <class Call> void walk(const Call& call) {
        Connection* c = head_;
        while (c) {
            Hold hold(c);
            if (!c->zombie_ && c->blocked_ == 0 && c->functor_)
                call(c->functor_);
            // Read before the hold ends: releasing may free the connection.
            c = c->next_;
        }
    }

    Connection* head_ = nullptr;
};

/// A signal whose argument types are fixed, so that emit needs no explicit
/// types. Adds nothing to the record of Signal.
template <class... Args> class SignalOf : public Signal {
    static_assert(sizeof...(Args) <= 2, "signals carry at most two arguments");

public:
    void emit(Args... args) {
        if constexpr (sizeof...(Args) == 0)
            Signal::emit();
        else
            Signal::template emit<Args...>(static_cast<Args>(args)...);
    }
};

/// Connects a function object (owned from now on) to the emitting signal,
/// with its twin at the head of the receiver's tracking signal. Returns the
/// real connection.
Connection* connect(Signal& signal, FunctionBase* function, Signal& tracking);

} // namespace ktRTB
