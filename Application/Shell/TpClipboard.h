#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

class ilImage;

/// Pictures on the system clipboard. Copying puts two forms there: CF_TIFF,
/// a TIFF of the whole picture with its transparency (its alpha associated:
/// the pixels are premultiplied), and CF_DIB, a 32-bit bottom-up DIB of the
/// picture flattened over opaque white. Pasting takes CF_TIFF first, then
/// CF_DIB; a picture is taken only when it converts to four channels.
///
/// Ownership: the one instance is the platform's (`TpWinClipboard::instance`).
/// Threads: UI thread.
class TpClipboard {
public:
    virtual ~TpClipboard();
    TpClipboard(const TpClipboard&) = delete;
    TpClipboard& operator=(const TpClipboard&) = delete;

    /// True when at least one of the two forms was placed; false also when
    /// the clipboard could not be opened.
    virtual bool copyImage(ilImage* image) = 0;
    /// The picture on the clipboard, or null when there is none usable or
    /// the clipboard could not be opened.
    virtual ilImageRef pasteImage() = 0;
    /// Whether a picture form is on the clipboard (it is not opened).
    virtual bool canPaste() = 0;

protected:
    TpClipboard() = default;
};
