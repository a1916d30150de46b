#pragma once

#include "Application/Panes/TpPanePopupMenuConfig.h"
#include "Application/Panes/TpPanePopupMenuItem.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRTBSignal.h"

class TpPanePopupMenuImpl;

namespace ktUI {
class Window;
}

/// A popup list of text rows and separators shown in a pane window of its
/// own at a screen point: the row under the pointer is highlighted and
/// reported, releasing the button over a row chooses it and hides the
/// menu, and the menu hides when its window loses activation. The rows are
/// built when the menu is first shown; entries added later are not listed.
/// Threads: UI thread only.
class TpPanePopupMenu : public ktUI::Entity {
public:
    explicit TpPanePopupMenu(ktUI::Window* owner);
    ~TpPanePopupMenu() override;

    ktRTB::SignalOf<int> chosen;
    ktRTB::SignalOf<int> highlighted;

    void addTextItem(const ktString::IString& text);
    void addSeparator();
    TpPanePopupMenuItem* findItem(int id) const;
    /// The chosen entry's text (the first text entry when none was chosen);
    /// empty when there is no text entry.
    ktString::IString selectedText();
    int chosenId() const { return chosenId_; }
    void setChosenId(int id) { chosenId_ = id; }
    int highlightedId() const { return highlightedId_; }
    void setHighlightedId(int id) { highlightedId_ = id; }
    void emitChosen() { chosen.emit(chosenId_); }
    void emitHighlighted() { highlighted.emit(highlightedId_); }

    TpPanePopupMenuConfig* config();
    TpPanePopupMenuImpl* window();
    /// Shows the menu with its lower-left corner at the point (toolkit
    /// screen coordinates, y up).
    void showAt(int x, int y);
    void hide();
    bool isShown() const;
    int width();
    /// Rows and separators plus the border above and below.
    int height();
    void items(ktDynArrayOf<kt::RefPtr<TpPanePopupMenuItem>>& out) const;
    ktUI::Window* owner() const { return owner_; }

private:
    ktDynArrayOf<kt::RefPtr<TpPanePopupMenuItem>> items_;
    kt::RefPtr<TpPanePopupMenuConfig> config_;
    kt::RefPtr<TpPanePopupMenuImpl> window_;
    int chosenId_ = -1;
    int highlightedId_ = -1;
    ktUI::Window* owner_;
    int nextId_ = 0;
};
