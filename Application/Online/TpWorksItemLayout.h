#pragma once

#include "Components/UI/ktUIWindowLayout.h"

/// One cell of the gallery's works grid: 152 x 152 points holding the
/// work's framed thumbnail, centred, in an item named "ThumbnailItem". An
/// empty cell is named "Placeholder". The cell takes the pointer; its
/// thumbnail does not.
/// Threads: UI thread only.
class TpWorksItemLayout : public ktUI::WindowLayout {
public:
    static constexpr int kCellSize = 152;
    static constexpr int kFrame = 12;
    static constexpr int kThumbnailBox = kCellSize - 2 * kFrame;

    TpWorksItemLayout(const ktString::CString& itemName, const ktString::IString& work);
    ~TpWorksItemLayout() override;

    const ktString::IString& name() const { return work_; }
    void setName(const ktString::IString& work) { work_ = work; }
    bool isPlaceholder() const;
    /// Back to an empty cell: no thumbnail look, named "Placeholder".
    void clear();
    /// Sets the thumbnail's look (0 normal, 1 under the pointer, 2
    /// selected); true when it changed.
    bool setLook(int state);
    /// Builds the thumbnail afresh from the work's record.
    void refresh();
    ktUI::WindowLayout* thumbnailItem() const { return thumbnail_; }

    /// The thumbnail item's size and place for a display picture of w x h
    /// pixels at scale s: (c + 24, d + 24) at ((152 - c) / 2 - 12, (152 -
    /// d) / 2 - 12) with c = w / s, d = h / s.
    static void thumbnailPlace(int w, int h, float s, int& width, int& height, int& x, int& y);

private:
    ktString::IString work_;
    ktUI::WindowLayout* thumbnail_;
};
