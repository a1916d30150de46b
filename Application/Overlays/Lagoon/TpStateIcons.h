#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <array>
#include <cstdint>

/// What shows a `TpStateIcons`: told to refresh when the icon's state or
/// place changes.
class TpStateIconsOwner {
public:
    virtual ~TpStateIconsOwner() = default;
    virtual void refresh() = 0;
};

/// A clickable image with four states (the owner gives them their meaning;
/// checked is state 3), each image loaded lazily by name through the icon
/// manager at the icon's resolution, or given as images. A plain record;
/// UI thread only.
class TpStateIcons {
public:
    TpStateIcons(int32_t id, int32_t x, int32_t y, const ktString::IString& name0,
                 const ktString::IString& name1, const ktString::IString& name2,
                 const ktString::IString& name3, float scale);
    TpStateIcons(int32_t id, int32_t x, int32_t y, ilImage* image0, ilImage* image1,
                 ilImage* image2, ilImage* image3, float scale);

    /// Marks for loading only the states whose name changes.
    void setImageNames(const ktString::IString& name0, const ktString::IString& name1,
                       const ktString::IString& name2, const ktString::IString& name3, float scale);
    /// The state's image, loaded first when its name changed; null outside
    /// 0-3 and for a name that is empty or names no image.
    ilImage* image(int32_t state);
    /// False when a state with a name has no image.
    bool loadAll();
    void setImage(int32_t state, ilImage* image);
    int32_t state() const { return state_; }
    void setState(int32_t state);
    bool isChecked() const { return checked_; }
    void setChecked(bool on);
    void setPosition(int32_t x, int32_t y);
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t id() const { return id_; }
    void setId(int32_t id) { id_ = id; }
    void setOwner(TpStateIconsOwner* owner) { owner_ = owner; }
    void notifyOwner();

private:
    std::array<ilImageRef, 4> images_;
    std::array<ktString::IString, 4> names_;
    std::array<bool, 4> reload_{};
    bool checked_ = false;
    TpStateIconsOwner* owner_ = nullptr;
    int32_t state_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t id_ = 0;
    float scale_ = 1.0f;
};
