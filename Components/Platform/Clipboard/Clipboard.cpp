/*
 * Keeps the clipboard as a list of format and block pairs in one shared store, which a single
 * mutex guards. A writer opens it, usually empties it, stores its blocks and closes it; the close
 * copies the picture formats to the display's selection. Reads use the store while it has
 * unpublished changes or the display's selection is not foreign, and otherwise fetch from the
 * program that holds the selection. Helpers that take a `Store&` expect the mutex to be held
 * already, since it is not recursive.
 */
#include "Components/Platform/Clipboard/Clipboard.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Clipboard/ClipboardFormats.h"
#include "Components/Platform/Clipboard/ClipboardX11Private.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

#include <cstring>
#include <string>

namespace {

struct Store {
    std::mutex mutex;
    DWORD openThread = 0; ///< 0: closed
    HWND openWindow = nullptr;
    // Follows `openWindow` only when the clipboard is emptied; opening alone does not change it.
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HGLOBAL>> entries; ///< in the order stored
    /// The entries changed since the clipboard was opened: closing it
    /// offers them on the display.
    bool changed = false;
    /// Blocks of another program's data handed out by GetClipboardData; they
    /// stay valid until the clipboard is opened again.
    std::vector<HGLOBAL> fetched;
    /// The entries went to the display's clipboard.
    bool published = false;
};

Store& store() {
    // Allocated and never deleted, so no destructor runs at exit and late calls still find a live
    // store.
    static Store* s = new Store;
    return *s;
}

// Compares the thread only; the window given to OpenClipboard plays no part in the right to
// access.
bool openedHere(const Store& s) {
    return s.openThread != 0 && s.openThread == GetCurrentThreadId();
}

// Leaves `changed` and `owner` as they are; the callers set them to suit.
void freeAll(Store& s) {
    for (auto& [format, block] : s.entries)
        GlobalFree(block);
    s.entries.clear();
}

void freeFetched(Store& s) {
    for (HGLOBAL block : s.fetched)
        GlobalFree(block);
    s.fetched.clear();
}

// Whether the display's clipboard is not this process's: another program
// holds it, or nobody does any more after this process had it. Its data is
// then the clipboard's, and this process's entries are stale.
bool displayHoldsOthers(const Store& s) {
    if (!PlatClipboardX11::active())
        return false;
    const PlatClipboardX11::Owner owner = PlatClipboardX11::owner();
    // `published` separates two cases when nobody holds the selection: entries that once went to
    // the display have been superseded, while entries that never got there are still the current
    // data.
    return owner == PlatClipboardX11::Owner::Other ||
           (owner == PlatClipboardX11::Owner::Nobody && s.published);
}

std::vector<uint8_t> bytesOf(HGLOBAL block) {
    std::vector<uint8_t> bytes;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    if (p)
        bytes.assign(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// The caller owns the block returned. Empty input still gets one byte, so null is left to mean
// failure.
HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    void* p = block ? GlobalLock(block) : nullptr;
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The other program's data in the clipboard format: CF_TIFF from its
// "image/tiff"; CF_DIB from its "image/bmp", else its "image/png", as a
// packed DIB over white.
bool fetchFormat(UINT format, std::vector<uint8_t>* out) {
    std::vector<uint8_t> bytes;
    // TIFF bytes pass through undecoded, and an empty answer counts as no data.
    if (format == CF_TIFF)
        return PlatClipboardX11::fetch("image/tiff", out) && !out->empty();
    if (format != CF_DIB)
        return false;
    // A BMP that arrives but cannot be decoded does not end the search; the PNG is tried next.
    for (const char* type : {"image/bmp", "image/png"})
        if (PlatClipboardX11::fetch(type, &bytes) &&
            platPackedDibFromPicture(bytes.data(), bytes.size(), out))
            return true;
    return false;
}

} // namespace

// Opening again on the same thread succeeds and replaces the window. There is no nesting count, so
// a single CloseClipboard ends it.
BOOL OpenClipboard(HWND owner) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.openThread != 0 && !openedHere(s)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.openThread = GetCurrentThreadId();
    s.openWindow = owner;
    s.changed = false;
    // Blocks lent by earlier GetClipboardData calls from another program's data become invalid
    // here.
    freeFetched(s);
    return TRUE;
}

BOOL CloseClipboard() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    // What was put on the clipboard goes to the display's clipboard too.
    if (s.changed && PlatClipboardX11::active()) {
        // The bytes are copied out of the blocks, so the published data does not depend on their
        // lifetime. Formats other than these two stay within the process.
        std::vector<std::pair<UINT, std::vector<uint8_t>>> formats;
        for (const auto& [format, block] : s.entries)
            if (format == CF_TIFF || format == CF_DIB)
                formats.emplace_back(format, bytesOf(block));
        s.published = PlatClipboardX11::publish(formats);
    }
    s.changed = false;
    s.openThread = 0;
    s.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    freeAll(s);
    s.owner = s.openWindow;
    // From here until the close, reads answer from the store even if another program holds the
    // selection, so the opener sees its own edits.
    s.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // On refusal the block stays the caller's; ownership passes only when the call returns `data`.
    if (!data || format == 0 || GlobalFlags(data) == GMEM_INVALID_HANDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [&](const auto& e) { return e.first == format; });
    if (it != s.entries.end()) {
        // Storing the same block again under its format must not free it, or the entry would refer
        // to freed memory. A replaced entry also keeps its place in the enumeration order.
        if (it->second != data)
            GlobalFree(it->second);
        it->second = data;
    } else {
        s.entries.emplace_back(format, data);
    }
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!s.changed && displayHoldsOthers(s)) {
        std::vector<uint8_t> bytes;
        HGLOBAL block = fetchFormat(format, &bytes) ? blockOf(bytes) : nullptr;
        // Recorded so that the next open can free it. Asking twice for a format fetches twice and
        // lends two separate blocks.
        if (block)
            s.fetched.push_back(block);
        // A null result with ERROR_SUCCESS means there is no such data, as distinct from
        // ERROR_CLIPBOARD_NOT_OPEN above.
        SetLastError(ERROR_SUCCESS);
        return block;
    }
    for (const auto& [f, block] : s.entries)
        if (f == format)
            return block;
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!s.changed && displayHoldsOthers(s)) {
        std::vector<std::string> types;
        if (!PlatClipboardX11::targets(&types))
            return FALSE;
        // While another program holds the selection, only formats that its targets translate to
        // can be found, whatever the store contains.
        for (unsigned offered : platClipboardFormatsOfTargets(types))
            if (offered == format)
                return TRUE;
        return FALSE;
    }
    for (const auto& [f, block] : s.entries)
        if (f == format)
            return TRUE;
    return FALSE;
}

int CountClipboardFormats() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.entries.size());
}

UINT EnumClipboardFormats(UINT format) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    // 0 is both the end of the list and the failure answer; clearing the error first lets the
    // caller tell them apart.
    SetLastError(ERROR_SUCCESS);
    if (format == 0)
        return s.entries.empty() ? 0 : s.entries.front().first;
    // With CF_TIFF and then CF_DIB stored, 0 gives 6, 6 gives 8 and 8 gives 0. The bound `i + 1`
    // leaves out the last entry, which has no successor, and copes with an empty list. An unknown
    // format also ends the enumeration.
    for (size_t i = 0; i + 1 < s.entries.size(); ++i)
        if (s.entries[i].first == format)
            return s.entries[i + 1].first;
    return 0;
}

HWND GetClipboardOwner() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.owner;
}

HWND GetOpenClipboardWindow() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.openThread ? s.openWindow : nullptr;
}

// Goes straight to the display without the store or its lock, so it can also read back what this
// process published.
bool platClipboardFetchTarget(const char* mimeType, std::vector<uint8_t>* bytes) {
    return mimeType && bytes && PlatClipboardX11::active() &&
           PlatClipboardX11::fetch(mimeType, bytes);
}

void platClipboardReset() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    freeAll(s);
    freeFetched(s);
    s.changed = false;
    // Were this left set, a display without a holder would make entries stored later look stale.
    s.published = false;
    s.openThread = 0;
    s.openWindow = nullptr;
    s.owner = nullptr;
}
