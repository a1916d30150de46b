#pragma once

#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <string>
#include <vector>

/// Top-level windows of the program's other instances (same user): this
/// process publishes its own and stands in for theirs with proxy handles
/// that answer the calls a second start makes.
namespace PlatRemote {

/// A top-level window as another instance lists it.
struct RemoteWindow {
    uintptr_t handle = 0;
    bool iconic = false;
    RECT rect{};
    uintptr_t popup = 0;
    std::string cls;
    std::string title;
};
/// Reads another instance's answer to LIST: lines of nine tab-separated
/// fields up to "END"; malformed lines are skipped.
std::vector<RemoteWindow> parseWindowList(const std::string& reply);

/// Starts answering other instances (once per process).
void publish();
bool isProxy(HWND window);
/// The first top-level window of another instance with that class (ASCII
/// case ignored) and, when given, that title; null when none.
HWND find(const std::u16string& className, const std::u16string* title);
bool isWindow(HWND proxy);
bool isIconic(HWND proxy);
bool windowRect(HWND proxy, RECT* rect);
HWND lastActivePopup(HWND proxy);
bool show(HWND proxy, int command);
bool raise(HWND proxy);

} // namespace PlatRemote
