#include "Components/Base/Utility/ktRTBSignal.h"

#include "Components/Base/Utility/tests/CountingNew.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

using ktRTB::Connection;
using ktRTB::Signal;

/// What a test listener does when it is called (once; later calls only
/// record).
enum class Action {
    Record,
    DisconnectSelf,
    DisconnectOther,
    DisconnectAll,
    EmitAgain,
    DeleteSignal
};

/// A listener that records its calls in a shared log and counts its own
/// destruction, so a test can see exactly when a connection was freed.
class Probe : public ktRTB::FunctionVoid {
public:
    Probe(std::string name, std::vector<std::string>* log, int* destroyed)
        : name_(std::move(name)), log_(log), destroyed_(destroyed) {}
    ~Probe() override { ++*destroyed_; }
    void invoke() override {
        log_->push_back(name_);
        destroyedAtCall.push_back(*destroyed_);
        std::vector<Action> todo;
        todo.swap(actions);
        for (Action action : todo)
            perform(action);
    }

    std::vector<Action> actions;
    Signal* signal = nullptr;
    Connection* self = nullptr;
    Connection* other = nullptr;
    /// The fixture's destruction count as each call began.
    std::vector<int> destroyedAtCall;

private:
    void perform(Action action) {
        switch (action) {
        case Action::Record:
            break;
        case Action::DisconnectSelf:
            signal->disconnect(self);
            // Still linked while its own call runs.
            if (self->isZombie() && self->owner() == signal)
                log_->push_back(name_ + " (zombie)");
            break;
        case Action::DisconnectOther:
            signal->disconnect(other);
            break;
        case Action::DisconnectAll:
            signal->disconnectAll();
            break;
        case Action::EmitAgain:
            signal->emit();
            break;
        case Action::DeleteSignal:
            delete signal;
            break;
        }
    }

    std::string name_;
    std::vector<std::string>* log_;
    int* destroyed_;
};

class ktRTBSignal : public ::testing::Test {
public:
    /// A probe connected to the signal (the fixture's by default) as its
    /// newest connection.
    Probe* add(const std::string& name, Signal* signal = nullptr) {
        signal = signal ? signal : &signal_;
        auto* probe = new Probe(name, &log_, &destroyed_);
        probe->signal = signal;
        probe->self = ktRTB::connect(*signal, probe, tracking_);
        return probe;
    }
    using Log = std::vector<std::string>;

    Signal tracking_;
    Signal signal_;
    Log log_;
    int destroyed_ = 0;
};

/// Receiver with a tracking signal, listening through member functions.
class Receiver {
public:
    void onVoid() { ++calls; }
    void onInt(int value) { sum += value; }
    void onRef(int& value) { value *= 2; }
    void onPair(const std::string& text, int count) { joined += std::string(count, text[0]); }

    int calls = 0;
    int sum = 0;
    std::string joined;
    Signal tracking;
};

} // namespace

TEST_F(ktRTBSignal, CallsNewestConnectionFirst) {
    Receiver a, b;
    Signal signal;
    std::vector<char> order;
    struct Tag {
        std::vector<char>* order;
        char name;
        void call() { order->push_back(name); }
    };
    Tag ta{&order, 'A'}, tb{&order, 'B'};
    ktRTB::connect(signal, ktRTB::makeFunction(&ta, &Tag::call), a.tracking);
    ktRTB::connect(signal, ktRTB::makeFunction(&tb, &Tag::call), b.tracking);
    signal.emit();
    EXPECT_EQ(order, (std::vector<char>{'B', 'A'}));
}

TEST_F(ktRTBSignal, PassesArgumentsUnchangedAndReferencesStayReferences) {
    Receiver r;
    Signal ints, refs, pairs;
    ktRTB::connect(ints, ktRTB::makeFunction(&r, &Receiver::onInt), r.tracking);
    ktRTB::connect(refs, ktRTB::makeFunction(&r, &Receiver::onRef), r.tracking);
    ktRTB::connect(pairs, ktRTB::makeFunction(&r, &Receiver::onPair), r.tracking);
    ints.emit<int>(5);
    ints.emit<int>(7);
    int value = 21;
    refs.emit<int&>(value);
    pairs.emit<const std::string&, int>(std::string("xy"), 3);
    EXPECT_EQ(r.sum, 12);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(r.joined, "xxx");

    ktRTB::SignalOf<int> typed;
    ktRTB::connect(typed, ktRTB::makeFunction(&r, &Receiver::onInt), r.tracking);
    typed.emit(100);
    EXPECT_EQ(r.sum, 112);
}

TEST_F(ktRTBSignal, SelfDisconnectedListenerIsFreedWhenItsCallReturns) {
    Probe* b = add("b");
    Probe* a = add("a"); // newest: called first
    a->actions = {Action::DisconnectSelf};
    signal_.emit();
    EXPECT_EQ(log_, (Log{"a", "a (zombie)", "b"}));
    EXPECT_EQ(b->destroyedAtCall, (std::vector<int>{1})); // freed before b ran
    signal_.emit();
    EXPECT_EQ(log_, (Log{"a", "a (zombie)", "b", "b"}));
    EXPECT_EQ(signal_.connectionCount(), 1);
}

TEST_F(ktRTBSignal, SelfDisconnectedListenerIsNotCalledByANestedEmission) {
    Probe* b = add("b");
    Probe* a = add("a");
    a->actions = {Action::DisconnectSelf, Action::EmitAgain};
    signal_.emit();
    // Outer a -> nested emission skips the zombie a and calls b; the outer
    // emission then goes on with b.
    EXPECT_EQ(log_, (Log{"a", "a (zombie)", "b", "b"}));
    EXPECT_EQ(b->destroyedAtCall, (std::vector<int>{0, 1}));
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(ktRTBSignal, DisconnectingTheNextListenerFreesItAtOnce) {
    Probe* c = add("c");
    Probe* b = add("b");
    Probe* a = add("a");
    a->actions = {Action::DisconnectOther};
    a->other = b->self;
    signal_.emit();
    EXPECT_EQ(log_, (Log{"a", "c"}));
    EXPECT_EQ(c->destroyedAtCall, (std::vector<int>{1}));
    EXPECT_EQ(signal_.connectionCount(), 2);
    (void)c;
}

TEST_F(ktRTBSignal, DisconnectingABusyListenerMakesItAZombieUntilReleased) {
    Probe* b = add("b");
    Probe* a = add("a");
    // a emits again; inside, b disconnects a, which is busy in the outer
    // emission: a must survive until the outer call returns.
    a->actions = {Action::EmitAgain};
    b->actions = {Action::DisconnectOther};
    b->other = a->self;
    signal_.emit();
    // Outer a -> nested: a (records), b (disconnects a, busy in the outer
    // emission); a returns and is freed; the outer emission goes on with b.
    EXPECT_EQ(log_, (Log{"a", "a", "b", "b"}));
    EXPECT_EQ(b->destroyedAtCall, (std::vector<int>{0, 1}));
    EXPECT_EQ(signal_.connectionCount(), 1);
}

TEST_F(ktRTBSignal, DisconnectAllInsideACallbackEndsTheEmission) {
    add("c");
    add("b");
    Probe* a = add("a");
    a->actions = {Action::DisconnectAll};
    signal_.emit();
    EXPECT_EQ(log_, (Log{"a"}));
    EXPECT_EQ(destroyed_, 3);
    EXPECT_FALSE(signal_.isConnected());
}

TEST_F(ktRTBSignal, DestroyingTheSignalDuringEmissionIsSafe) {
    auto* owned = new Signal;
    add("c", owned);
    Probe* b = add("b", owned);
    add("a", owned);
    b->actions = {Action::DeleteSignal};
    owned->emit();
    EXPECT_EQ(log_, (Log{"a", "b"}));
    EXPECT_EQ(destroyed_, 3);
    EXPECT_FALSE(tracking_.isConnected());
}

TEST_F(ktRTBSignal, AListenerThatThrowsEndsTheEmissionAndHoldsNothing) {
    struct Thrower : ktRTB::FunctionVoid {
        void invoke() override { throw 7; }
    };
    Probe* b = add("b");
    ktRTB::connect(signal_, new Thrower, tracking_);
    Probe* a = add("a");
    (void)a;
    EXPECT_THROW(signal_.emit(), int);
    EXPECT_EQ(log_, (Log{"a"}));
    // Nothing stays held: disconnecting frees every connection at once.
    signal_.disconnectAll();
    EXPECT_EQ(destroyed_, 2);
    EXPECT_FALSE(tracking_.isConnected());
    (void)b;
}

TEST_F(ktRTBSignal, ConnectionMadeDuringEmissionWaitsForTheNextOne) {
    struct Adder : ktRTB::FunctionVoid {
        ktRTBSignal* fixture;
        bool added = false;
        void invoke() override {
            fixture->log_.push_back("adder");
            if (!added) {
                added = true;
                fixture->add("late");
            }
        }
    };
    auto* adder = new Adder;
    adder->fixture = this;
    ktRTB::connect(signal_, adder, tracking_);
    signal_.emit();
    EXPECT_EQ(log_, (Log{"adder"}));
    log_.clear();
    signal_.emit();
    EXPECT_EQ(log_, (Log{"late", "adder"}));
}

TEST_F(ktRTBSignal, BlockedConnectionsAreSkippedUntilFullyUnblocked) {
    Probe* b = add("b");
    add("a");
    signal_.block(b->self);
    signal_.block(b->self);
    signal_.unblock(b->self);
    EXPECT_TRUE(signal_.isBlocked(b->self));
    signal_.emit();
    EXPECT_EQ(log_, (Log{"a"}));
    signal_.unblock(b->self);
    EXPECT_FALSE(signal_.isBlocked(b->self));
    log_.clear();
    signal_.emit();
    EXPECT_EQ(log_, (Log{"a", "b"}));

    // A connection of another signal is not touched and counts as blocked.
    Signal other;
    Probe* foreign = add("f", &other);
    signal_.block(foreign->self);
    EXPECT_EQ(foreign->self->blockCount(), 0);
    EXPECT_TRUE(signal_.isBlocked(foreign->self));
    signal_.disconnect(foreign->self); // not ours: nothing happens
    EXPECT_EQ(other.connectionCount(), 1);
}

TEST_F(ktRTBSignal, TrackingSignalDisconnectsBothWays) {
    Signal source;
    {
        Receiver r;
        ktRTB::connect(source, ktRTB::makeFunction(&r, &Receiver::onVoid), r.tracking);
        EXPECT_EQ(source.connectionCount(), 1);
        EXPECT_EQ(r.tracking.connectionCount(), 1);
        source.emit();
        EXPECT_EQ(r.calls, 1);
    }
    // The receiver's tracking signal died with it and took the connection.
    EXPECT_FALSE(source.isConnected());
    source.emit();

    Receiver r;
    {
        Signal shortLived;
        ktRTB::connect(shortLived, ktRTB::makeFunction(&r, &Receiver::onVoid), r.tracking);
        EXPECT_TRUE(r.tracking.isConnected());
    }
    // The emitting signal died first and took the twin.
    EXPECT_FALSE(r.tracking.isConnected());
}

TEST_F(ktRTBSignal, DisconnectObjectAndLookups) {
    Receiver r1, r2;
    Signal signal;
    Connection* c1 =
        ktRTB::connect(signal, ktRTB::makeFunction(&r1, &Receiver::onVoid), r1.tracking);
    ktRTB::connect(signal, ktRTB::makeFunction(&r2, &Receiver::onVoid), r2.tracking);
    ktRTB::connect(signal, ktRTB::makeFunction(&r1, &Receiver::onVoid), r1.tracking);
    static int globalCalls = 0;
    globalCalls = 0;
    ktRTB::PlainFunction plain = [] { ++globalCalls; };
    Connection* g = signal.connectFunction(new ktRTB::FunctionVoidGlobal(plain));

    EXPECT_EQ(signal.findByFunction(plain), g);
    EXPECT_EQ(signal.findByObject(&r2)->functor()->matchesObject(&r2), true);
    EXPECT_EQ(signal.findByObject(&r1), c1->prev()->prev());
    EXPECT_EQ(signal.connectionCount(), 4);

    signal.disconnectObject(&r1);
    EXPECT_EQ(signal.connectionCount(), 2);
    EXPECT_EQ(signal.findByObject(&r1), nullptr);
    EXPECT_FALSE(r1.tracking.isConnected());
    signal.emit();
    EXPECT_EQ(r1.calls, 0);
    EXPECT_EQ(r2.calls, 1);
    EXPECT_EQ(globalCalls, 1);
}

TEST_F(ktRTBSignal, EmissionAllocatesNothing) {
    Receiver r;
    Signal none, one, two;
    for (int i = 0; i < 8; ++i) {
        ktRTB::connect(none, ktRTB::makeFunction(&r, &Receiver::onVoid), r.tracking);
        ktRTB::connect(one, ktRTB::makeFunction(&r, &Receiver::onInt), r.tracking);
        ktRTB::connect(two, ktRTB::makeFunction(&r, &Receiver::onPair), r.tracking);
    }
    const std::string text = "z";
    {
        CountingNew counting;
        none.emit();
        one.emit<int>(1);
        two.emit<const std::string&, int>(text, 1);
        EXPECT_EQ(counting.allocations(), 0);
    }
    EXPECT_EQ(r.calls, 8);
    EXPECT_EQ(r.sum, 8);

    // The counter does count: connecting allocates.
    CountingNew counting;
    ktRTB::connect(none, ktRTB::makeFunction(&r, &Receiver::onVoid), r.tracking);
    EXPECT_EQ(counting.allocations(), 3); // two connections and a function object
}
