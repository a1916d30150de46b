#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpWorksItemLayout;

/// One line of the works grid: five cells of 152 x 152 points with a
/// margin of 1 around each (770 points). Cells without a work are hidden
/// and named "Placeholder".
/// Threads: UI thread only.
class TpWorksLineLayout : public ktUI::WindowLayout {
public:
    static constexpr int kCells = 5;

    TpWorksLineLayout(const ktString::CString& name, const ktDynArrayOf<ktString::IString>& works);
    ~TpWorksLineLayout() override;

    TpWorksItemLayout* addItem(const ktString::CString& itemName, const ktString::IString& work);
    /// Cell i shows work i; cells beyond the list are hidden.
    void setItems(const ktDynArrayOf<ktString::IString>& works);
    /// Every cell cleared and hidden.
    void clearItems();
    bool isFull() const;
    TpWorksItemLayout* findItem(const ktString::IString& work) const;
    bool hasItem(const ktString::IString& work) const { return findItem(work) != nullptr; }
    const ktDynArrayOf<TpWorksItemLayout*>& items() const { return items_; }

private:
    ktDynArrayOf<TpWorksItemLayout*> items_;
};

/// 770, the width of a works line in points.
int worksLineWidth();
