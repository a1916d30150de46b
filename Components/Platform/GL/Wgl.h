#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

/// OpenGL contexts of the platform layer, shaped as the program's code asks
/// for them: pixel formats of windows, rendering contexts, making one
/// current, and presenting.
///
/// Under X11 a window whose pixel format is set gets a native child window
/// drawn by GLX (and is no longer drawn into its top-level's backing store);
/// headless, EGL on Mesa's surfaceless platform renders into a pbuffer of the
/// window's client size, made again when that size changes. Contexts are
/// compatibility contexts, so OpenGL 1.1 works.
///
/// Every present (SwapBuffers, platPresentRect) also reads the pixels it
/// shows back into the window's backing store, so snapshots and screen reads
/// include them.
///
/// Pixel formats are a 1-based list of the RGBA configurations that can
/// draw into windows. PFD_GENERIC_FORMAT marks them when the renderer is a
/// software rasteriser (llvmpipe, softpipe, swrast).
///
/// Threads: a context is current on one thread at a time; the current
/// context and its context are the calling thread's.

struct PIXELFORMATDESCRIPTOR {
    WORD nSize = 40;
    WORD nVersion = 1;
    DWORD dwFlags = 0;
    BYTE iPixelType = 0;
    BYTE cColorBits = 0;
    BYTE cRedBits = 0;
    BYTE cRedShift = 0;
    BYTE cGreenBits = 0;
    BYTE cGreenShift = 0;
    BYTE cBlueBits = 0;
    BYTE cBlueShift = 0;
    BYTE cAlphaBits = 0;
    BYTE cAlphaShift = 0;
    BYTE cAccumBits = 0;
    BYTE cAccumRedBits = 0;
    BYTE cAccumGreenBits = 0;
    BYTE cAccumBlueBits = 0;
    BYTE cAccumAlphaBits = 0;
    BYTE cDepthBits = 0;
    BYTE cStencilBits = 0;
    BYTE cAuxBuffers = 0;
    BYTE iLayerType = 0;
    BYTE bReserved = 0;
    DWORD dwLayerMask = 0;
    DWORD dwVisibleMask = 0;
    DWORD dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr DWORD PFD_STEREO = 0x00000002;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
inline constexpr DWORD PFD_GENERIC_ACCELERATED = 0x00001000;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

struct HGLRC__;
using HGLRC = HGLRC__*;

/// The best format for the request: it must have every flag asked for
/// (PFD_DRAW_TO_WINDOW, PFD_SUPPORT_OPENGL, PFD_DOUBLEBUFFER) and RGBA;
/// colour bits are a wish (the display's depth is given); at least the asked
/// depth bits when a format has them. 0 when nothing fits.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
/// Sets the window's format once: another format later fails.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
/// The window's format, 0 when none is set.
int GetPixelFormat(HDC dc);
/// Answers the number of formats and fills the descriptor of `format`
/// (1-based) when asked; 0 for a format beyond the list.
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);

HGLRC wglCreateContext(HDC dc);
/// Null context (and context) releases the current one. Fails for a window
/// that is gone.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
/// Releases a context that is current on this thread first.
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
/// Shows the whole back buffer.
BOOL SwapBuffers(HDC dc);
/// Shows a changed rectangle (client coordinates) of the back buffer: the
/// copy the canvas makes instead of a swap.
BOOL platPresentRect(HDC dc, const RECT* rect);

/// Runs `call` (with `data`): a SIGSEGV or SIGBUS inside it answers false
/// instead of ending the process, and from then on the layer refuses every
/// context call of the process (contexts are left undeleted, so no call runs
/// into a driver in an unknown state). True when the call returned.
bool platGlGuardedCall(void (*call)(void* data), void* data);
/// True once a guarded call has faulted.
bool platGlRefused();
/// The renderer string of the driver (read once from a throw-away context);
/// empty when OpenGL cannot be had.
const char* platGlRenderer();
