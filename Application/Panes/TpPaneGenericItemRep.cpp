#include "Application/Panes/TpPaneGenericItemRep.h"

#include "Application/Panes/PaneImagesPrivate.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"

TpPaneGenericItemRep::TpPaneGenericItemRep(const ktString::CString& name)
    : ktUI::GenericLayoutItemRep(name) {}

TpPaneGenericItemRep::~TpPaneGenericItemRep() = default;

ktUI::Image* TpPaneGenericItemRep::currentImage() const {
    // The generic update asks for the current picture through this const
    // call; reading the picture on first display is what makes it lazy.
    return const_cast<TpPaneGenericItemRep*>(this)->imageForState(state());
}

void TpPaneGenericItemRep::setStateImageNames(const ktString::IString& normal,
                                              const ktString::IString& over,
                                              const ktString::IString& pressed,
                                              const ktString::IString& disabled) {
    imageNames_[0] = normal;
    imageNames_[1] = over;
    imageNames_[2] = pressed;
    imageNames_[3] = disabled;
}

ktUI::Image* TpPaneGenericItemRep::imageForState(int state) {
    if (state >= 0 && state < 4 && !stateImage(state) && !imageNames_[state].isEmpty())
        holdStateImage(state, loadPaneImage(imageNames_[state]).get());
    return ktUI::GenericLayoutItemRep::currentImage();
}

void TpPaneGenericItemRep::appendStateColors(ktDynArrayOf<kt::RefPtr<ktUI::Color>>& colors) const {
    for (int i = 0; i < 4; ++i)
        colors.pushBack(kt::RefPtr<ktUI::Color>(stateColor(i)));
}

void TpPaneGenericItemRep::holdStateImage(int state, ktUI::Image* image) {
    kt::RefPtr<ktUI::Image> images[4];
    for (int i = 0; i < 4; ++i)
        images[i] = i == state ? image : stateImage(i);
    // setImages marks the look dirty; the update that asked for the picture
    // clears that flag when it is done.
    const bool wasDirty = isDirty();
    setImages(images[0].get(), images[1].get(), images[2].get(), images[3].get());
    if (!wasDirty)
        clearDirty();
}
