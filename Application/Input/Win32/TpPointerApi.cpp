/*
 * Looks up optional system functions at run time and measures how logical window pixels relate to
 * physical ones. loadPointerApi fills one shared table, the call wrappers read it at each call,
 * and unloadPointerApi resets it, so before loading and after unloading a wrapper just returns its
 * failure value. measureDisplayScale goes through the same table, so on Vista or later it needs
 * the table loaded first; it then sets the two factors the accessors return.
 */
#include "Application/Input/Win32/TpPointerApi.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/Input/Dwm.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Windows.h"

namespace {

float gDisplayScaleX = 0.0f;
float gDisplayScaleY = 0.0f;

// A null module or a missing export gives null, which the wrappers test for.
template <class F> F entryOf(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

} // namespace

TpPointerApi& pointerApi() {
    static TpPointerApi api;
    return api;
}

void loadPointerApi() {
    TpPointerApi& api = pointerApi();
    // The handle doubles as the mark that this part is loaded: a second call leaves the entries
    // alone, while a library that failed to load is tried again.
    if (isWindows8OrLater() && !api.user32) {
        api.user32 = LoadLibraryW(u"User32.dll");
        api.getPointerType = entryOf<TpPointerApi::GetPointerTypeFn>(api.user32, "GetPointerType");
        api.getPointerTouchInfo =
            entryOf<TpPointerApi::GetPointerTouchInfoFn>(api.user32, "GetPointerTouchInfo");
        api.getPointerPenInfo =
            entryOf<TpPointerApi::GetPointerPenInfoFn>(api.user32, "GetPointerPenInfo");
        api.getPointerFramePenInfoHistory = entryOf<TpPointerApi::GetPointerFramePenInfoHistoryFn>(
            api.user32, "GetPointerFramePenInfoHistory");
        api.skipPointerFrameMessages = entryOf<TpPointerApi::SkipPointerFrameMessagesFn>(
            api.user32, "SkipPointerFrameMessages");
    }
    if (isWindowsVistaOrLater() && !api.dwmapi) {
        api.dwmapi = LoadLibraryW(u"Dwmapi.dll");
        api.dwmGetWindowAttribute =
            entryOf<TpPointerApi::DwmGetWindowAttributeFn>(api.dwmapi, "DwmGetWindowAttribute");
    }
}

void unloadPointerApi() {
    TpPointerApi& api = pointerApi();
    if (api.user32)
        FreeLibrary(api.user32);
    if (api.dwmapi)
        FreeLibrary(api.dwmapi);
    // The stored functions point into the libraries just released, so the entries are cleared
    // along with the handles; loadPointerApi can then fill the table again.
    api = TpPointerApi();
}

BOOL callGetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type) {
    auto f = pointerApi().getPointerType;
    return f ? f(pointerId, type) : FALSE;
}

BOOL callGetPointerPenInfo(UINT32 pointerId, POINTER_PEN_INFO* info) {
    auto f = pointerApi().getPointerPenInfo;
    return f ? f(pointerId, info) : FALSE;
}

BOOL callGetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                       POINTER_PEN_INFO* info) {
    auto f = pointerApi().getPointerFramePenInfoHistory;
    return f ? f(pointerId, entries, pointers, info) : FALSE;
}

BOOL callSkipPointerFrameMessages(UINT32 pointerId) {
    auto f = pointerApi().skipPointerFrameMessages;
    return f ? f(pointerId) : FALSE;
}

HRESULT callDwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size) {
    auto f = pointerApi().dwmGetWindowAttribute;
    return f ? f(window, attribute, value, size) : E_FAIL;
}

bool measureDisplayScale(HWND window) {
    if (!isWindowsVistaOrLater())
        return true;
    RECT frame{};
    RECT rect{};
    // The frame bounds are read even when the call fails: a failed read
    // leaves them empty, which the test below refuses.
    (void)callDwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame);
    if (!GetWindowRect(window, &rect))
        return false;
    const LONG frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    // A zero window size would divide by zero, and a zero frame size would give a scale of 0.
    if (frameWidth == 0 || frameHeight == 0 || width == 0 || height == 0)
        return false;
    // A frame 1500 physical pixels wide around a window 1000 logical pixels wide gives 1.5. Both
    // factors are written only after the checks, so a failed measurement keeps the earlier pair.
    gDisplayScaleX = static_cast<float>(frameWidth) / static_cast<float>(width);
    gDisplayScaleY = static_cast<float>(frameHeight) / static_cast<float>(height);
    return true;
}

// The result is above 0, so a caller can divide by it: a physical x of 300 at scale 1.5 is logical
// 200.
float displayScaleX() {
    return gDisplayScaleX > 0.0f ? gDisplayScaleX : 1.0f;
}

float displayScaleY() {
    return gDisplayScaleY > 0.0f ? gDisplayScaleY : 1.0f;
}

void resetDisplayScale() {
    gDisplayScaleX = gDisplayScaleY = 0.0f;
}
