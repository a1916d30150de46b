/*
 * Turns mouse events on a popup menu's rows into signals that carry the entry's id. The text row
 * builds one text item in its constructor, then redraws it in white or in its normal colour as
 * events arrive or the pointer leaves, taking the text from the entry on each draw. A separator
 * row keeps the base handling, which takes the event and emits nothing.
 */
#include "Application/Panes/TpPanePopupMenuItemLayout.h"

#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPanePopupMenuItem.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIMouseEvent.h"

namespace {

// One colour shared by the text rows, created on the first call and kept by the static reference,
// so callers only borrow the pointer.
ktUI::Color* highlightedTextColor() {
    static kt::RefPtr<ktUI::Color> white(new ktUI::Color(255, 255, 255, 255));
    return white.get();
}

} // namespace

TpPanePopupMenuItemLayout::TpPanePopupMenuItemLayout(const ktString::CString& name,
                                                     TpPanePopupMenuItem* entry)
    : ktUI::WindowLayout(name, Horizontal), entry_(entry) {}

TpPanePopupMenuItemLayout::~TpPanePopupMenuItemLayout() = default;

bool TpPanePopupMenuItemLayout::onMouse(ktUI::MouseEvent&) {
    return true;
}

TpPanePopupMenuTextItemLayout::TpPanePopupMenuTextItemLayout(const ktString::CString& name,
                                                             TpPanePopupMenuItem* entry, int width,
                                                             int height, float fontSize,
                                                             const ktString::IString& fontName,
                                                             ktUI::Color* textColor)
    : TpPanePopupMenuItemLayout(name, entry), fontSize_(fontSize), fontName_(fontName),
      textColor_(textColor) {
    ktString::CString textName;
    (void)textName.format("TextContent%d", entry ? entry->id : -1);
    kt::RefPtr<TpPanTextItem> text(new TpPanTextItem(textName));
    // The row itself has to get the mouse, since the signals are emitted from its onMouse and not
    // from the text.
    text->setInteractive(false);
    text->setSize(width, height);
    append(text.get());
    textItem_ = text.get();
    drawText(textColor_.get());
}

TpPanePopupMenuTextItemLayout::~TpPanePopupMenuTextItemLayout() = default;

// Reads the entry's text anew on each call. A null entry, or one that is not a text entry, fails
// the cast and nothing is drawn.
void TpPanePopupMenuTextItemLayout::drawText(ktUI::Color* color) {
    auto* entry = dynamic_cast<TpPanePopupMenuTextItem*>(entry_);
    if (!entry || !textItem_)
        return;
    textItem_->setText(entry->text, fontSize_, fontName_, color, 0, true, false, false, false,
                       0.0f);
}

// Each event, a release included, first emits highlighted and draws white. A final release on
// entry 3 thus gives highlighted(3), chosen(3) and then the normal colour; without an entry the id
// is -1.
bool TpPanePopupMenuTextItemLayout::onMouse(ktUI::MouseEvent& event) {
    const int id = entry_ ? entry_->id : -1;
    highlighted.emit(id);
    drawText(highlightedTextColor());
    if (event.isDown()) {
        pressed.emit(id);
    } else if (event.isFinalRelease()) {
        // The row draws again after this signal, so a handler must not destroy the row.
        chosen.emit(id);
        drawText(textColor_.get());
    }
    return true;
}

bool TpPanePopupMenuTextItemLayout::handleLeave() {
    left.emit(entry_ ? entry_->id : -1);
    drawText(textColor_.get());
    return true;
}

TpPanePopupMenuSeparatorItemLayout::TpPanePopupMenuSeparatorItemLayout(
    const ktString::CString& name, TpPanePopupMenuItem* entry)
    : TpPanePopupMenuItemLayout(name, entry) {}

TpPanePopupMenuSeparatorItemLayout::~TpPanePopupMenuSeparatorItemLayout() = default;
