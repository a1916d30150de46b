/*
 * Turns DDE requests into messages for the frame window. An execute on "System" yields a path and
 * a poke on "Snapshot" yields a picture; each is checked, copied into a global memory block and
 * handed to deliverLocked, which posts or holds it. mutex_ guards the window, the block count and
 * the single held request, and methods ending in Locked expect the caller to have it already. The
 * window functions are kept separately under their own mutex, which is taken inside mutex_ and
 * never the other way round.
 */
#include "Application/Shell/Win32/TpDDEServer.h"

#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Windows.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kMaxSide = 30000;
constexpr int64_t kMaxPixels = 40960000;

// A function-local static is built on first use, so the calls can be installed whatever the order
// of static initialisation.
std::mutex& callsMutex() {
    static std::mutex mutex;
    return mutex;
}

TpDDEServer::WindowCalls& windowCalls() {
    static TpDDEServer::WindowCalls calls;
    return calls;
}

// Returns a copy, so the calls mutex is free again before any of the window functions runs.
TpDDEServer::WindowCalls currentCalls() {
    std::lock_guard<std::mutex> lock(callsMutex());
    return windowCalls();
}

// A new moveable block of `size` bytes (at least `count`), the first
// `count` copied from `bytes` and the rest zero; null when no memory.
HGLOBAL blockOf(const void* bytes, size_t count, size_t size) {
    // GHND makes the block moveable and zero-filled, which supplies the zeroes after the copied
    // bytes. count must not exceed size, or the copy would run past the block.
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block)
        return nullptr;
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(memory, bytes, count);
    GlobalUnlock(block);
    return block;
}

// The executed text: UTF-16 up to its terminator or the end of the data.
std::u16string commandText(HDDEDATA data) {
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    std::u16string text;
    if (!bytes)
        return text;
    // The i + 1 test ignores an odd last byte: 7 bytes give at most three units. memcpy reads each
    // unit without relying on the data being aligned.
    for (DWORD i = 0; i + 1 < size; i += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes + i, 2);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    DdeUnaccessData(data);
    return text;
}

bool isRegularFile(const std::u16string& path) {
    ktOS::FileInfo info;
    const ktString::IString text(path.c_str(), static_cast<uint32_t>(path.size()));
    return !ktOS::getFileInfo(text, info).isError() && info.exists && info.isFile;
}

bool isRequestMessage(UINT message) {
    return message == TpDDEServer::kOpenMessage || message == TpDDEServer::kSnapshotMessage;
}

} // namespace

TpDDEServer::WindowCalls TpDDEServer::WindowCalls::windowCore() {
    WindowCalls calls;
    calls.isWindow = &IsWindow;
    calls.isEnabled = &IsWindowEnabled;
    calls.post = &PostMessageW;
    return calls;
}

void TpDDEServer::setWindowCalls(const WindowCalls& calls) {
    std::lock_guard<std::mutex> lock(callsMutex());
    windowCalls() = calls;
}

TpDDEServer::TpDDEServer(HWND frameWindow) : frameWindow_(frameWindow) {}

TpDDEServer::~TpDDEServer() {
    // No request arrives once the server has stopped.
    stop();
    if (heldMessage_ != 0)
        GlobalFree(reinterpret_cast<HGLOBAL>(heldLParam_));
}

// The temporary block sends this through the same count as block. With one outer block the count
// goes 1, 2, 1 and nothing is posted; with none it goes 0, 1, 0 and the held request goes to the
// new window. A null window leaves the request held.
void TpDDEServer::setFrameWindow(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++blockCount_;
    frameWindow_ = window;
    if (--blockCount_ == 0)
        postPendingMessageLocked();
}

bool TpDDEServer::block(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on) {
        // Blocks nest, so each block(true) needs its own block(false). A surplus block(false) at
        // zero changes nothing and posts nothing.
        ++blockCount_;
    } else if (blockCount_ > 0 && --blockCount_ == 0) {
        postPendingMessageLocked();
    }
    return blockCount_ > 0;
}

bool TpDDEServer::postOrHold(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    return postOrHoldLocked(message, wParam, lParam);
}

void TpDDEServer::postPendingMessage() {
    std::lock_guard<std::mutex> lock(mutex_);
    postPendingMessageLocked();
}

HWND TpDDEServer::frameWindow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frameWindow_;
}

int TpDDEServer::blockCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockCount_;
}

bool TpDDEServer::hasHeldRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldMessage_ != 0;
}

bool TpDDEServer::postOrHoldLocked(UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowCalls calls = currentCalls();
    // A failed post is reported and not held for later, so the memory block stays with the caller,
    // and deliverLocked then frees it.
    if (blockCount_ <= 0 && frameWindow_ && calls.post)
        return calls.post(frameWindow_, message, wParam, lParam) != FALSE;
    // Only the two request messages may be held, because a held lParam is later passed to
    // GlobalFree as a memory block. heldMessage_ being nonzero marks the slot as taken.
    if (heldMessage_ != 0 || !isRequestMessage(message))
        return false;
    heldMessage_ = message;
    heldWParam_ = wParam;
    heldLParam_ = lParam;
    return true;
}

void TpDDEServer::postPendingMessageLocked() {
    const WindowCalls calls = currentCalls();
    if (heldMessage_ == 0 || !frameWindow_ || !calls.post)
        return;
    // A request the window did not take is freed: nobody else owns it.
    if (!calls.post(frameWindow_, heldMessage_, heldWParam_, heldLParam_))
        GlobalFree(reinterpret_cast<HGLOBAL>(heldLParam_));
    // Cleared after a failed post as well. Otherwise the destructor or the next unblocking would
    // use a block that is already freed or belongs to the window.
    heldMessage_ = 0;
    heldWParam_ = 0;
    heldLParam_ = 0;
}

DWORD TpDDEServer::initFlags() {
    // With this flag DDEML sends the server no disconnect notifications.
    return ktBaseDDEServer::initFlags() | CBF_SKIP_DISCONNECTS;
}

bool TpDDEServer::isBusy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return isBusyLocked();
}

bool TpDDEServer::isBusyLocked() {
    const WindowCalls calls = currentCalls();
    // A missing or destroyed window does not count as busy, so a request can still reach the
    // holding step.
    if (!frameWindow_ || (calls.isWindow && !calls.isWindow(frameWindow_)))
        return false;
    return calls.isEnabled && !calls.isEnabled(frameWindow_);
}

bool TpDDEServer::busyForLocked(UINT) {
    // While blocked a request can still be held when nothing is.
    if (blockCount_ > 0)
        return heldMessage_ != 0;
    // Without a frame window this answers false even when a request is held; postOrHoldLocked then
    // refuses the second one, and the client gets "not processed" instead of busy.
    return isBusyLocked();
}

bool TpDDEServer::registerNames() {
    // Both names are needed: a second start looks for either.
    return registerName(u"Verniq Quillmere") && registerName(u"Verniq Quillmere Atlas");
}

bool TpDDEServer::onConnect(HSZ topic, HSZ, CONVCONTEXT*, bool) {
    return compareStringHandle(topic, u"System") == 0 ||
           compareStringHandle(topic, u"Snapshot") == 0;
}

// Takes over the block in every case: it passes to the window or the held slot, or is freed here.
// A null block, from a refused picture or lack of memory, answers 0.
DWORD TpDDEServer::deliverLocked(UINT message, WPARAM wParam, HGLOBAL block) {
    if (!block)
        return DDE_FNOTPROCESSED;
    if (postOrHoldLocked(message, wParam, reinterpret_cast<LPARAM>(block)))
        return DDE_FACK;
    GlobalFree(block);
    return DDE_FNOTPROCESSED;
}

DWORD TpDDEServer::onExecute(HCONV, HSZ topic, HDDEDATA command) {
    if (compareStringHandle(topic, u"System") != 0)
        return DDE_FNOTPROCESSED;
    // Held until the request is delivered, so the block count and the held slot cannot change
    // between the busy test and the post.
    std::lock_guard<std::mutex> lock(mutex_);
    if (busyForLocked(kOpenMessage))
        return DDE_FBUSY;

    const std::u16string text = commandText(command);
    // The length test comes first, and the comparison ignores ASCII letter case, so "[OPEN(" is
    // taken too.
    if (text.size() < 6 || platAsciiLower(text.substr(0, 6)) != u"[open(")
        return DDE_FNOTPROCESSED;
    // Without a quoted path there is nothing to open.
    const size_t open = text.find(u'"');
    // For [open("C:\a.txt")] the quotes are at 6 and 15, so the path is the 15 - 6 - 1 = 8 units
    // from position 7. Without a first quote, close becomes npos as well.
    const size_t close = open == std::u16string::npos ? open : text.find(u'"', open + 1);
    if (close == std::u16string::npos)
        return DDE_FNOTPROCESSED;
    // A path is taken whole or not at all: a shortened one could name
    // another file.
    const std::u16string path = text.substr(open + 1, close - open - 1);
    if (path.empty() || path.size() > size_t(kMaxOpenPathUnits) || !isRegularFile(path))
        return DDE_FNOTPROCESSED;
    // The block always has 261 units, and the path is copied without its terminator. The longest
    // path, 260 units, still leaves one zero unit at the end.
    return deliverLocked(kOpenMessage, 0,
                         blockOf(path.c_str(), path.size() * sizeof(char16_t),
                                 size_t(kOpenBufferUnits) * sizeof(char16_t)));
}

DWORD TpDDEServer::onPoke(UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data) {
    if (compareStringHandle(topic, u"Snapshot") != 0)
        return DDE_FNOTPROCESSED;
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested before the format and item, so a busy server answers busy even to a poke it would
    // otherwise refuse.
    if (busyForLocked(kSnapshotMessage))
        return DDE_FBUSY;
    if (format != CF_DIB || compareStringHandle(item, u"image") != 0)
        return DDE_FNOTPROCESSED;

    // The picture travels in the poke itself (no handle of another process
    // means anything here); its header must agree with the bytes before
    // anything is kept.
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    PackedDibLayout layout;
    // The && chain reads the layout only after the header check has passed. Both limits apply:
    // 30000 x 1365 is 40,950,000 pixels and passes, 30000 x 1366 is 40,980,000 and does not.
    const bool valid = bytes && size <= kDdeMaxDataBytes &&
                       platCheckPackedDib(bytes, size, &layout) == DibCheck::Ok &&
                       layout.width <= kMaxSide && layout.height <= kMaxSide &&
                       int64_t(layout.width) * layout.height <= kMaxPixels;
    // Copied before the access ends, because the pointer into the DDE data may not be used after
    // DdeUnaccessData.
    HGLOBAL copy = valid ? blockOf(bytes, size, size) : nullptr;
    if (bytes)
        DdeUnaccessData(data);
    return deliverLocked(kSnapshotMessage, CF_DIB, copy);
}
