#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpPanImageItem;
class TpPanLayoutItem;
class TpPanTextItem;

namespace ktUI {
class MouseEvent;
}

/// The blend-mode selector of the layer pane's footer: a previous and a
/// next arrow around the shown mode's name, 148 x 24. Modes are numbered
/// from 1 in the order added; the arrows wrap around.
/// Threads: UI thread only.
class TpLayerBlendControl : public ktUI::WindowLayout {
public:
    explicit TpLayerBlendControl(const ktString::CString& name);
    ~TpLayerBlendControl() override;

    /// Emitted with the new selection after an arrow changed it (not by
    /// select).
    ktRTB::SignalOf<int> selectionChanged;

    /// Appends a mode's name and shows it.
    void addMode(const ktString::IString& text);
    /// Shows the mode (1-based; 0 shows none).
    void select(int index);
    int selected() const { return selected_; }
    int modeCount() const { return modeItems_.size(); }
    TpPanImageItem* previousButton() const { return previous_; }
    TpPanImageItem* nextButton() const { return next_; }
    TpPanTextItem* modeItem(int index) const { return modeItems_[index]; }

private:
    void onArrow(TpPanLayoutItem* item, ktUI::MouseEvent& event);

    TpPanImageItem* previous_ = nullptr;
    TpPanImageItem* next_ = nullptr;
    TpPanImageItem* centre_ = nullptr;
    ktUI::WindowLayout* modeContainer_ = nullptr;
    ktDynArrayOf<TpPanTextItem*> modeItems_;
    int selected_ = 0;
};

/// The layer pane's footer under its title: the add-layer, text-layer,
/// add-image and clear buttons above the blend-mode selector. Its update
/// shows the current layer's blend mode and disables clear and add-image
/// while the current layer cannot be painted on.
class TpLayerPaneFooterLayout : public ktUI::WindowLayout {
public:
    TpLayerPaneFooterLayout(const ktString::CString& name, int width, int height, int orientation);
    ~TpLayerPaneFooterLayout() override;

    bool visitUpdate(ktUI::WindowUpdateContext& context) override;

    TpLayerBlendControl* blendControl() const { return blendControl_; }
    TpPanImageItem* addLayerButton() const { return addLayerButton_; }
    TpPanImageItem* textButton() const { return textButton_; }
    TpPanImageItem* importButton() const { return importButton_; }
    TpPanImageItem* clearButton() const { return clearButton_; }

private:
    void onBlendSelected(int index);
    void onButton(TpPanLayoutItem* item, ktUI::MouseEvent& event);

    TpLayerBlendControl* blendControl_ = nullptr;
    TpPanImageItem* addLayerButton_ = nullptr;
    TpPanImageItem* textButton_ = nullptr;
    TpPanImageItem* importButton_ = nullptr;
    TpPanImageItem* clearButton_ = nullptr;
};

/// The localized name of a paint-core blend mode (0 Normal, 1 Multiply,
/// 2 Add, 3 Screen; Normal for any other).
ktString::IString blendModeName(int mode);
