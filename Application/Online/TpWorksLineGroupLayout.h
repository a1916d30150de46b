#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpWorksItemLayout;
class TpWorksLineLayout;

/// The works grid: a vertical group of lines of five cells, filled from an
/// ordered list of works, at least as high as its minimum (a filler item
/// makes up the difference), on the works background (246, 246, 246).
/// Threads: UI thread only.
class TpWorksLineGroupLayout : public ktUI::WindowLayout {
public:
    static constexpr int kLineHeight = 154;

    TpWorksLineGroupLayout(const ktString::CString& name,
                           const ktDynArrayOf<ktString::IString>& works, int minimumHeight);
    ~TpWorksLineGroupLayout() override;

    /// Refills the lines from the first; lines past the last group keep
    /// their state (callers clear first).
    void setItems(const ktDynArrayOf<ktString::IString>& works);
    /// Every line cleared and hidden.
    void clearAll();
    TpWorksItemLayout* findItem(const ktString::IString& work) const;
    void refreshItem(const ktString::IString& work);
    int visibleLineCount() const;
    int contentHeight() const { return visibleLineCount() * kLineHeight; }
    /// The larger of the content height and the minimum height.
    int height() const;
    const ktDynArrayOf<TpWorksLineLayout*>& lines() const { return lines_; }
    /// The filler's height, 0 when there is none.
    int fillerHeight() const;

private:
    TpWorksLineLayout* addLine(const ktDynArrayOf<ktString::IString>& works);
    void updateFiller();
    void relayout();

    ktDynArrayOf<TpWorksLineLayout*> lines_;
    int minimumHeight_;
    ktUI::WindowLayoutItem* filler_ = nullptr;
};
