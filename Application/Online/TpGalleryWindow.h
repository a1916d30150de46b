#pragma once

#include "Application/Online/IGalleryDataProviderObserver.h"
#include "Application/Online/TpGalleryNotificationQueue.h"
#include "Application/Panes/TpPane.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <map>

class TpPanTextItem;
class TpPaneDropList;
class TpPaneScrollBar;
class TpPaneScrolledLayoutManager;
class TpWorksItemInfoLayout;
class TpWorksItemLayout;
class TpWorksLineGroupLayout;

namespace ktUI {
class ScrollBar;
class Timer;
} // namespace ktUI

/// The modal gallery browser: an 820 x 620 pane with shadows, a title bar,
/// the selected work's details, a scrolled grid of thumbnails and a bottom
/// panel with the open panel (Delete) or the save panel (name editor,
/// format list, Options), "Go to Local Browser", Cancel and OK. The run
/// ends through the controller with 1 (OK), 0 (Cancel or close) or -1 (Go
/// to Local Browser); `resultPath` is then the chosen work's path.
///
/// The current provider reports changes on its own threads; they are
/// queued under a lock and applied by a 0.1 s timer on the UI thread.
///
/// Ownership: the pane manager (slot 7), alive until exit. Threads: UI
/// thread, except `onItemChanged`.
class TpGalleryWindow : public IGalleryDataProviderObserver, public TpPane {
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 620;
    static constexpr int kViewportHeight = 429;

    TpGalleryWindow();
    ~TpGalleryWindow() override;

    /// 0 open, 1 save: the panels and the OK label follow.
    void setMode(int mode);
    int mode() const { return mode_; }
    ktString::IString resultPath() const { return resultPath_; }
    /// Any thread: queues the change for the timer.
    void onItemChanged(const ktString::IString& path, int kind) override;
    /// The OK action; false when a check stopped it.
    bool accept();
    using ktUI::Window::accept;
    /// Return takes the OK action, Escape the Cancel one.
    bool onKey(ktUI::KeyEvent& event) override;

    // The pane's hooks.
    void initialize() override;
    void didShow() override;
    void willHide() override;
    void didRealize(ktUI::Window* window) override;
    bool enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    bool onPress(ktUI::MouseEvent& event) override;
    bool onDoublePress(ktUI::MouseEvent& event) override;
    bool onRelease(ktUI::MouseEvent& event) override;
    bool onMove(ktUI::MouseEvent& event, bool dragging) override;
    bool onPaneWheel(ktUI::WheelEvent& event) override;
    bool savedGeometry(ktUI::Rectangle& geometry) override;
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override;
    bool itemDirtyRects(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item,
                        ktDynArrayOf<ktUI::Rectangle>& rects) override;

    /// Centred on the host: x = host x + (host width - 820) / 2, the same
    /// for y; 820 x 620.
    static ktUI::Rectangle initialRect(const ktUI::Rectangle& host);

    // What tests and the timer drive.
    void selectItem(TpWorksItemLayout* item);
    void selectFormat(int index);
    void onNameEdited(ktUI::EditBox* editor);
    /// Enter in the name box saves (as OK), Escape cancels.
    void onNameEditEnded(bool accepted);
    void onTimer(ktUI::Timer* timer);
    void refreshItems();
    void onScroll(ktUI::ScrollBar* bar, double fraction);
    void resetScrollBar();
    void syncScrollBar();
    void reloadWorks();
    void relayoutWorks();
    /// Pending notifications, for tests.
    int pendingCount();

    TpWorksItemLayout* selected() const { return selected_; }
    TpWorksLineGroupLayout* lineGroup() const { return lineGroup_; }
    TpWorksItemInfoLayout* worksInfo() const { return worksInfo_; }
    TpPaneScrollBar* scrollBar() const { return scrollBar_; }
    TpPaneScrolledLayoutManager* scrolledLayouts() const { return scrolled_.get(); }
    TpPaneDropList* formatList() const { return dropList_; }
    ktUI::EditBox* editor() const { return editor_.get(); }
    ktUI::WindowLayoutItem* okButton() const { return okButton_; }
    ktUI::WindowLayoutItem* deleteButton() const { return deleteButton_; }
    ktUI::WindowLayout* goToLocalButton() const { return goToLocal_; }
    ktUI::WindowLayoutItem* optionsButton() const { return optionsButton_; }
    ktUI::WindowLayout* openPanel() const { return openPanel_; }
    ktUI::WindowLayout* savePanel() const { return savePanel_; }
    TpPanTextItem* okText() const { return okText_; }
    const ktString::IString& formatKey() const { return formatKey_; }
    const std::map<int, ktString::IString>& formatByIndex() const { return formatByIndex_; }
    /// The drop-list index of the default format (the provider's first).
    static int defaultFormatIndex();
    /// The editor's text, or empty without an editor.
    ktString::IString editorText() const;
    void setEditorText(const ktString::IString& text);

    void setItemEnabled(ktUI::WindowLayoutItem* item, bool enabled, bool redraw);
    void setOkEnabled(bool enabled, bool redraw);
    void setOptionsEnabled(bool enabled, bool redraw);
    void setDeleteEnabled(bool enabled, bool redraw);

private:
    void build();
    void buildFrame();
    void buildSavePanel(ktUI::WindowLayout* holder);
    void buildFormatList(ktUI::WindowLayout* parent);
    void updateModeLabels();
    void updateEditor();
    void resetAfterHide();
    void registerLineGroup();
    bool isWorksItem(ktUI::WindowLayoutItem* item) const;
    /// The pressed-or-hovered item under the event.
    ktUI::WindowLayoutItem* itemUnder(ktUI::MouseEvent& event);
    ktUI::WindowLayoutItem* worksItemOf(ktUI::WindowLayoutItem* item) const;
    class TpGalleryWindowController* galleryController() const;

    ktUI::WindowLayout* root_ = nullptr;
    ktUI::WindowLayout* title_ = nullptr;
    TpWorksItemInfoLayout* worksInfo_ = nullptr;
    ktUI::WindowLayout* worksContainer_ = nullptr;
    TpWorksLineGroupLayout* lineGroup_ = nullptr;
    TpPaneScrollBar* scrollBar_ = nullptr;
    ktUI::WindowLayout* operationPanel_ = nullptr;
    ktUI::WindowLayout* goToLocal_ = nullptr;
    ktUI::WindowLayout* openOrSave_ = nullptr;
    ktUI::WindowLayout* openPanel_ = nullptr;
    ktUI::WindowLayout* savePanel_ = nullptr;
    ktUI::WindowLayoutItem* deleteButton_ = nullptr;
    ktUI::WindowLayout* editorLayout_ = nullptr;
    kt::RefPtr<ktUI::EditBox> editor_;
    TpPaneDropList* dropList_ = nullptr;
    ktUI::WindowLayout* optionsButton_ = nullptr;
    TpPanTextItem* optionsText_ = nullptr;
    ktUI::WindowLayout* cancelButton_ = nullptr;
    ktUI::WindowLayout* okButton_ = nullptr;
    TpPanTextItem* okText_ = nullptr;

    TpWorksItemLayout* selected_ = nullptr;
    ktUI::WindowLayoutItem* pressed_ = nullptr;
    int mode_ = 1;
    ktString::IString resultPath_;
    kt::RefPtr<TpPaneScrolledLayoutManager> scrolled_;
    TpGalleryNotificationQueue pending_;
    kt::RefPtr<ktUI::Timer> timer_;
    bool firstShow_ = true;
    ktString::IString formatKey_;
    std::map<int, ktString::IString> formatByIndex_;
};
