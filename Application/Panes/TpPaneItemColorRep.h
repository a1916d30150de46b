#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

class ktColor;

namespace ktUI {
class Color;
}

/// The look of a numbered pane item that shows one flat colour in every
/// state (the separators of the tool pane).
/// Threads: UI thread only.
class TpPaneItemColorRep : public ktUI::WindowLayoutItemRep {
public:
    /// Each component becomes the byte trunc(c x 255 + 0.5) mod 256.
    TpPaneItemColorRep(int id, const ktColor& color);
    ~TpPaneItemColorRep() override;

    /// When dirty, the state's colour becomes the current colour.
    void update(ktUI::WindowLayoutItem* item) override;

    ktUI::Color* colorForState(int state) const;
    int id() const { return id_; }

private:
    int id_;
    kt::RefPtr<ktUI::Color> colors_[4];
};
