#pragma once

namespace ktUI {

class Window;

/// Receives windows from Window::accept, except the one it names to skip.
class EntityVisitor {
public:
    virtual ~EntityVisitor() = default;

    virtual void visitWindow(Window* window) = 0;

    /// The window not to pass (may be null).
    Window* window = nullptr;
};

} // namespace ktUI
