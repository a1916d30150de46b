/*
 * Puts a picture on the Windows clipboard in two forms, TIFF from the picture itself and DIB from
 * a copy flattened on white, and reads one back with TIFF tried first. Copying and pasting each
 * open the clipboard and close it at the end, so a return added in between must close it too.
 * `canPaste` only asks which formats are present and needs no opening.
 */
#include "Application/Shell/Win32/TpWinClipboard.h"

#include "Application/Shell/TpShellHooks.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageFill.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"
#include "Components/Platform/Clipboard/Clipboard.h"

TpWinClipboard* TpWinClipboard::instance() {
    static TpWinClipboard clipboard;
    return &clipboard;
}

bool TpWinClipboard::open() {
    HWND owner = shellHooks().mainWindow ? shellHooks().mainWindow() : nullptr;
    return OpenClipboard(owner) != FALSE;
}

void TpWinClipboard::close() {
    CloseClipboard();
}

ilImageRef TpWinClipboard::flattenedOnWhite(ilImage* image) {
    const ImageBox bounds = imageDataBounds(image);
    if (bounds.nx <= 0 || bounds.ny <= 0)
        return ilImageRef();
    ilImageRef flat(new ilDKMemoryImg(ilSize(bounds.nx, bounds.ny, 1, 4), DataType::UChar,
                                      DimensionOrder::Interleaved));
    fillWholeImage(flat.get(), 0xFFFFFFFFu);
    ResourceRef<ImageBlender> blender(new ImageBlender(flat.get()));
    blender->setBlendMode(1); // over
    // The data box moves to the origin: a box of 30 by 40 at (10, 20) is read from (10, 20) and
    // written at (0, 0).
    blender->copyRect(0, 0, bounds.nx, bounds.ny, image, bounds.x, bounds.y, nullptr);
    return flat;
}

bool TpWinClipboard::copyImage(ilImage* image) {
    if (!image || !open())
        return false;
    EmptyClipboard();
    bool placed = false;
    if (HGLOBAL tiff = ilImageToClipboardData(int(CF_TIFF), image)) {
        // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
        // failure.
        if (SetClipboardData(CF_TIFF, tiff))
            placed = true;
        else
            GlobalFree(tiff);
    }
    ilImageRef flat = flattenedOnWhite(image);
    if (HGLOBAL dib = flat ? ilImageToClipboardData(int(CF_DIB), flat.get()) : nullptr) {
        if (SetClipboardData(CF_DIB, dib))
            placed = true;
        else
            GlobalFree(dib);
    }
    close();
    return placed;
}

ilImageRef TpWinClipboard::pasteImage() {
    if (!open())
        return ilImageRef();
    ilImageRef image;
    for (UINT format : {CF_TIFF, CF_DIB}) {
        if (!IsClipboardFormatAvailable(format))
            continue;
        // The block still belongs to the clipboard: it is not freed here and must be read before
        // `close`.
        HGLOBAL block = GetClipboardData(format);
        if (!block)
            continue;
        ilImageRef candidate = ilImageFromClipboardData(int(format), block);
        // A TIFF that cannot be read or lacks four channels is passed over, and the DIB gets its
        // turn.
        if (candidate && candidate->getChannels() == 4) {
            image = candidate;
            break;
        }
    }
    close();
    return image;
}

bool TpWinClipboard::canPaste() {
    return IsClipboardFormatAvailable(CF_TIFF) || IsClipboardFormatAvailable(CF_DIB);
}
