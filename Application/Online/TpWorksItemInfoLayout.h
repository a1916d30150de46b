#pragma once

#include "Components/UI/ktUIWindowLayout.h"

class TpPanTextItem;

/// The details strip of the gallery: the selected work's name and, below
/// it, "width x height, layers layer(s)". The texts are placed the first
/// time a work is shown with the strip sized.
/// Threads: UI thread only.
class TpWorksItemInfoLayout : public ktUI::WindowLayout {
public:
    explicit TpWorksItemInfoLayout(const ktString::CString& name);
    ~TpWorksItemInfoLayout() override;

    /// No work: both texts a single blank.
    void clear();
    /// Shows the work's name and size line; nothing for the work already
    /// shown, and nothing but remembering it before the strip has a size
    /// or when no such work exists.
    void show(const ktString::IString& work);

    const ktString::IString& shownWork() const { return work_; }
    TpPanTextItem* fileNameText() const { return fileName_; }
    TpPanTextItem* sizeText() const { return size_; }
    /// The size line of a work.
    static ktString::IString sizeLine(int width, int height, int layers);

private:
    ktString::IString work_;
    bool placed_ = false;
    TpPanTextItem* fileName_;
    TpPanTextItem* size_;
};
