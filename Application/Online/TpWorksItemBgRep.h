#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"

namespace ktUI {
class Image;
}

/// The framed thumbnail of one works cell, in three looks: 0 normal, 1
/// under the pointer, 2 selected. A look's picture is framed the first
/// time it is shown; reset throws them away (the display scale changed).
/// Threads: UI thread only.
class TpWorksItemBgRep : public ktUI::GenericLayoutItemRep {
public:
    explicit TpWorksItemBgRep(const ktString::CString& name);
    ~TpWorksItemBgRep() override;

    /// Drops the thumbnail and the framed looks.
    void reset() override;
    /// The current look's framed picture, made on first use.
    ktUI::Image* currentImage() const override;

    void setWork(const ktString::IString& name, ilImage* image);
    const ktString::IString& work() const { return name_; }
    ilImage* image() const { return image_.get(); }

private:
    ktString::IString name_;
    mutable ilImageRef image_;
    mutable kt::RefPtr<ktUI::Image> framed_[3];
};

/// The cell's picture at display scale s: the work's thumbnail fitted to
/// 128 x s, or the placeholder picture when it has none; empty when the
/// controller knows no such work.
ilImageRef worksDisplayImage(const ktString::IString& work, float scale);
