/*
 * Keeps the process-wide factory pointer and a cache of cursors by name, with create operations
 * that answer null until a derived factory overrides them. Both cursor requests look in the cache
 * first and build a new Cursor only on a miss. The constructor can register the object as the
 * global factory and its destructor withdraws it, so it must outlive the code that uses
 * instance().
 */
#include "Components/UI/ktUIFactory.h"

#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIError.h"

namespace ktUI {

namespace {

Factory* gGlobalFactory = nullptr;

} // namespace

Factory::Factory(bool makeGlobal) {
    if (makeGlobal) {
        if (gGlobalFactory)
            throw ImplError();
        // Reached only when no factory is registered; after a throw this object's destructor does
        // not run.
        gGlobalFactory = this;
    }
}

Factory::~Factory() {
    // Only the global factory's end leaves the process without one; a
    // private factory dying does not take the global one with it.
    if (gGlobalFactory == this)
        gGlobalFactory = nullptr;
    // Runs after the pointer is cleared, so a cursor destroyed by the global factory already finds
    // instance() null.
    cursors_.clear();
}

Factory* Factory::instance() {
    return gGlobalFactory;
}

void Factory::clearCursorCache() {
    cursors_.clear();
}

void Factory::setMainWindow(FakeMainWindow*) {}

Window* Factory::mainWindow() {
    return nullptr;
}

Window* Factory::screen() {
    return nullptr;
}

ToolkitPanelWindowImpl* Factory::createPanelWindowImpl(PanelWindow*) {
    return nullptr;
}

ToolkitTimerImpl* Factory::createTimerImpl(Timer*) {
    return nullptr;
}

ToolkitCursorImpl* Factory::createCursorImpl(Cursor*) {
    return nullptr;
}

ToolkitEditBoxImpl* Factory::createEditBoxImpl(EditBox*) {
    return nullptr;
}

ToolkitWebBrowserImpl* Factory::createWebBrowserImpl(WebBrowser*) {
    return nullptr;
}

Cursor* Factory::cursor(int id) {
    const ktString::IString name = Cursor::standardName(id);
    if (name.isEmpty())
        return nullptr;
    if (Cursor* cached = findCursor(name))
        return cached;
    return cache(new Cursor(id));
}

Cursor* Factory::cursor(const ktString::IString& name, const ktString::IString& fileName,
                        const ktLinear::Point2d& hotspot) {
    if (Cursor* cached = findCursor(name))
        return cached;
    return cache(new Cursor(name, fileName, hotspot));
}

Cursor* Factory::findCursor(const ktString::IString& name) {
    kt::RefPtr<Cursor>* held = cursors_.find(name);
    return held ? held->get() : nullptr;
}

Cursor* Factory::cache(Cursor* cursor) {
    kt::RefPtr<Cursor> held(cursor);
    // The key is the cursor's own name(), so a later lookup hits only if it uses that same name.
    // Once held goes, the map's reference keeps the returned pointer valid.
    cursors_.insert(cursor->name(), held);
    return cursor;
}

} // namespace ktUI
