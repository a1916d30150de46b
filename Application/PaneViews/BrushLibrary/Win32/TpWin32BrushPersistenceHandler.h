#pragma once

#include "Components/Base/Utility/ktString.h"

/// The file dialogs of brush sets, owned by the brush pane's window: one
/// to choose a set to read and one to choose where to write a set
/// ("Custom Brush Set"). Kind 1 offers XML files, any other kind ZIP
/// archives, and the proposed extension follows the kind.
/// Threads: UI thread only.
class TpWin32BrushPersistenceHandler {
public:
    TpWin32BrushPersistenceHandler();
    ~TpWin32BrushPersistenceHandler();

    /// True with the chosen path; false (path untouched) when cancelled.
    bool chooseImportFile(ktString::IString& path, int kind);
    bool chooseExportFile(ktString::IString& path, int kind);
};
