#pragma once

#include "Components/Platform/Window/Windows.h"

#include <string>

/// Top-level windows of the program's other instances (same user): this
/// process publishes its own and stands in for theirs with proxy handles
/// that answer the calls a second start makes.
namespace PlatRemote {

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
