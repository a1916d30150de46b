#pragma once

#include "Components/Base/Utility/ktRefPtr.h"

class TpPane;

namespace ktUI {
class FakeMainWindow;
}

/// The one owner of the program's panes: eight slots, each made on the
/// first request of its kind and all destroyed together, before the main
/// window they belong to (the main window's destructor asks for it).
///
///   slot 0 tool pane        1 brush pane     3 layer pane
///        4 widget test pane 6 notifications  7 gallery window
///
/// Slots 2 and 5 stay empty. Panes are made, not opened: their controllers
/// open them on first show. No pane is requested after destroyAllPanes.
/// Threads: UI thread only.
class TpPaneMgr {
public:
    enum Slot : int {
        ToolPane = 0,
        BrushPane = 1,
        LayerPane = 3,
        TestPane = 4,
        NotificationPane = 6,
        GalleryWindow = 7,
        SlotCount = 8,
    };

    TpPaneMgr();
    ~TpPaneMgr();
    TpPaneMgr(const TpPaneMgr&) = delete;
    TpPaneMgr& operator=(const TpPaneMgr&) = delete;

    /// The pane in the slot when it is a T; otherwise a new T stored there.
    template <class T> T* pane(int slot) {
        if (T* held = dynamic_cast<T*>(paneAt(slot)))
            return held;
        T* made = new T;
        store(slot, made);
        return made;
    }
    /// The pane in the slot, or null.
    TpPane* paneAt(int slot) const;
    /// Closes and lets go of every pane, slot 0 to 7.
    void destroyAllPanes();

private:
    void store(int slot, TpPane* pane);

    kt::RefPtr<TpPane> panes_[SlotCount];
};

/// The manager, made on first use and destroyed at exit.
TpPaneMgr* getPaneManager();

/// The pane interface is on unless "KLV_HIDE_PANE_UI" is set (to anything);
/// the older palettes are on when "KLV_SHOW_PALETTE_UI" is set. Both are
/// read on every call.
bool isPaneUIEnabled();
bool isPaletteUIEnabled();

/// The toolkit's main window of the program: the panes belong to it, and
/// it destroys them before it goes.
kt::RefPtr<ktUI::FakeMainWindow> makePaneMainWindow();
