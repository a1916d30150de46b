#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Base/Base.h"

/// The common open and save dialogs with a "|"-separated filter text
/// ("Images|*.tif;*.png|All|*.*||").
///
/// Owner: the window or controller that asks for a file. Threads: the UI
/// thread only.
class ktWinFileDialog {
public:
    explicit ktWinFileDialog(HWND owner);

    void setInitialFolder(const ktString::IString& folder) { initialFolder_ = folder; }
    void setFileName(const ktString::IString& name) { fileName_ = name; }
    void setFilter(const ktString::IString& filter) { filter_ = filter; }
    /// 1-based; 0 chooses the filter from the file name's extension.
    void setFilterIndex(int index) { filterIndex_ = index; }
    /// Stored without a leading ".".
    void setDefaultExtension(const ktString::IString& extension);
    void setShowReadOnly(bool show) { showReadOnly_ = show; }
    void setTitle(const ktString::IString& title) { title_ = title; }

    /// The chosen path after a successful show.
    const ktString::IString& fileName() const { return fileName_; }
    const ktString::IString& defaultExtension() const { return defaultExtension_; }
    /// Whether the read-only box was ticked in the last open dialog.
    bool readOnlyChosen() const { return readOnlyChosen_; }

    /// Runs the open (true) or save dialog. On OK `fileName` holds the
    /// chosen path and the answer is true; on Cancel or error nothing
    /// changes. The filter index the user finally chose is not read back.
    bool show(bool open);

    /// The 1-based number of the first filter with a pattern "*.ext" whose
    /// extension, compared without regard to case over its own length,
    /// equals the start of `extension` (a leading "." ignored); 0 when none.
    static int filterIndexFor(const ktString::IString& filter, const ktString::IString& extension);

private:
    HWND owner_ = nullptr;
    ktString::IString initialFolder_;
    ktString::IString fileName_;
    ktString::IString filter_;
    int filterIndex_ = 0;
    ktString::IString defaultExtension_;
    bool showReadOnly_ = false;
    bool readOnlyChosen_ = false;
    ktString::IString title_;
};
