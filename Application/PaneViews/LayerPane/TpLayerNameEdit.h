#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIRectangle.h"

#include <cstdint>

class TpLayerPane;

namespace ktUI {
class EditBox;
class Timer;
} // namespace ktUI

/// Renaming a layer in place, in its row of the layer pane: an edit box
/// over the row's name caption holding the layer's name, selected. Enter,
/// or a press anywhere else, renames the layer as the layers editor's
/// Rename does (one undo step); Escape, or a name left as it was, changes
/// nothing. An edit asked for while a press is still being handled starts
/// on the next turn of the loop.
/// Ownership: the layer pane; the box is a child of the pane's window.
/// Threads: UI thread only.
class TpLayerNameEdit {
public:
    explicit TpLayerNameEdit(TpLayerPane* pane);
    ~TpLayerNameEdit();
    TpLayerNameEdit(const TpLayerNameEdit&) = delete;
    TpLayerNameEdit& operator=(const TpLayerNameEdit&) = delete;

    /// The edit of the layer at the position begins on the next turn.
    void request(int32_t position);
    /// Ends an edit under way: renames with the box's text when rename is
    /// set, else leaves the layer as it was. Nothing without an edit.
    void finish(bool rename);
    bool isEditing() const { return position_ > 0; }
    /// The layer being renamed; -1 when none.
    int32_t position() const { return position_; }
    ktUI::EditBox* editBox() const { return box_.get(); }
    /// Where the box covers a row whose rectangle in the pane is given
    /// (y upward): the caption's strip along the row's bottom edge, 25 in
    /// from its left, as wide as the current row's caption.
    static ktUI::Rectangle boxRect(const ktUI::Rectangle& row);

    /// Tracks the connections to the box and the timer.
    ktRTB::Signal connections;

private:
    void begin(ktUI::Timer* timer);
    void onFocusChanged(ktUI::EditBox* box, bool hasFocus);
    void onEditEnded(bool accepted);

    TpLayerPane* pane_;
    kt::RefPtr<ktUI::EditBox> box_;
    kt::RefPtr<ktUI::Timer> startTimer_;
    int32_t requested_ = -1;
    int32_t position_ = -1;
};
