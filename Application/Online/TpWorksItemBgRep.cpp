/*
 * Produces the picture of a works cell in stages, each made on demand and kept. The thumbnail or
 * the shared placeholder comes from worksDisplayImage, the icon generator puts a frame around it,
 * and the result is stored per look. Both setWork and reset empty these stores, so the next
 * currentImage call builds its picture again.
 */
#include "Application/Online/TpWorksItemBgRep.h"

#include "Application/Online/TpGalleryDataProvider.h"
#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Panes/TpGalleryIconGenerator.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIImage.h"

#include <cmath>

using ktString::IString;

namespace {

// Read once per resolution and kept until exit.
ilImage* placeholderImage(float scale) {
    static ilImageRef normal;
    static ilImageRef doubled;
    // The tolerance absorbs rounding in the scale; 1.5, for example, still takes the normal
    // picture.
    const bool twice = std::fabs(scale - 2.0f) < 0.001f;
    ilImageRef& held = twice ? doubled : normal;
    if (!held) {
        ktResourceManager* resources = ktResourceManager::instance();
        if (twice)
            held = resources->loadImage(IString(u"gallery_placeholder@2x.png"));
        // Also reached when the doubled picture could not be loaded; the normal one is then kept
        // in its place. If both fail, the next call tries again.
        if (!held)
            held = resources->loadImage(IString(u"gallery_placeholder.png"));
    }
    return held.get();
}

} // namespace

ilImageRef worksDisplayImage(const IString& work, float scale) {
    TpGalleryItem item;
    if (!TpGalleryWindowController::instance()->itemInfo(work, item))
        return ilImageRef();
    // The limit is cut to whole pixels: 128 at scale 1, 192 at scale 1.5.
    if (item.thumbnail)
        return fitImage(item.thumbnail.get(), static_cast<int32_t>(128 * scale));
    return ilImageRef(placeholderImage(scale));
}

TpWorksItemBgRep::TpWorksItemBgRep(const ktString::CString& name)
    : ktUI::GenericLayoutItemRep(name) {}

TpWorksItemBgRep::~TpWorksItemBgRep() = default;

void TpWorksItemBgRep::reset() {
    image_.reset();
    for (auto& look : framed_)
        look = nullptr;
    // The generator is shared, so it must know the current scale before any look is framed again.
    // The work's name is kept, which lets currentImage fetch the thumbnail anew.
    TpGalleryIconGenerator::instance().setScale(TpGalleryWindowController::instance()->scaleFactor());
    ktUI::GenericLayoutItemRep::reset();
}

void TpWorksItemBgRep::setWork(const IString& name, ilImage* image) {
    name_ = name;
    image_ = ilImageRef(image);
    // The stored looks were framed from the previous image and would otherwise still be shown for
    // the new work.
    for (auto& look : framed_)
        look = nullptr;
}

ktUI::Image* TpWorksItemBgRep::currentImage() const {
    // A state outside 0 to 2 is drawn as normal, which also keeps the index inside framed_.
    const int look = state() >= 0 && state() <= 2 ? state() : 0;
    if (framed_[look])
        return framed_[look].get();
    if (!image_) {
        const float scale = TpGalleryWindowController::instance()->scaleFactor();
        image_ = worksDisplayImage(name_, scale);
    }
    // Nothing is stored on this path, so a later call asks the controller again.
    if (!image_)
        return nullptr;
    TpGalleryIconGenerator& frames = TpGalleryIconGenerator::instance();
    const ilImageRef framed = look == 1   ? frames.frameHighlight(image_.get())
                              : look == 2 ? frames.frameSelected(image_.get())
                                          : frames.frameNormal(image_.get());
    if (!framed)
        return nullptr;
    framed_[look] = new ktUI::Image(framed.get(), 1.0f);
    return framed_[look].get();
}
