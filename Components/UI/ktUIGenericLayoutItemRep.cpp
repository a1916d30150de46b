/*
 * Holds an image and a colour for each of four states and, on update, makes the current state's
 * pair the current look. The setters store new values and mark the representation dirty; update
 * does its work only when dirty and then clears the flag. Entry 0 serves any state that has no
 * entry of its own.
 */
#include "Components/UI/ktUIGenericLayoutItemRep.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"

namespace ktUI {

GenericLayoutItemRep::GenericLayoutItemRep(const ktString::CString& name)
    : WindowLayoutItemRep(name) {
    // Called from a constructor, this runs this class's reset even when a derived class overrides
    // it.
    reset();
}

GenericLayoutItemRep::~GenericLayoutItemRep() = default;

bool GenericLayoutItemRep::isGeneric() const {
    return true;
}

void GenericLayoutItemRep::reset() {
    WindowLayoutItemRep::reset();
    for (kt::RefPtr<Image>& image : images_)
        image.reset();
}

void GenericLayoutItemRep::update(WindowLayoutItem*) {
    if (!isDirty())
        return;
    if (Color* color = currentColor())
        setColor(color);
    if (Image* image = currentImage())
        setImage(image);
    clearDirty();
}

void GenericLayoutItemRep::setImageMode(int mode) {
    imageMode_ = mode;
}

void GenericLayoutItemRep::setIlImages(::ilImage* normal, ::ilImage* over, ::ilImage* pressed,
                                       ::ilImage* disabled) {
    ::ilImage* const sources[4] = {normal, over, pressed, disabled};
    // These references keep the new images alive until setImages has stored its own.
    kt::RefPtr<Image> wrapped[4];
    for (int i = 0; i < 4; ++i) {
        if (sources[i])
            wrapped[i] = new Image(sources[i], 1.0f);
    }
    setImages(wrapped[0].get(), wrapped[1].get(), wrapped[2].get(), wrapped[3].get());
}

void GenericLayoutItemRep::setImages(Image* normal, Image* over, Image* pressed, Image* disabled) {
    images_[0] = normal;
    images_[1] = over;
    images_[2] = pressed;
    images_[3] = disabled;
    // Without the mark, update would return early and the old image would stay current.
    markDirty();
}

void GenericLayoutItemRep::setColors(Color* normal, Color* over, Color* pressed, Color* disabled) {
    colors_[0] = normal;
    colors_[1] = over;
    colors_[2] = pressed;
    colors_[3] = disabled;
    markDirty();
}

Image* GenericLayoutItemRep::stateImage(int state) const {
    // The range check comes before the indexing, so a state of 7 gives null and currentImage
    // answers images_[0].
    return state >= 0 && state < 4 ? images_[state].get() : nullptr;
}

Color* GenericLayoutItemRep::stateColor(int state) const {
    return state >= 0 && state < 4 ? colors_[state].get() : nullptr;
}

Image* GenericLayoutItemRep::currentImage() const {
    Image* image = stateImage(state());
    return image ? image : images_[0].get();
}

Color* GenericLayoutItemRep::currentColor() const {
    Color* color = stateColor(state());
    return color ? color : colors_[0].get();
}

GenericLayoutItemRep* asGenericRep(WindowLayoutItemRep* rep) {
    // The static cast relies on isGeneric: a class that answers true must derive from
    // GenericLayoutItemRep.
    return rep && rep->isGeneric() ? static_cast<GenericLayoutItemRep*>(rep) : nullptr;
}

} // namespace ktUI
