#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

namespace managertest {

/// The host of the paint manager under test: views are counted tokens that
/// all show one memory image over a buffer of the test's, timers are
/// recorded and fired by hand, and every notification is counted.
class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    /// Replaces the view image by one of another size.
    void resizeView(int32_t width, int32_t height);
    /// Fires a running timer by number (its callback with its context).
    void fireTimer(int32_t number);
    uint32_t viewPixel(int32_t x, int32_t y) const {
        return viewPixels[size_t(y) * size_t(viewWidth) + size_t(x)];
    }

    struct Timer {
        int32_t delayMs = 0;
        PaintHostTimerCallback callback = nullptr;
        void* context = nullptr;
    };

    PaintHostCallbacks table;
    int32_t viewWidth = 32, viewHeight = 24;
    std::vector<uint32_t> viewPixels;
    std::vector<std::vector<uint32_t>> retiredPixels;
    ilDKMemoryImg* viewImage = nullptr;

    std::map<int32_t, Timer> timers; ///< running timers by number
    int32_t nextTimer = 1;
    int32_t stackEdits = 0;    ///< entry 1
    int32_t repaints = 0;      ///< entry 14
    int32_t viewImageAsks = 0; ///< entry 26
    int32_t presented = 0;     ///< entry 38
    int32_t layersChanged = 0; ///< entry 39
    bool updatesHeld = false;  ///< answer of entry 64
    int32_t debugLevel = 0;    ///< answer of entry 28
    int32_t viewsCreated = 0;
    int32_t viewsReleased = 0;
    std::vector<int32_t> redrawRequests; ///< entry 18
    std::set<int32_t> unconfirmedStacks; ///< entry 27 answers false for these
    std::vector<std::string> reports;    ///< detail texts of entry 30
    std::vector<std::vector<int32_t>> reportPlaces; ///< x, y and kind of each
    int32_t busyCalls = 0;               ///< entry 32

    static FakeHost* active;
};

/// Counts the emissions of a bool signal while it lives.
struct SignalCounter {
    explicit SignalCounter(ktRTB::SignalOf<bool>& signal);
    void onSignal(bool flag) { flags.push_back(flag); }
    int32_t count() const { return int32_t(flags.size()); }

    std::vector<bool> flags;
    ktRTB::Signal tracking;
};

/// A paint manager installed as the paint core's context over a fake
/// host for each test; the stacks left in its slots are released at the
/// end.
class ManagerTest : public testing::Test {
protected:
    ManagerTest();
    void SetUp() override;
    void TearDown() override;

    /// Releases every stack of the manager's slots.
    void dropStacks();
    /// A new stack made current; its handle.
    int32_t newStack();

    FakeHost host;
    PaintManager manager;

private:
    PaintCoreContext* previous_ = nullptr;
};

/// A new layer (count 0) over a new 4-channel smart image (1 channel for
/// masks), with the flag word given.
Layer* makeLayer(uint32_t flags = 0xA1, bool mask = false);
/// Links the layer in at the top of the stack with the stack's reference
/// and makes it current.
Layer* addLayer(LayerStack* stack, Layer* layer);
/// Fills a box of an image with a packed 4-channel pixel (red low).
void fillBox(ilImage* image, const ImageBox& box, uint32_t value);
/// One pixel as a packed value.
uint32_t pixelAt(ilImage* image, int32_t x, int32_t y);

} // namespace managertest
