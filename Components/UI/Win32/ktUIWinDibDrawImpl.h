#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/Gdi.h"

#include <memory>

class ktDrawDib;

namespace ktUI {

class Image;

/// How a panel's pixels reach its window. `image` is the toolkit image the
/// panel draws into.
/// Threads: the UI thread.
class IWinDrawImpl {
public:
    virtual ~IWinDrawImpl();
    /// Copies the rectangle to the window; with layered and updateLayered
    /// the whole buffer goes with its per-pixel alpha. Answers the thread's
    /// last error.
    virtual int present(HWND window, HDC dc, const RECT& rect, bool updateLayered,
                        bool layered) = 0;
    /// Makes the buffer the window's outer size when it is not.
    virtual void resize(HWND window) = 0;
    /// Stores the window alpha (1-254; 255 and its multiples become 254;
    /// 0 and below are kept) and answers it.
    virtual int setAlpha(int alpha) = 0;
    virtual HDC deviceContext();

    kt::RefPtr<Image> image;
};

/// The drawing of a panel through a 32-bit bottom-up DIB section of the
/// window's outer size: the toolkit image shares its memory (so its first
/// row is the bottom row on screen), and GDI draws into it through a memory
/// device context. Presented by BitBlt into an ordinary window, or by
/// UpdateLayeredWindow with per-pixel alpha into a layered one.
class WinDibDrawImpl : public IWinDrawImpl {
public:
    WinDibDrawImpl();
    ~WinDibDrawImpl() override;

    int present(HWND window, HDC dc, const RECT& rect, bool updateLayered, bool layered) override;
    void resize(HWND window) override;
    int setAlpha(int alpha) override;
    HDC deviceContext() override;

    int alpha() const { return alpha_; }
    bool isAlphaDirty() const { return alphaDirty_; }
    /// The DIB's pixels (bottom row first), or null before the first resize.
    const uint32_t* pixels() const;
    int width() const;
    int height() const;

private:
    void releaseContext();

    std::unique_ptr<ktDrawDib> dib_;
    HDC memoryDC_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    int alpha_ = 254;
    bool alphaDirty_ = true;
};

} // namespace ktUI
