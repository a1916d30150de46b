#include "Application/Shell/Win32/TpDDEServer.h"

#include "Components/Base/OS/ktOSFileInfo.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kMaxSide = 30000;
constexpr int64_t kMaxPixels = 40960000;

std::mutex& callsMutex() {
    static std::mutex mutex;
    return mutex;
}

TpDDEServer::WindowCalls& windowCalls() {
    static TpDDEServer::WindowCalls calls;
    return calls;
}

TpDDEServer::WindowCalls currentCalls() {
    std::lock_guard<std::mutex> lock(callsMutex());
    return windowCalls();
}

// A new moveable block holding a copy of the bytes; null when no memory.
HGLOBAL blockOf(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(memory, bytes, size);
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

} // namespace

void TpDDEServer::setWindowCalls(const WindowCalls& calls) {
    std::lock_guard<std::mutex> lock(callsMutex());
    windowCalls() = calls;
}

TpDDEServer::TpDDEServer(HWND mainWindow) : mainWindow_(mainWindow) {}

TpDDEServer::~TpDDEServer() {
    stop();
    if (hasHeld_)
        GlobalFree(held_.block);
}

void TpDDEServer::setMainWindow(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    mainWindow_ = window;
    postHeldLocked();
}

void TpDDEServer::setPostingSuspended(bool suspended) {
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = suspended;
    postHeldLocked();
}

DWORD TpDDEServer::initFlags() {
    return ktBaseDDEServer::initFlags() | CBF_SKIP_DISCONNECTS;
}

bool TpDDEServer::isBusy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busyLocked();
}

bool TpDDEServer::busyLocked() {
    const WindowCalls calls = currentCalls();
    return mainWindow_ && calls.isEnabled && !calls.isEnabled(mainWindow_);
}

bool TpDDEServer::registerNames() {
    // Both names are needed: a second start looks for either.
    return registerName(u"Verniq Quillmere") && registerName(u"Verniq Quillmere Atlas");
}

bool TpDDEServer::onConnect(HSZ topic, HSZ, CONVCONTEXT*, bool) {
    return compareStringHandle(topic, u"System") == 0 ||
           compareStringHandle(topic, u"Snapshot") == 0;
}

DWORD TpDDEServer::onExecute(HCONV, HSZ topic, HDDEDATA command) {
    if (compareStringHandle(topic, u"System") != 0)
        return DDE_FNOTPROCESSED;
    std::lock_guard<std::mutex> lock(mutex_);
    if (busyLocked() || hasHeld_)
        return DDE_FBUSY;

    const std::u16string text = commandText(command);
    if (text.size() < 6 || platAsciiLower(text.substr(0, 6)) != u"[open(")
        return DDE_FNOTPROCESSED;
    const size_t open = text.find(u'"');
    const size_t close = open == std::u16string::npos ? open : text.find(u'"', open + 1);
    if (close == std::u16string::npos)
        return DDE_FNOTPROCESSED;
    // A path is taken whole or not at all: a shortened one could name
    // another file.
    const std::u16string path = text.substr(open + 1, close - open - 1);
    if (path.empty() || path.size() > size_t(kMaxOpenPathUnits) || !isRegularFile(path))
        return DDE_FNOTPROCESSED;

    Request request;
    request.message = kOpenMessage;
    request.block = blockOf(path.c_str(), (path.size() + 1) * sizeof(char16_t));
    return request.block ? deliverLocked(request) : DDE_FNOTPROCESSED;
}

DWORD TpDDEServer::onPoke(UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data) {
    if (compareStringHandle(topic, u"Snapshot") != 0)
        return DDE_FNOTPROCESSED;
    std::lock_guard<std::mutex> lock(mutex_);
    if (busyLocked() || hasHeld_)
        return DDE_FBUSY;
    if (format != CF_DIB || compareStringHandle(item, u"image") != 0)
        return DDE_FNOTPROCESSED;

    // The picture travels in the poke itself; its header must agree with
    // the bytes before anything is kept.
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    PackedDibLayout layout;
    const bool valid = bytes && size <= kDdeMaxDataBytes &&
                       platCheckPackedDib(bytes, size, &layout) == DibCheck::Ok &&
                       layout.width <= kMaxSide && layout.height <= kMaxSide &&
                       int64_t(layout.width) * layout.height <= kMaxPixels;
    Request request;
    request.message = kSnapshotMessage;
    request.wParam = CF_DIB;
    request.block = valid ? blockOf(bytes, size) : nullptr;
    if (bytes)
        DdeUnaccessData(data);
    return request.block ? deliverLocked(request) : DDE_FNOTPROCESSED;
}

DWORD TpDDEServer::deliverLocked(const Request& request) {
    const WindowCalls calls = currentCalls();
    if (!mainWindow_ || suspended_ || !calls.post) {
        held_ = request;
        hasHeld_ = true;
        return DDE_FACK;
    }
    if (calls.post(mainWindow_, request.message, request.wParam,
                   reinterpret_cast<LPARAM>(request.block)))
        return DDE_FACK;
    GlobalFree(request.block);
    return DDE_FNOTPROCESSED;
}

void TpDDEServer::postHeldLocked() {
    if (!hasHeld_ || !mainWindow_ || suspended_)
        return;
    const WindowCalls calls = currentCalls();
    if (!calls.post)
        return;
    if (!calls.post(mainWindow_, held_.message, held_.wParam,
                    reinterpret_cast<LPARAM>(held_.block)))
        GlobalFree(held_.block);
    hasHeld_ = false;
    held_ = Request();
}
