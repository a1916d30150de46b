#pragma once

#include "Application/Guides/IRulerManipulator.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpLSVBase;

/// The common handle of every guide: three pictures (normal, hover,
/// pressed; the hover picture is the normal name with "_over" before
/// ".png" and also shows pressed), an overlay element at the picture's
/// top-left corner, and the drag bookkeeping that passes a drag on only
/// when the rounded pen pixel moved. Each kind of handle names its picture
/// and fills the hooks. A handle may also hold turned copies of its
/// pictures, which then show in place of the plain ones.
/// Ownership: owned by the guide; the host is not owned.
/// Threads: UI thread.
class TpGuideManipulator : public virtual IRulerManipulator {
public:
    /// Loads a picture by name at a display factor (1 or 2); tests put a
    /// loader of plain images in place (null restores the resource pack).
    using ImageLoader = ilImageRef (*)(const ktString::IString& name, int factor);
    static void setImageLoader(ImageLoader loader);
    /// A picture through the loader in force.
    static ilImageRef loadImage(const ktString::IString& name, int factor);

    explicit TpGuideManipulator(IGuideHandleHost* host);
    ~TpGuideManipulator() override;

    void create() override;
    void destroy() override;
    void show() override;
    void hide() override;
    void setPosition(Point p) override;
    Point position() const override { return position_; }
    bool hitTest(const TpPenEvent& event) const override;
    void beginDrag(const TpPenEvent& event) override;
    void drag(const TpPenEvent& event) override;
    void endDrag(const TpPenEvent& event) override;
    void setState(int state) override;
    int width() const override { return width_; }
    int height() const { return height_; }
    int state() const { return state_; }
    /// The rounded pen pixel where the last drag began.
    Point grabPosition() const { return grabPosition_; }
    /// The picture shown now (null before `create`).
    ilImage* shownImage() const { return pictureFor(state_).get(); }

    virtual Point topLeft() const;
    virtual ktString::IString normalImageName() const = 0;
    virtual ktString::IString hoverImageName() const;
    virtual ktString::IString pressedImageName() const;

protected:
    virtual void onBeginDrag(const TpPenEvent&) {}
    virtual void onDrag(const TpPenEvent&) {}
    virtual void onEndDrag(const TpPenEvent&) {}

    /// The plain picture of a state (0 normal, 1 hover, 2 pressed).
    const ilImageRef& plainImage(int state) const { return images_[state]; }
    /// Turned copies of the three pictures (null ones show the plain
    /// picture); the element shows the current state's at once.
    void setTurnedImages(ilImageRef normal, ilImageRef hover, ilImageRef pressed);
    /// The element's opacity; `force` redraws even when it did not change.
    void setElementOpacity(float opacity, bool force);
    /// The point moved into [size + margin, extent − size − margin] on each
    /// axis of the canvas window (the lower bound tested first).
    Point clampedInView(Point p, int margin) const;
    /// Shows the pictures turned by `degrees` in the guide's frame (a
    /// clockwise angle on screen), each cut back to its own size so the
    /// handle keeps its box and hit area.
    void turnPictures(float degrees);
    /// Stores the position without moving the element.
    void storePosition(Point p) { position_ = p; }

    IGuideHandleHost* host_;
    Point grabPosition_;
    Point lastDragPosition_;

private:
    void placeElement(bool add);
    /// The element lives in the canvas view it was added to: when another
    /// view shows now (a picture made or opened since), it is added to that
    /// one, where and as it was.
    void followView(TpLSVBase* view);
    const ilImageRef& pictureFor(int state) const {
        return turned_[state] ? turned_[state] : images_[state];
    }

    Point position_;
    ilImageRef images_[3];
    ilImageRef turned_[3];
    int32_t element_ = 0;
    float opacity_ = 1.0f;
    int state_ = 0;
    int width_ = 42;
    int height_ = 42;
};

/// "Name.png" → "Name_over.png".
ktString::IString hoverNameOf(const ktString::IString& normal);
