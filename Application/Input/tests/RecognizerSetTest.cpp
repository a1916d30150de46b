/*
 * Checks how a set of gestures shares one stream of touch contacts, and how a registry gives each
 * touch source a set of its own. Contacts go in through enqueue and are handed on by dispatchNext,
 * called either by the test itself or by the worker that start launches. The small gestures here
 * write to a log or a counter owned by the test, while the built-in ones are watched through the
 * begin, change and end events of a RecordingCenter. Where a worker is involved the tests wait for
 * a condition with eventually, and where a call must have finished its work on return they check
 * at once.
 */
#include "Application/Input/RecognizerSet.h"

#include "Application/Input/TouchInputRegistry.h"
#include "Application/Input/TpGesture.h"

#include "Application/Input/tests/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using GestureTestSupport::contact;
using GestureTestSupport::D;
using GestureTestSupport::eventually;
using GestureTestSupport::M;
using GestureTestSupport::RecordingCenter;
using GestureTestSupport::U;

namespace {

// A gesture that notes what it is fed ("<name><id>", "<name>reset") and
// claims the stream from the contact with id `claimFrom` until the one
// with id `releaseAt`.
class NotingGesture : public TpGesture {
public:
    // The default of -1 matches none of the ids 1 to 5 used below, so a gesture made without ids
    // stays unclaiming. The log is held by reference and has to outlive the gesture.
    NotingGesture(std::string name, std::vector<std::string>& log, int claimFrom = -1,
                  int releaseAt = -1)
        : name_(std::move(name)), log_(log), claimFrom_(claimFrom), releaseAt_(releaseAt) {}
    // The answer is remembered between contacts: with claimFrom 2 and releaseAt 4, contacts 1 to 5
    // give false, true, true, false, false. The releasing contact is still noted.
    bool onContact(const TouchContact& c) override {
        log_.push_back(name_ + std::to_string(c.id));
        if (c.id == releaseAt_)
            claiming_ = false;
        else if (c.id == claimFrom_)
            claiming_ = true;
        return claiming_;
    }
    // Leaves claiming_ as it is, so a reset shows up in the log and nowhere else.
    void reset() override { log_.push_back(name_ + "reset"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
    int claimFrom_;
    int releaseAt_;
    bool claiming_ = false;
};

// A gesture that takes its time over every contact and notes, when
// deleted, whether a contact was still being fed.
class SlowGesture : public TpGesture {
public:
    explicit SlowGesture(std::atomic<int>& deletedWhileBusy)
        : deletedWhileBusy_(deletedWhileBusy) {}
    // The members are still alive in the destructor's body, so busy_ tells whether another thread
    // is inside onContact at this moment.
    ~SlowGesture() override { deletedWhileBusy_ += busy_.load() ? 1 : 0; }
    // The sleep stretches the time in which a deletion could overlap a contact. The contact is
    // counted before busy_ is cleared.
    bool onContact(const TouchContact&) override {
        busy_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++fed;
        busy_ = false;
        return false;
    }
    void reset() override {}
    std::atomic<int> fed{0};

private:
    std::atomic<bool> busy_{false};
    // Belongs to the test, because the count is read when the gesture may already be deleted.
    std::atomic<int>& deletedWhileBusy_;
};

// Fingers 1 and 2 down 40 mm apart (1 mm = 1 px here, the hold needs 25 px)
// and finger 2 moving 9 mm: a transform begins.
std::vector<TouchContact> transformStart() {
    return {contact(1, D, 10, 50, 0.0), contact(2, D, 50, 50, 0.01), contact(2, M, 59, 50, 0.02)};
}

// Feeds on the calling thread until nothing is queued. With no worker started, the results are
// complete when this returns.
void drain(RecognizerSet& set) {
    while (set.dispatchNext()) {
    }
}

} // namespace

TEST(RecognizerSet, AClaimingGestureTakesTheStreamAndResetsTheOthers) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TpGesture>> gestures;
    gestures.push_back(std::make_unique<NotingGesture>("tap", log));
    // Claims from contact 2 until contact 4.
    gestures.push_back(std::make_unique<NotingGesture>("move", log, 2, 4));
    RecognizerSet set(std::move(gestures));
    for (int id = 1; id <= 5; ++id)
        set.enqueue(contact(id, M, 0, 0, 0));
    drain(set);
    // Contact 2 still reaches tap, which is fed before move claims and has it reset. Contacts 3
    // and 4 go to move alone; 4 ends the claim, so 5 reaches both again.
    EXPECT_EQ(log, (std::vector<std::string>{"tap1", "move1", "tap2", "move2", "tapreset", "move3",
                                             "move4", "tap5", "move5"}));
}

TEST(RecognizerSet, SuspensionCancelsTheTransformAndDropsContacts) {
    // Declared before the set so that it is destroyed after it.
    RecordingCenter center;
    RecognizerSet set;
    for (const TouchContact& c : transformStart())
        set.enqueue(c);
    drain(set);
    ASSERT_EQ(center.events(), std::vector<std::string>{"begin"});
    // Left undispatched on purpose, so that suspend finds a contact in the queue to drop.
    set.enqueue(contact(2, M, 70, 50, 0.03));
    set.suspend();
    EXPECT_EQ(center.events(), (std::vector<std::string>{"begin", "end"}))
        << "cancelled before suspend returns";
    EXPECT_EQ(set.queued(), 0u);
    set.enqueue(contact(2, M, 80, 50, 0.04));
    EXPECT_EQ(set.queued(), 0u) << "dropped during the stroke";
    set.resume();
    // Fresh fingers after the stroke start a new transform.
    for (TouchContact c : transformStart()) {
        // Ids 11 and 12 cannot be taken for fingers 1 and 2, which were cut off by the suspension.
        c.id += 10;
        set.enqueue(c);
    }
    drain(set);
    EXPECT_EQ(center.events(), (std::vector<std::string>{"begin", "end", "begin"}));
}

TEST(RecognizerSet, StoppingWaitsForTheWorkerBeforeTheGesturesGo) {
    // Declared before the set, so the counter outlives the gesture that refers to it.
    std::atomic<int> deletedWhileBusy{0};
    auto gesture = std::make_unique<SlowGesture>(deletedWhileBusy);
    // Ownership moves into the set below, so this pointer is used only before stop.
    SlowGesture* slow = gesture.get();
    std::vector<std::unique_ptr<TpGesture>> gestures;
    gestures.push_back(std::move(gesture));
    RecognizerSet set(std::move(gestures));
    ASSERT_TRUE(set.start());
    for (int i = 0; i < 3; ++i)
        set.enqueue(contact(1, M, 0, 0, 0));
    // The queue shrinks as soon as the worker takes a contact, while fed rises only 30 ms later.
    // Accepting either makes it likely that stop comes in the middle of a contact.
    ASSERT_TRUE(eventually([&] { return slow->fed > 0 || set.queued() < 3; }));
    set.stop();
    EXPECT_EQ(deletedWhileBusy, 0);
}

TEST(TouchInputRegistry, SourcesGetTheirOwnIdsAndRecognisers) {
    RecordingCenter center;
    TouchInputRegistry registry;
    const int first = registry.addSource(0);
    const int second = registry.addSource(0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // A transform begun on one source: the other's fingers start nothing.
    for (const TouchContact& c : transformStart())
        registry.routeContact(first, c);
    registry.routeContact(second, contact(7, D, 10, 50, 0.0));
    // No source has the id 99, so this contact must go nowhere and must not join finger 7 into a
    // pair.
    registry.routeContact(99, contact(8, D, 50, 50, 0.0));
    ASSERT_TRUE(eventually([&] { return center.count("begin") == 1; }));
    registry.routeContact(first, contact(2, M, 90, 50, 0.05));
    ASSERT_TRUE(eventually([&] { return center.count("change") >= 1; }));
    // The end is counted straight after this call without waiting, so it has to be delivered
    // before the call returns.
    registry.suspendGestures();
    EXPECT_EQ(center.count("end"), 1) << "a pen-down cancels before it draws";
    registry.resumeGestures();
    registry.removeSource(first);
    EXPECT_EQ(registry.recognizers(first), nullptr);
    EXPECT_NE(registry.recognizers(second), nullptr);
    // The freed id 0 is not handed out again; numbering goes on after 1.
    EXPECT_EQ(registry.addSource(0), 2);
}
