#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

/// The look of a numbered pane item (a tool button, a grip, the close
/// button) made of four named pictures, one per state (normal, over,
/// pressed, disabled). A picture is read from the pack only when its state
/// is first shown after its name changed, so a pane of many buttons reads
/// only the normal pictures at first; a state without a name shows nothing.
/// Threads: UI thread only.
class TpPaneItemImageRep : public ktUI::WindowLayoutItemRep {
public:
    TpPaneItemImageRep(int id, const ktString::IString& normal, const ktString::IString& over,
                       const ktString::IString& pressed, const ktString::IString& disabled);
    ~TpPaneItemImageRep() override;

    /// The base reset, then every state reads its picture again when next
    /// shown; the pictures held so far stay until then.
    void reset() override;
    /// When dirty, the current state's picture (null included) becomes the
    /// current image.
    void update(ktUI::WindowLayoutItem* item) override;

    /// Stores the names that changed and marks their states for reading;
    /// marks the look dirty when any changed.
    void setStateImageNames(const ktString::IString& normal, const ktString::IString& over,
                            const ktString::IString& pressed, const ktString::IString& disabled);
    /// The state's picture, read now when its name changed; null for a
    /// state whose name was never set.
    ktUI::Image* imageForState(int state);

    int id() const { return id_; }
    const ktString::IString& imageName(int state) const { return imageNames_[state]; }

private:
    int id_;
    kt::RefPtr<ktUI::Image> images_[4];
    ktString::IString imageNames_[4];
    bool reloadPending_[4] = {false, false, false, false};
};
