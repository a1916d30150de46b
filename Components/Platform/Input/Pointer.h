#pragma once

#include "Components/Platform/Base/Base.h"

/// Pointer input: pen devices reach the windows as pointer messages
/// (WM_POINTERENTER, WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP,
/// WM_POINTERLEAVE, Messages.h), one pointer id per device, and the window
/// reads the pen's data of the message it retrieved with the calls below.
/// The program finds these calls at run time in the virtual "User32.dll"
/// (LoadLibraryW, GetProcAddress), as it would on a system that may lack
/// them.
///
/// Message parameters: the low word of wParam is the pointer id, the high
/// word the POINTER_MESSAGE_FLAG_ bits; lParam is the screen position,
/// x in the low word and y in the high word (signed).
///
/// Coalescing: an update that arrives while the pointer's previous update
/// still waits in the queue joins that message. When the window retrieves
/// it, the message's frames are the pointer's frame history, newest first
/// (`GetPointerFramePenInfoHistory`); `SkipPointerFrameMessages` marks them
/// consumed. Every other message carries one frame.
///
/// A pointer message that the window leaves to DefWindowProcW becomes mouse
/// input: an update becomes WM_MOUSEMOVE, a contact WM_LBUTTONDOWN and
/// WM_LBUTTONUP, so a window that reads only mouse messages still draws
/// with the pen.
///
/// Records are of this layer's own layout, with pointer-sized handles.
/// Threads: any; the records are those of the pointer's message most
/// recently retrieved by any thread.

using POINTER_INPUT_TYPE = DWORD;
inline constexpr POINTER_INPUT_TYPE PT_POINTER = 1;
inline constexpr POINTER_INPUT_TYPE PT_TOUCH = 2;
inline constexpr POINTER_INPUT_TYPE PT_PEN = 3;
inline constexpr POINTER_INPUT_TYPE PT_MOUSE = 4;
inline constexpr POINTER_INPUT_TYPE PT_TOUCHPAD = 5;

// The state bits of a pointer message (high word of wParam).
inline constexpr WORD POINTER_MESSAGE_FLAG_NEW = 0x0001;
inline constexpr WORD POINTER_MESSAGE_FLAG_INRANGE = 0x0002;
inline constexpr WORD POINTER_MESSAGE_FLAG_INCONTACT = 0x0004;
inline constexpr WORD POINTER_MESSAGE_FLAG_FIRSTBUTTON = 0x0010;
inline constexpr WORD POINTER_MESSAGE_FLAG_SECONDBUTTON = 0x0020;
inline constexpr WORD POINTER_MESSAGE_FLAG_THIRDBUTTON = 0x0040;
inline constexpr WORD POINTER_MESSAGE_FLAG_PRIMARY = 0x2000;
inline constexpr WORD POINTER_MESSAGE_FLAG_CONFIDENCE = 0x4000;
inline constexpr WORD POINTER_MESSAGE_FLAG_CANCELED = 0x8000;

inline UINT32 GET_POINTERID_WPARAM(WPARAM wParam) {
    return static_cast<UINT32>(wParam & 0xFFFF);
}
inline WORD GET_POINTER_MESSAGE_FLAGS_WPARAM(WPARAM wParam) {
    return static_cast<WORD>((wParam >> 16) & 0xFFFF);
}

// Answers to WM_POINTERACTIVATE, sent before a pen touches a window whose
// top-level window is not active: activate it or not.
inline constexpr LRESULT PA_ACTIVATE = 1;
inline constexpr LRESULT PA_NOACTIVATE = 3;

// The state bits of a pointer record: those of the message, and what the
// frame reports.
using POINTER_FLAGS = UINT32;
inline constexpr POINTER_FLAGS POINTER_FLAG_NONE = 0x00000000;
inline constexpr POINTER_FLAGS POINTER_FLAG_NEW = 0x00000001;
inline constexpr POINTER_FLAGS POINTER_FLAG_INRANGE = 0x00000002;
inline constexpr POINTER_FLAGS POINTER_FLAG_INCONTACT = 0x00000004;
inline constexpr POINTER_FLAGS POINTER_FLAG_FIRSTBUTTON = 0x00000010;
inline constexpr POINTER_FLAGS POINTER_FLAG_SECONDBUTTON = 0x00000020;
inline constexpr POINTER_FLAGS POINTER_FLAG_THIRDBUTTON = 0x00000040;
inline constexpr POINTER_FLAGS POINTER_FLAG_PRIMARY = 0x00002000;
inline constexpr POINTER_FLAGS POINTER_FLAG_CONFIDENCE = 0x00004000;
inline constexpr POINTER_FLAGS POINTER_FLAG_CANCELED = 0x00008000;
inline constexpr POINTER_FLAGS POINTER_FLAG_DOWN = 0x00010000;
inline constexpr POINTER_FLAGS POINTER_FLAG_UPDATE = 0x00020000;
inline constexpr POINTER_FLAGS POINTER_FLAG_UP = 0x00040000;

// Keys held when the frame was made (dwKeyStates).
inline constexpr DWORD POINTER_MOD_SHIFT = 0x0004;
inline constexpr DWORD POINTER_MOD_CTRL = 0x0008;

/// What every pointer reports for one frame. Locations are in screen
/// coordinates: the pixel location, and the same position in HIMETRIC
/// units (hundredths of a millimetre on the device) counted from the
/// virtual screen's origin, which keeps the sub-pixel part the pixel
/// location loses. The "Raw" locations are the device's own; this layer
/// applies no correction, so they equal the others.
struct POINTER_INFO {
    POINTER_INPUT_TYPE pointerType = 0;
    UINT32 pointerId = 0;
    UINT32 frameId = 0;
    POINTER_FLAGS pointerFlags = 0;
    HANDLE sourceDevice = nullptr;
    HWND hwndTarget = nullptr;
    POINT ptPixelLocation{};
    POINT ptHimetricLocation{};
    POINT ptPixelLocationRaw{};
    POINT ptHimetricLocationRaw{};
    DWORD dwTime = 0;
    UINT32 historyCount = 0;
    DWORD dwKeyStates = 0;
};

using PEN_FLAGS = UINT32;
inline constexpr PEN_FLAGS PEN_FLAG_NONE = 0x00000000;
inline constexpr PEN_FLAGS PEN_FLAG_BARREL = 0x00000001;
/// The pen's eraser end is in range.
inline constexpr PEN_FLAGS PEN_FLAG_INVERTED = 0x00000002;
/// The pen's eraser end touches.
inline constexpr PEN_FLAGS PEN_FLAG_ERASER = 0x00000004;

using PEN_MASK = UINT32;
inline constexpr PEN_MASK PEN_MASK_NONE = 0x00000000;
inline constexpr PEN_MASK PEN_MASK_PRESSURE = 0x00000001;
inline constexpr PEN_MASK PEN_MASK_ROTATION = 0x00000002;
inline constexpr PEN_MASK PEN_MASK_TILT_X = 0x00000004;
inline constexpr PEN_MASK PEN_MASK_TILT_Y = 0x00000008;

/// One frame of a pen: pressure 0..1024 (0 while the pen hovers), tilt in
/// degrees -90..90 toward positive x and y.
struct POINTER_PEN_INFO {
    POINTER_INFO pointerInfo;
    PEN_FLAGS penFlags = 0;
    PEN_MASK penMask = 0;
    UINT32 pressure = 0;
    UINT32 rotation = 0;
    int32_t tiltX = 0;
    int32_t tiltY = 0;
};

/// One frame of a touch contact.
struct POINTER_TOUCH_INFO {
    POINTER_INFO pointerInfo;
    UINT32 touchFlags = 0;
    UINT32 touchMask = 0;
    RECT rcContact{};
    RECT rcContactRaw{};
    UINT32 orientation = 0;
    UINT32 pressure = 0;
};

/// The kind of the pointer. FALSE with ERROR_INVALID_PARAMETER for an id
/// that names no pointer.
BOOL GetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* pointerType);
/// The pen frame of the pointer's most recently retrieved message. FALSE
/// with ERROR_INVALID_PARAMETER for an id that names no pen or before any
/// of its messages was retrieved (also when the frame was overwritten by
/// newer ones while its message waited).
BOOL GetPointerPenInfo(UINT32 pointerId, POINTER_PEN_INFO* penInfo);
/// The touch frame of the finger pointer's most recently retrieved
/// message. FALSE with ERROR_INVALID_PARAMETER for an id that names no
/// finger (or one whose frames are long gone).
BOOL GetPointerTouchInfo(UINT32 pointerId, POINTER_TOUCH_INFO* touchInfo);
/// The frames of the pointer's most recently retrieved message, newest
/// first, one pointer per frame. Without a buffer the counts are answered
/// (entries 0 once the frames were skipped); with one, at most
/// *entriesCount frames are copied and the counts say how many.
BOOL GetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entriesCount, UINT32* pointerCount,
                                   POINTER_PEN_INFO* penInfo);
/// Marks the frames of the pointer's most recently retrieved message as
/// consumed: its history is empty afterwards.
BOOL SkipPointerFrameMessages(UINT32 pointerId);
