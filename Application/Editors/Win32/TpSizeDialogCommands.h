#pragma once

/// The window controller's size commands: the dialog, then the action it
/// asks for, performed through the action manager so that undo and
/// recordings keep it.
/// Threads: UI thread.
namespace TpSizeDialogCommands {

/// Canvas Size: nothing when the dialog is cancelled or the size stays.
void runCanvasSize();
/// Image Size: nothing when the dialog is cancelled or the size and the
/// resolution stay.
void runImageSize();

} // namespace TpSizeDialogCommands
