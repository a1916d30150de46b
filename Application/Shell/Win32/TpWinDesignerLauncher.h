#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"

#include <cstdint>

/// The sibling vector product, Quillmere Designer: finding its program,
/// keeping the private exchange folder for the copies handed to it, and
/// starting it with a copy of the current image.
///
/// The program is "QuillmereDesigner" in a folder "bin": beside the
/// program's own folder (its parent's "bin"), else under the "Installation
/// Location" of the highest installed version 4 to 99 in the registry
/// store (the key "QuillmereDesigner-1:409" under the version's key below
/// "SOFTWARE\\Verniq\\QuillmereDesigner" of the machine hive). It is
/// started with the file, "-host" and "QuillmereAtlas".
///
/// The exchange folder is "KLV790407AITIFF" in the user's private temporary
/// folder, so nobody else can have taken its name; its path is kept for the
/// process once it could be made. Copies are named after a new identifier,
/// ".aicd_dcia.", the document's base name ("_" without one) and ".tiff",
/// and stay until the folder is cleared (at the end of the run).
///
/// Every failure is silent. Threads: UI thread.

/// True with the program's path when it is installed; the path may be set
/// (to where it was looked for) even when the answer is false.
bool locateDesigner(ktString::IString& path);
bool isDesignerAvailable();
/// The located program, or "" when it is not installed.
ktString::IString designerPath();
/// Starts the program with the file (left out when empty); 0 when it was
/// started, -1 when it was not found or did not start. Waits five seconds
/// afterwards whatever happened, so the program can take the file before
/// anything else is done.
int launchDesigner(const ktString::IString& file);
/// Starts the command (element 0 the program file). Detached: 0 when it
/// started, -1 when not. Otherwise its exit code once it ended, -1 when it
/// could not be started or waited for.
int runProcess(const ktIStringArray& command, bool detached);

/// The exchange folder, made when missing; "" (and nothing kept) when its
/// name is taken by a file or it cannot be made.
ktString::IString exchangeFolder();
/// A new exchange file name for a copy of the document at the path, in the
/// exchange folder (the bare name when there is none).
ktString::IString exchangeFilePath(const ktString::IString& documentPath);
/// Removes the exchange folder with everything in it (the next use makes it
/// again); false when the folder is unknown or anything could not be
/// removed.
bool clearExchangeFolder();
/// Removes the folder's files and sub-folders, depth first, then the folder
/// itself; a failure does not stop the walk, and the answer is true only
/// when everything went. A symbolic link is removed as the link, never
/// followed.
bool removeFolderTree(const ktString::IString& folder);

/// Test hooks: what the five-second pause after a start does (null: the
/// real pause), and forgetting the kept program and exchange folders.
void setDesignerLaunchWait(void (*wait)(uint32_t milliseconds));
void resetDesignerLauncherPaths();
