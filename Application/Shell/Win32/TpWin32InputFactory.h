#pragma once

#include <memory>

class TpInputDevice;
class TpWin32Window;

/// The creation table of a window's four input objects, which the input
/// subsystem fills at start-up (the window layer does not link it). An
/// entry left null gives the inactive `TpInputDevice` base, which takes no
/// input; windows made afterwards use what the table holds then.
/// Threads: UI thread.
struct TpWin32InputFactory {
    using Maker = std::unique_ptr<TpInputDevice> (*)(TpWin32Window& window);
    Maker ink = nullptr;
    Maker mouse = nullptr;
    Maker wintab = nullptr;
    Maker pointer = nullptr;

    static void set(const TpWin32InputFactory& factory);
    static const TpWin32InputFactory& current();
};
