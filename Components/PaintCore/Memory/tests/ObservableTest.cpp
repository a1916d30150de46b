/*
 * Checks who an Observable tells, in what order, and what happens when its list changes during a
 * notification. Probes write to one shared log, a positive id for a change and a negative one for
 * destruction, so a single vector comparison covers both the set of calls and their order. The log
 * and the probes are declared before the Observable, so they are still alive when its destructor
 * calls them.
 */
#include "Components/PaintCore/Memory/Observable.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/Observer.h"

namespace {

/// Records what it is told, in one log shared by all probes of a test.
class Probe : public Observer {
public:
    Probe(int id, std::vector<int>& log) : id_(id), log_(log) {}
    void observableChanged(Observable* o) override {
        log_.push_back(id_);
        // Runs after the id is logged, so a probe that removes itself here still shows in the log.
        if (onChange)
            onChange(o);
    }
    void observableDestroyed(Observable*) override { log_.push_back(-id_); }
    std::function<void(Observable*)> onChange;

private:
    int id_;
    std::vector<int>& log_;
};

} // namespace

TEST(Observable, NotifiesInOrderAndTwiceForDuplicates) {
    std::vector<int> log;
    Probe a(1, log), b(2, log);
    Observable o;
    EXPECT_EQ(o.observerCount(), 0);
    o.notifyObservers(); // no list yet
    o.addObserver(&a);
    o.addObserver(&b);
    o.addObserver(&a);
    o.notifyObservers();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
    // Leaves b, a. Had the last registration gone instead, the next log would read 1, 2.
    o.removeObserver(&a); // the first registration only
    log.clear();
    o.notifyObservers();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    o.removeObserver(&b);
    o.removeObserver(&b); // absent: nothing
    EXPECT_EQ(o.observerCount(), 1);
}

TEST(Observable, ObserverRemovingItselfOrOthersMidNotification) {
    std::vector<int> log;
    Probe a(1, log), b(2, log), c(3, log), d(4, log), late(5, log);
    Observable o;
    for (Probe* p : {&a, &b, &c, &d})
        o.addObserver(p);
    // b leaves while told; c is removed by b before its turn; an observer
    // added meanwhile waits for the next change.
    b.onChange = [&](Observable* obs) {
        obs->removeObserver(&b);
        obs->removeObserver(&c);
        obs->addObserver(&late);
    };
    o.notifyObservers();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
    b.onChange = nullptr;
    log.clear();
    o.notifyObservers();
    EXPECT_EQ(log, (std::vector<int>{1, 4, 5}));
}

TEST(Observable, DestructionTellsEveryObserver) {
    std::vector<int> log;
    Probe a(1, log), b(2, log);
    {
        Observable o;
        o.addObserver(&a);
        o.addObserver(&b);
    }
    EXPECT_EQ(log, (std::vector<int>{-1, -2}));
}

TEST(Observable, ListGrowsKeepingOrder) {
    std::vector<int> log;
    std::vector<Probe> probes;
    // The Observable keeps pointers into this vector, so it must not reallocate while probes are
    // added.
    probes.reserve(40);
    Observable o;
    for (int i = 0; i < 40; ++i) {
        probes.emplace_back(i, log);
        o.addObserver(&probes.back());
    }
    EXPECT_GE(o.observerCapacity(), 40);
    o.removeObserver(&probes[3]);
    o.notifyObservers();
    ASSERT_EQ(log.size(), 39u);
    // j trails i by one once the removed probe is passed: log[3] holds 4.
    for (int i = 0, j = 0; i < 40; ++i) {
        if (i == 3)
            continue;
        EXPECT_EQ(log[size_t(j++)], i);
    }
}
