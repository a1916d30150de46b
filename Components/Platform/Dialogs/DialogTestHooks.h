#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstdint>
#include <functional>

/// Test hooks of the dialogs module, in both display backends.
///
/// Threads: the thread that runs the dialogs.

/// Called once for each modal dialog (and property sheet, and message box
/// shown as a dialog) when its loop first finds no message waiting and the
/// display shows the dialog (under a window manager, once the manager has
/// mapped it; 5 s at most), with the dialog window and its template
/// identifier (0 for a sheet or a box).
/// The hook may fill fields, send messages and end the dialog; what it
/// leaves open is answered automatically (headless) or by the user (X11).
/// An empty function removes the hook.
using PlatDialogIdleHook = std::function<void(HWND dialog, uint32_t templateId)>;
void platSetDialogIdleHook(PlatDialogIdleHook hook);

/// The modal dialogs running on the calling thread, innermost last.
int platModalDialogDepth();
/// Whether EndDialog was called for the dialog (its loop may not have seen
/// it yet); false for a window that is no dialog.
bool platDialogEnded(HWND dialog);

/// The balloon tip an edit control shows now (EM_SHOWBALLOONTIP, or a
/// character refused by ES_NUMBER), or null. Its window text is the tip's
/// text.
HWND platEditBalloonWindow(HWND edit);
