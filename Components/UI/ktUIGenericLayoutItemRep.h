#pragma once

#include "Components/UI/ktUIWindowLayoutItemRep.h"

class ilImage;

namespace ktUI {

/// A look made of one image and one colour per state. The update walk picks
/// the current state's pair (a state without its own falls back to the
/// normal state's); a pick of null leaves the previous current value. The
/// drawing code either draws the image once at the item's origin (image
/// mode 0) or tiles it over the item's rectangle (image mode 1).
class GenericLayoutItemRep : public WindowLayoutItemRep {
public:
    enum ImageMode : int { DrawOnce = 0, Tile = 1 };

    /// All images and colours null, image mode 0, then reset.
    explicit GenericLayoutItemRep(const ktString::CString& name);
    ~GenericLayoutItemRep() override;

    bool isGeneric() const override;
    /// The base reset, then the four state images are dropped; the state
    /// colours stay.
    void reset() override;
    /// When dirty: the current state's image and colour become current (a
    /// null pick keeps the previous one); the dirty flag is cleared.
    void update(WindowLayoutItem* item) override;

    virtual void setImageMode(int mode);
    /// Wraps each non-null image in a toolkit image of scale 1 and calls
    /// setImages.
    virtual void setIlImages(::ilImage* normal, ::ilImage* over, ::ilImage* pressed,
                             ::ilImage* disabled);
    /// Replaces all four (any may be null), then marks dirty.
    virtual void setImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    /// Replaces all four (any may be null), then marks dirty.
    virtual void setColors(Color* normal, Color* over, Color* pressed, Color* disabled);
    /// images[state], or images[0] when that is null.
    virtual Image* currentImage() const;
    /// colors[state], or colors[0] when that is null.
    virtual Color* currentColor() const;

    int imageMode() const { return imageMode_; }
    bool tilesImage() const { return imageMode_ == Tile; }
    bool drawsImageOnce() const { return imageMode_ == DrawOnce; }
    Image* stateImage(int state) const;
    Color* stateColor(int state) const;

private:
    kt::RefPtr<Image> images_[4];
    kt::RefPtr<Color> colors_[4];
    int imageMode_ = DrawOnce;
};

/// The generic representation behind a representation, or null for any
/// other kind.
GenericLayoutItemRep* asGenericRep(WindowLayoutItemRep* rep);

} // namespace ktUI
