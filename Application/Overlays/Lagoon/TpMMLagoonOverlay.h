#pragma once

#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

#include <array>
#include <vector>

/// A lagoon button with one picture per state: the marking-menu buttons and
/// the undo and redo buttons. UI thread only.
class TpMMLagoonOverlay : public TpLagoonOverlay {
public:
    /// Shares the four pictures (normal, disabled, rolled over, pressed);
    /// any may be null.
    TpMMLagoonOverlay(int32_t x, int32_t y, ilImage* normal, ilImage* disabled, ilImage* rolledOver,
                      ilImage* pressed);
    /// Loads each named picture from the program's resources (an empty name
    /// or a missing resource leaves that state without a picture) and keeps
    /// the names.
    TpMMLagoonOverlay(int32_t x, int32_t y, const ktString::IString& normalName,
                      const ktString::IString& disabledName,
                      const ktString::IString& rolledOverName,
                      const ktString::IString& pressedName);

    ilImageRef image() override;
    /// The kept name at that index; empty outside them.
    virtual ktString::IString imageName(int32_t index) const;

private:
    std::array<ilImageRef, 4> pictures_;
    std::vector<ktString::IString> names_;
};
