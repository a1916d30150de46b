#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/UI/ktUIEntity.h"

namespace ktUI {

class Cursor;
class EditBox;
class FakeMainWindow;
class PanelWindow;
class Timer;
class ToolkitCursorImpl;
class ToolkitEditBoxImpl;
class ToolkitPanelWindowImpl;
class ToolkitTimerImpl;
class ToolkitWebBrowserImpl;
class WebBrowser;
class Window;

/// The one process-wide maker of native objects, and the cache of cursors
/// by name. This base makes nothing: each create operation answers null,
/// which leaves the portable object without a native side (inert but
/// valid). A binding derives its factory from this class and makes it the
/// global one before any window is built; tests install a recording one.
///
/// Created implementations keep a plain pointer to the portable object they
/// serve; panels' implementations belong to the native side, timers and
/// cursors own theirs (ktUIToolkitImpl.h).
///
/// The cache holds one reference to each cursor in it; a caller that keeps
/// a cursor beyond the next clearCursorCache takes a reference of its own.
/// Threads: UI thread only; nothing is locked.
class Factory : public Entity {
public:
    /// With makeGlobal the factory becomes the process-wide one; throws
    /// ImplError when one exists already (that one stays global).
    explicit Factory(bool makeGlobal);
    /// Empties the cursor cache; the global factory's end leaves the
    /// process without one.
    ~Factory() override;

    /// The process-wide factory, or null.
    static Factory* instance();

    /// Empties the cursor cache; each cursor loses the cache's reference.
    virtual void clearCursorCache();
    /// The application's main window, as the binding knows it. Nothing here.
    virtual void setMainWindow(FakeMainWindow* window);
    virtual Window* mainWindow();
    /// The object that stands for the screen as a dock target; null here and
    /// in every binding of this program.
    virtual Window* screen();
    virtual ToolkitPanelWindowImpl* createPanelWindowImpl(PanelWindow* panel);
    virtual ToolkitTimerImpl* createTimerImpl(Timer* timer);
    virtual ToolkitCursorImpl* createCursorImpl(Cursor* cursor);
    virtual ToolkitEditBoxImpl* createEditBoxImpl(EditBox* editBox);
    virtual ToolkitWebBrowserImpl* createWebBrowserImpl(WebBrowser* browser);

    /// The standard cursor of the number (0-5), made on first request and
    /// cached under its identifier; null, creating nothing, for a number
    /// without a standard cursor.
    Cursor* cursor(int id);
    /// A cursor read from a file, cached under the name. A name already in
    /// the cache answers the cached cursor, whatever file and hotspot are
    /// given now.
    Cursor* cursor(const ktString::IString& name, const ktString::IString& fileName,
                   const ktLinear::Point2d& hotspot);
    /// The cached cursor of the name, or null.
    Cursor* findCursor(const ktString::IString& name);

private:
    Cursor* cache(Cursor* cursor);

    ktIStringHashMap<kt::RefPtr<Cursor>> cursors_;
};

} // namespace ktUI
