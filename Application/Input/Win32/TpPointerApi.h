#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Input/Pointer.h"

/// The optional entry points of the system's pointer input and window
/// manager, looked up at run time so that the program starts on systems
/// without them: the pointer calls in "User32.dll" (Windows 8 or later),
/// the window manager's attributes in "Dwmapi.dll" (Vista or later). Each
/// is null while missing, and its caller below then answers 0 (the window
/// manager's: E_FAIL). Tests put their own functions into the table.
///
/// The display scale: the factors from the program's logical pixels to the
/// display's physical ones (the system's DPI virtualisation), measured
/// once with the main window. Before they are measured, and for any value
/// not above 0, the accessors give 1.
///
/// Threads: the table is filled at start-up and emptied at shutdown on the
/// UI thread and read there.
struct TpPointerApi {
    using GetPointerTypeFn = BOOL (*)(UINT32, POINTER_INPUT_TYPE*);
    using GetPointerTouchInfoFn = BOOL (*)(UINT32, POINTER_TOUCH_INFO*);
    using GetPointerPenInfoFn = BOOL (*)(UINT32, POINTER_PEN_INFO*);
    using GetPointerFramePenInfoHistoryFn = BOOL (*)(UINT32, UINT32*, UINT32*, POINTER_PEN_INFO*);
    using SkipPointerFrameMessagesFn = BOOL (*)(UINT32);
    using DwmGetWindowAttributeFn = HRESULT (*)(HWND, DWORD, void*, DWORD);

    GetPointerTypeFn getPointerType = nullptr;
    GetPointerTouchInfoFn getPointerTouchInfo = nullptr;
    GetPointerPenInfoFn getPointerPenInfo = nullptr;
    GetPointerFramePenInfoHistoryFn getPointerFramePenInfoHistory = nullptr;
    SkipPointerFrameMessagesFn skipPointerFrameMessages = nullptr;
    DwmGetWindowAttributeFn dwmGetWindowAttribute = nullptr;
    HMODULE user32 = nullptr;
    HMODULE dwmapi = nullptr;
};

/// The process's table.
TpPointerApi& pointerApi();

/// Fills the table: the pointer calls on Windows 8 or later, the window
/// manager's on Vista or later. At start-up, before the main window.
void loadPointerApi();
/// Empties the table and frees both libraries. At shutdown.
void unloadPointerApi();

// The callers: 0 (FALSE) while the entry point is missing.
BOOL callGetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type);
BOOL callGetPointerPenInfo(UINT32 pointerId, POINTER_PEN_INFO* info);
BOOL callGetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                       POINTER_PEN_INFO* info);
BOOL callSkipPointerFrameMessages(UINT32 pointerId);
/// E_FAIL while the entry point is missing.
HRESULT callDwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size);

/// Measures the display scale with the window: its extended frame bounds
/// (physical pixels, from the window manager) against its window rectangle
/// (logical pixels). Before Vista: true and nothing measured. False, and
/// nothing changed, when either rectangle is empty or cannot be read.
bool measureDisplayScale(HWND window);
float displayScaleX();
float displayScaleY();
/// Puts the scales back to "not measured" (tests).
void resetDisplayScale();
