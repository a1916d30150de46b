#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"

namespace ktUI {
class Color;
class Image;
} // namespace ktUI

/// A generic look (one picture and one colour per state, drawn once or
/// tiled) whose state pictures are named pictures of the program's pack,
/// read when their state is first shown and kept until the look is reset.
/// A state without a name shows the normal picture once that has been read.
/// Renaming keeps the pictures already read: callers that rename a shown
/// look reset it.
/// Threads: UI thread only.
class TpPaneGenericItemRep : public ktUI::GenericLayoutItemRep {
public:
    explicit TpPaneGenericItemRep(const ktString::CString& name);
    ~TpPaneGenericItemRep() override;

    /// imageForState of the current state.
    ktUI::Image* currentImage() const override;

    /// Stores the four names (normal, over, pressed, disabled); nothing
    /// else.
    virtual void setStateImageNames(const ktString::IString& normal, const ktString::IString& over,
                                    const ktString::IString& pressed,
                                    const ktString::IString& disabled);
    /// Reads the state's picture when it has a name and none is held yet;
    /// then the picture of the current state, or the normal one when that
    /// state has none.
    virtual ktUI::Image* imageForState(int state);

    const ktString::IString& stateImageName(int state) const { return imageNames_[state]; }
    /// Appends the four state colours in state order.
    void appendStateColors(ktDynArrayOf<kt::RefPtr<ktUI::Color>>& colors) const;

protected:
    /// Holds the picture for one state, the other three kept.
    void holdStateImage(int state, ktUI::Image* image);

private:
    ktString::IString imageNames_[4];
};
