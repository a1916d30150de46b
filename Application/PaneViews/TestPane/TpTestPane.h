#pragma once

#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneController.h"
#include "Components/Base/Utility/ktRefPtr.h"

class TpPaneDropList;
class TpPaneScrollBar;

namespace ktUI {
class EditBox;
class Slider;
} // namespace ktUI

/// A developer's pane holding one of each toolkit control (two sliders,
/// two scroll bars, a drop list and an edit box), printing on standard
/// output what they report, to try the toolkit and the pane framework by
/// hand. Nothing in the program opens it; code asks its controller.
/// Threads: UI thread only.
class TpTestPane : public TpPane {
public:
    TpTestPane();
    ~TpTestPane() override;

    void initialize() override;
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    bool interceptMouse(ktUI::MouseEvent& event) override;
    bool onPress(ktUI::MouseEvent& event) override;
    bool onRelease(ktUI::MouseEvent& event) override;
    bool onPaneWheel(ktUI::WheelEvent& event) override;
    bool defaultPosition(ktLinear::Point2d& position) override;

    ktUI::Slider* horizontalSlider() const { return hSlider_; }
    ktUI::Slider* verticalSlider() const { return vSlider_; }
    TpPaneScrollBar* horizontalScrollBar() const { return hScrollBar_; }
    TpPaneScrollBar* verticalScrollBar() const { return vScrollBar_; }
    ktUI::EditBox* editBox() const { return editBox_.get(); }
    TpPaneDropList* dropList() const { return dropList_; }

    // What the controls report.
    void onSliderPressed(ktUI::Slider* slider, bool down);
    void onSliderValue(ktUI::Slider* slider, int value);
    void onEditBoxTextChanged(ktUI::EditBox* box);
    void onEditBoxActivated(ktUI::EditBox* box, bool active);

private:
    ktUI::Slider* hSlider_ = nullptr;
    ktUI::Slider* vSlider_ = nullptr;
    TpPaneScrollBar* hScrollBar_ = nullptr;
    TpPaneScrollBar* vScrollBar_ = nullptr;
    TpPaneDropList* dropList_ = nullptr;
    kt::RefPtr<ktUI::EditBox> editBox_;
    ktUI::WindowLayoutItem* leftGrip_ = nullptr;
    ktUI::WindowLayout* rightGrip_ = nullptr;
    ktUI::WindowLayoutItem* pressed_ = nullptr;
};

/// The test pane's controller: the pane manager's test pane, shown and
/// hidden as any pane.
class TpTestPaneController : public TpPaneController {
public:
    TpTestPaneController();
    ktUI::Window* window() override;
    TpTestPane* pane();
};

TpTestPaneController* getTestPaneController();
