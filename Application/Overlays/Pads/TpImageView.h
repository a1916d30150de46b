#pragma once

#include "Application/Overlays/Pads/TpView.h"

#include "Components/Base/Utility/ktString.h"

#include <vector>

class OnClickListener;

/// An on-canvas view showing one picture per state (the normal one, and
/// optionally another while the pen hovers over it) and reporting taps.
/// Threads: UI thread.
class TpImageView : public TpView {
public:
    TpImageView(const TpViewPosition& position, int32_t id);
    ~TpImageView() override;

    /// The normal picture's resource name, then optionally the rolled-over
    /// one's.
    void setImageNames(const std::vector<ktString::IString>& names) { imageNames_ = names; }
    void setClickListener(OnClickListener* listener) { clickListener_ = listener; }
    /// Loads the pictures unless loaded; true when it loaded them now.
    bool loadImages();

    /// On the picture with a tolerance of 2 on the left and 3 elsewhere.
    bool hitTest(const TpPenEvent& event) override;
    bool onHover(const TpPenEvent& event) override;
    void releaseImages() override;
    int32_t width() override;
    int32_t height() override;
    void render() override;
    void onClick(const TpPenEvent& event) override;

    int32_t shownImage() const { return shownImage_; }
    ilImage* imageOfState(int32_t state) const { return images_[static_cast<size_t>(state)].get(); }

private:
    OnClickListener* clickListener_ = nullptr;
    int32_t shownImage_ = 0;
    std::array<ilImageRef, 5> images_;
    int32_t cachedWidth_ = 0;
    int32_t cachedHeight_ = 0;
    std::vector<ktString::IString> imageNames_;
};
