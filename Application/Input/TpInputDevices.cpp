/*
 * Hands the window layer four creation functions, each building one kind of input object for the
 * window it is given, so that layer needs only the TpInputDevice interface.
 */
#include "Application/Input/TpInputDevices.h"

#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/Win32/TpInkInput.h"
#include "Application/Input/Win32/TpPointerInput.h"
#include "Application/Input/Win32/TpWintabInput.h"
#include "Application/Shell/Win32/TpWin32InputFactory.h"

void installInputDevices() {
    // Starting from the current table keeps any entry not assigned here; the changes count once
    // set() is called.
    TpWin32InputFactory factory = TpWin32InputFactory::current();
    factory.ink = [](TpWin32Window& window) -> std::unique_ptr<TpInputDevice> {
        return std::make_unique<TpInkInput>(window);
    };
    factory.mouse = [](TpWin32Window& window) -> std::unique_ptr<TpInputDevice> {
        return std::make_unique<TpMouseMgr>(window);
    };
    factory.wintab = [](TpWin32Window& window) -> std::unique_ptr<TpInputDevice> {
        return std::make_unique<TpWintabInput>(window);
    };
    factory.pointer = [](TpWin32Window& window) -> std::unique_ptr<TpInputDevice> {
        return std::make_unique<TpPointerInput>(window);
    };
    TpWin32InputFactory::set(factory);
}
