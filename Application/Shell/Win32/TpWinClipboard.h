#pragma once

#include "Application/Shell/TpClipboard.h"

/// The clipboard of this platform, opened for the main window.
///
/// The one instance is a static object made by `instance`. Threads: UI
/// thread.
class TpWinClipboard : public TpClipboard {
public:
    static TpWinClipboard* instance();

    bool copyImage(ilImage* image) override;
    ilImageRef pasteImage() override;
    bool canPaste() override;

    /// Opens the clipboard with the main window as owner; `close` closes it.
    bool open();
    void close();

    /// The picture flattened over opaque white: a 4-channel image of the
    /// picture's data bounds with every pixel opaque.
    static ilImageRef flattenedOnWhite(ilImage* image);

private:
    TpWinClipboard() = default;
};
