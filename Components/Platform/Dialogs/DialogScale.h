#pragma once

/// The scale of dialogs built from templates: 1 on an ordinary display, 2
/// on a double-resolution one. Dialog units, the dialog base units and the
/// template's font grow by it, so a dialog looks like the ordinary one at
/// that many times the size. The program sets it from the display's
/// resolution before its first dialog; values below 1 mean 1.
/// Threads: UI thread.
void platSetDialogScale(int scale);
int platDialogScale();
