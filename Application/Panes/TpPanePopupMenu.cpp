/*
 * Keeps the menu's entries and its last chosen and highlighted ids, and makes the configuration
 * and the window when they are first needed. Showing and hiding are passed to that window, which
 * reads the entries and sizes back from here and reports the user's choice through the setters and
 * emitters.
 */
#include "Application/Panes/TpPanePopupMenu.h"

#include "Application/Panes/TpPanePopupMenuImpl.h"

TpPanePopupMenu::TpPanePopupMenu(ktUI::Window* owner) : owner_(owner) {}

TpPanePopupMenu::~TpPanePopupMenu() {
    // The window points back to this menu without owning it, so it is closed before the menu goes.
    if (window_)
        window_->close();
}

void TpPanePopupMenu::addTextItem(const ktString::IString& text) {
    kt::RefPtr<TpPanePopupMenuItem> entry(new TpPanePopupMenuTextItem(text));
    // Text rows and separators share one count from 0: text, separator, text get 0, 1, 2.
    entry->id = nextId_++;
    items_.pushBack(entry);
}

void TpPanePopupMenu::addSeparator() {
    kt::RefPtr<TpPanePopupMenuItem> entry(new TpPanePopupMenuSeparatorItem);
    entry->id = nextId_++;
    items_.pushBack(entry);
}

TpPanePopupMenuItem* TpPanePopupMenu::findItem(int id) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->id == id)
            return items_[i].get();
    return nullptr;
}

ktString::IString TpPanePopupMenu::selectedText() {
    // The fallback is stored, so chosenId() changes too, but chosen is not emitted.
    if (chosenId_ < 0) {
        for (int i = 0; i < items_.size(); ++i) {
            if (items_[i]->isText()) {
                chosenId_ = items_[i]->id;
                break;
            }
        }
    }
    // An id that is unknown or belongs to a separator makes the cast null and the text empty.
    auto* entry = dynamic_cast<TpPanePopupMenuTextItem*>(findItem(chosenId_));
    return entry ? entry->text : ktString::IString();
}

TpPanePopupMenuConfig* TpPanePopupMenu::config() {
    if (!config_)
        config_ = new TpPanePopupMenuConfig;
    return config_.get();
}

TpPanePopupMenuImpl* TpPanePopupMenu::window() {
    if (!window_)
        window_ = new TpPanePopupMenuImpl(this, owner_);
    return window_.get();
}

void TpPanePopupMenu::showAt(int x, int y) {
    window()->showAt(x, y);
}

void TpPanePopupMenu::hide() {
    window()->hide();
}

bool TpPanePopupMenu::isShown() const {
    return window_ && window_->isShown();
}

int TpPanePopupMenu::width() {
    return config()->width;
}

// With the default sizes, three rows and one separator give 3 * 20 + 1 * 8 + 2 * 1 = 70.
int TpPanePopupMenu::height() {
    int rows = 0, separators = 0;
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i]->isText())
            ++rows;
        else if (items_[i]->isSeparator())
            ++separators;
    }
    TpPanePopupMenuConfig* c = config();
    return rows * c->rowHeight + separators * c->separatorHeight + 2 * c->borderWidth;
}

// Appends to out without clearing it first.
void TpPanePopupMenu::items(ktDynArrayOf<kt::RefPtr<TpPanePopupMenuItem>>& out) const {
    for (int i = 0; i < items_.size(); ++i)
        out.pushBack(items_[i]);
}
