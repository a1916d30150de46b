#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/UI/ktUIToolkitImpl.h"

#include <memory>

namespace ktUI {

/// A Win32 cursor handle made for a toolkit cursor, freed with it when it
/// was made here (file cursors with DestroyCursor, image cursors with
/// DestroyIcon). Keeps GDI+ started while it exists.
/// Threads: the UI thread.
class WinLoadedCursor {
public:
    WinLoadedCursor();
    ~WinLoadedCursor();
    WinLoadedCursor(const WinLoadedCursor&) = delete;
    WinLoadedCursor& operator=(const WinLoadedCursor&) = delete;

    /// Loads the cursor's description; true when the description was one
    /// that could be tried (see WinCursor).
    bool load(Cursor& cursor);
    HCURSOR handle() const { return handle_; }
    bool isOwned() const { return owned_; }

private:
    enum class Kind { Shared, File, Icon };
    void release();
    bool loadPicture(Cursor& cursor, void* bitmap);

    HCURSOR handle_ = nullptr;
    bool owned_ = false;
    Kind kind_ = Kind::Shared;
};

/// The native side of a toolkit cursor: the system shapes (arrow, cross,
/// I-beam, hand, left-right and up-down resize), cursor files (".cur"
/// by the lower-cased extension; another extension is read as a picture,
/// from the program's image resources first) and pictures with a hot spot.
/// `apply` shows it and remembers the cursor it replaced; `restore` puts
/// that one back.
/// Threads: the UI thread.
class WinCursor : public ToolkitCursorImpl {
public:
    explicit WinCursor(Cursor* cursor);
    ~WinCursor() override;

    bool load() override;
    void apply() override;
    void restore() override;

    HCURSOR currentHandle() const { return current_; }
    HCURSOR previousHandle() const { return previous_; }
    const WinLoadedCursor* loaded() const { return loaded_.get(); }

private:
    std::unique_ptr<WinLoadedCursor> loaded_;
    HCURSOR current_ = nullptr;
    HCURSOR previous_ = nullptr;
};

} // namespace ktUI
