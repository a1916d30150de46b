/*
 * Keeps each signal's listeners in a doubly linked list with the newest at the head, and takes
 * connections out again while emissions may still be walking it. connect makes two records that
 * point at each other, one in the emitting signal and one in the receiver's, and
 * Connection::destroy on either ends both. destroy puts off unlinking and freeing while the busy
 * count is not 0; the release that brings the count back to 0 calls it again.
 */
#include "Components/Base/Utility/ktRTBSignal.h"

namespace ktRTB {

Connection::~Connection() {
    delete functor_;
}

// Kept out of line: a caller that retained the connection knows it cannot be
// freed here, which the compiler cannot see through the inlined recursion.
[[gnu::noinline]] void Connection::destroy() {
    if (peer_) {
        Connection* twin = peer_;
        // Cut the twin's link first, or its destroy would recurse back into this connection.
        twin->peer_ = nullptr;
        twin->destroy();
        peer_ = nullptr;
    }
    if (busy_ != 0) {
        // Still being invoked: the emission's release finishes the work.
        zombie_ = true;
        return;
    }
    // The owner is already null when disconnectAll detached the connection, so there is no list to
    // repair.
    if (owner_) {
        if (prev_)
            prev_->next_ = next_;
        else
            owner_->head_ = next_;
        if (next_)
            next_->prev_ = prev_;
        next_ = nullptr;
        prev_ = nullptr;
        owner_ = nullptr;
    }
    delete this;
}

int32_t Signal::connectionCount() const {
    int32_t n = 0;
    for (Connection* c = head_; c; c = c->next_)
        ++n;
    return n;
}

Connection* Signal::newConnection() {
    auto* c = new Connection;
    c->owner_ = this;
    c->next_ = head_;
    if (head_)
        head_->prev_ = c;
    head_ = c;
    return c;
}

Connection* Signal::connectFunction(FunctionVoidGlobal* function) {
    Connection* c = newConnection();
    c->functor_ = function;
    return c;
}

bool Signal::contains(const Connection* connection) const {
    for (Connection* c = head_; c; c = c->next_) {
        if (c == connection)
            return true;
    }
    return false;
}

void Signal::disconnect(Connection* connection) {
    if (connection && contains(connection))
        connection->destroy();
}

void Signal::disconnectAll() {
    Connection* c = head_;
    head_ = nullptr;
    while (c) {
        Connection* next = c->next_;
        // With no next link, an emission holding this connection stops after its current call.
        c->next_ = nullptr;
        c->prev_ = nullptr;
        c->owner_ = nullptr;
        c->destroy();
        c = next;
    }
}

void Signal::disconnectObject(const void* object) {
    Connection* c = head_;
    while (c) {
        c->retain();
        if (c->functor_ && c->functor_->matchesObject(object))
            c->destroy();
        // The hold keeps a destroyed c allocated and linked, so its next link can still be read
        // here; release then frees it.
        Connection* next = c->next_;
        c->release();
        c = next;
    }
}

void Signal::block(Connection* connection) {
    if (contains(connection))
        connection->block();
}

void Signal::unblock(Connection* connection) {
    if (contains(connection))
        connection->unblock();
}

bool Signal::isBlocked(const Connection* connection) const {
    // Membership is tested first because contains compares addresses only, so a null or foreign
    // pointer is not read through.
    return !contains(connection) || connection->isBlocked();
}

Connection* Signal::findByFunction(PlainFunction function) const {
    for (Connection* c = head_; c; c = c->next_) {
        if (c->functor_ && c->functor_->matchesFunction(function))
            return c;
    }
    return nullptr;
}

Connection* Signal::findByObject(const void* object) const {
    for (Connection* c = head_; c; c = c->next_) {
        if (!c->zombie_ && c->functor_ && c->functor_->matchesObject(object))
            return c;
    }
    return nullptr;
}

Connection* connect(Signal& signal, FunctionBase* function, Signal& tracking) {
    Connection* twin = tracking.newConnection();
    Connection* real = signal.newConnection();
    // The twin gets no function object, so walks and searches pass over it.
    real->functor_ = function;
    real->peer_ = twin;
    twin->peer_ = real;
    return real;
}

} // namespace ktRTB
