#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Memory/Observer.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

/// Records the change codes a stamp announces.
class CodeLog : public Observer {
public:
    explicit CodeLog(Stamp& stamp) : stamp_(stamp) { stamp_.addObserver(this); }
    ~CodeLog() override { stamp_.removeObserver(this); }
    CodeLog(const CodeLog&) = delete;
    CodeLog& operator=(const CodeLog&) = delete;
    void observableChanged(Observable*) override { codes.push_back(stamp_.changeCode()); }
    std::vector<int> codes;

private:
    Stamp& stamp_;
};

/// Holds one reference on a Resource for the scope.
template <class T> struct Hold {
    explicit Hold(T* object) : p(object) { refResource(p); }
    ~Hold() { unrefResource(p); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    T* p;
};

/// Takes over a reference handed out (acquireProfileLut) for the scope.
template <class T> struct Adopt {
    explicit Adopt(T* object) : p(object) {}
    ~Adopt() { unrefResource(p); }
    Adopt(const Adopt&) = delete;
    Adopt& operator=(const Adopt&) = delete;
    T* operator->() const { return p; }
    T* p;
};

/// A memory image of unsigned bytes with a pixel function f(x, y, k).
template <class F> ilDKMemoryImg* makeImage(int w, int h, int c, F f) {
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, c), DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k)
                bytes[(y * w + x) * c + k] = uint8_t(f(x, y, k));
    return image;
}

/// Collects the "OXR:" diagnostics printed while it lives.
class DiagnosticsCapture {
public:
    DiagnosticsCapture() {
        previous_ = setOXRPrintSink(
            [](const char* printed, void* context) {
                static_cast<DiagnosticsCapture*>(context)->text += printed;
            },
            this);
    }
    ~DiagnosticsCapture() { setOXRPrintSink(previous_, nullptr); }
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;
    std::string text;

private:
    OXRPrintSink previous_;
};

/// A paint-core context whose host table a test fills; installed for the
/// scope. No stacks, no stroke.
class FakeHost : public PaintCoreContext {
public:
    FakeHost() { previous_ = setPaintCoreContext(this); }
    ~FakeHost() override { setPaintCoreContext(previous_); }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    LayerStack* resolveStack(int32_t*) override { return nullptr; }
    void locateLayer(int32_t, int32_t* position, int32_t*) override {
        if (position)
            *position = -1;
    }
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table; }

    PaintHostCallbacks table;

private:
    PaintCoreContext* previous_ = nullptr;
};
