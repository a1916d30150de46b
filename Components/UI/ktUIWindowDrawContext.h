#pragma once

#include "Components/UI/ktUILayoutItemVisitContext.h"

namespace ktUI {

/// A draw walk, which asks the context to draw each visible item. Windows
/// of this program paint through the update walk instead; a draw context
/// with `suppress` set draws nothing.
class WindowDrawContext : public ILayoutItemVisitContext {
public:
    explicit WindowDrawContext(Window* visitWindow);
    ~WindowDrawContext() override;

    /// Draws one item; nothing by default.
    virtual void drawItem(WindowLayoutItem* item);

    bool suppress = false;
};

} // namespace ktUI
