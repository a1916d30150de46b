// The ink collector's packet events over any counts and values: the first
// four bytes are the packet count, the next two the array's variant type,
// the rest the array's 32-bit values. Properties: nothing is read outside
// the array, and each posted packet message stands for a packet that lies
// wholly inside it (so no more than the count, nor than one per two
// values).
#include "Application/Input/Win32/ktInkEvents.h"
#include "Components/Platform/Window/Messages.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class FuzzCursor : public ktInkCursor {
public:
    LONG id() const override { return 1; }
    HRESULT inverted(bool* on) const override {
        *on = false;
        return S_OK;
    }
    HRESULT tabletCapabilities(LONG* bits) const override {
        *bits = THWC_HardProximity;
        return S_OK;
    }
    HRESULT pressureMetrics(LONG* minimum, LONG* maximum) const override {
        *minimum = 0;
        *maximum = 1023;
        return S_OK;
    }
    HRESULT buttonCount(LONG* count) const override {
        *count = 0;
        return S_OK;
    }
    HRESULT button(LONG, std::u16string*, ktInkButtonState*) const override { return E_FAIL; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("PLAT_BACKEND", "headless", 1);
    // The thread's queue, which the packet messages go to.
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    int32_t packetCount = 0;
    uint16_t type = 0;
    std::memcpy(&packetCount, data, 4);
    std::memcpy(&type, data + 4, 2);
    // The values live in an array of exactly their size, so a read past
    // it is seen.
    const size_t count = (size - 6) / 4;
    auto values = std::make_unique<LONG[]>(count ? count : 1);
    std::memcpy(values.get(), data + 6, count * 4);
    ktInkPacketArray packets;
    packets.variantType = type;
    packets.values = count ? values.get() : nullptr;
    packets.count = static_cast<LONG>(count);

    ktInkEvents sink;
    FuzzCursor cursor;
    sink.onNewPackets(cursor, packetCount, packets);
    size_t posted = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE))
        ++posted;
    KT_FUZZ_CHECK(posted <= count / 2);
    KT_FUZZ_CHECK(posted <= size_t(packetCount > 1 ? packetCount : 1));
    return 0;
}
