#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"

namespace ktUI {
class Image;
class MouseEvent;
class Window;
class WindowLayoutItem;
} // namespace ktUI

/// One kind of drop target for one kind of dragged thing: an example of
/// each kind (their run-time classes identify them), the items that accept
/// drops now, the feedback picture with its hot spot and an optional
/// further test of a candidate item. UI thread only.
class TpDroppableInfo : public kt::ReferenceCount {
public:
    using AcceptTest = bool (*)(ktUI::WindowLayoutItem* item);

    TpDroppableInfo(kt::ReferenceCount* sourcePrototype, kt::ReferenceCount* targetPrototype,
                    const ktDynArrayOf<ktUI::WindowLayoutItem*>& items,
                    const ktString::IString& imageName, int hotX, int hotY, AcceptTest accept);
    ~TpDroppableInfo() override;

    /// The first item (in order) under the event's position in the window;
    /// a refusal by the accept test ends the search without a hit.
    bool hitTest(ktUI::Window* window, const ktUI::MouseEvent& event, ktUI::WindowLayoutItem*& item,
                 TpDroppableInfo*& droppable);
    /// The feedback picture, read from the pack again on every call.
    ktUI::Image* dragImage();
    void setItems(const ktDynArrayOf<ktUI::WindowLayoutItem*>& items);

    kt::ReferenceCount* targetPrototype() const { return targetPrototype_.get(); }
    int hotX() const { return hotX_; }
    int hotY() const { return hotY_; }

private:
    kt::RefPtr<kt::ReferenceCount> sourcePrototype_;
    kt::RefPtr<kt::ReferenceCount> targetPrototype_;
    ktDynArrayOf<ktUI::WindowLayoutItem*> items_;
    ktString::IString imageName_;
    kt::RefPtr<ktUI::Image> image_;
    int hotX_;
    int hotY_;
    AcceptTest accept_;
};
