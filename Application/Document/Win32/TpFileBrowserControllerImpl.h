#pragma once

#include "Components/Base/Utility/ktString.h"

class TpSaveOptionController;

/// One way of choosing a file for an open, save or save-a-copy request: the
/// system's file dialogs or the gallery of a cloud service. The browse
/// operations answer 0 when a path was chosen, 1 when cancelled and 2 when
/// the user asked for the system browser instead.
///
/// Ownership: the request's `TpFileBrowserController`. Threads: UI thread.
class TpFileBrowserControllerImpl {
public:
    enum Result { Chosen = 0, Cancelled = 1, UseSystemBrowser = 2 };

    virtual ~TpFileBrowserControllerImpl();
    virtual void setInitialFolder(const ktString::IString& folder);
    virtual void setFileName(const ktString::IString& name) { fileName_ = name; }
    virtual int browseForOpen() = 0;
    /// `options` may be null; copy is true for a save-a-copy request.
    virtual int browseForSave(bool copy, TpSaveOptionController* options) = 0;
    virtual ktString::IString selectedPath() const { return path_; }
    /// Whether the open dialog's read-only box was ticked.
    virtual bool readOnlyChosen() const { return false; }

protected:
    TpFileBrowserControllerImpl() = default;

    ktString::IString path_;
    ktString::IString fileName_;
};

/// The system's browser: keeps the folder the dialogs start in.
class TpSystemFileBrowserControllerImpl : public TpFileBrowserControllerImpl {
public:
    void setInitialFolder(const ktString::IString& folder) override { initialFolder_ = folder; }

protected:
    ktString::IString initialFolder_;
};
