#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/Utility/ktColor.h"

/// Makes a colour the brush's colour and the paint colour, and shows it in
/// every view that follows the current colour (colour pad, lagoon, colour
/// and brush editors, brush palette and pane, marker-colour library). The
/// source is the object that asked for the change; the views are told it,
/// so that the asker does not take its own change back (null from a
/// recording). Registered as "ChangeColor"; parameter "color" (a list of
/// floats: red, green, blue, and alpha only when it is not 1; a missing
/// key reads as opaque black). True.
/// Threads: UI thread.
class TpChangeColorAction : public ktAction {
public:
    TpChangeColorAction();
    TpChangeColorAction(const ktColor& color, const void* source);
    ~TpChangeColorAction() override;

    bool perform() override;
    const char* getName() const override { return "ChangeColor"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    ktColor color;
    const void* source = nullptr;
};
