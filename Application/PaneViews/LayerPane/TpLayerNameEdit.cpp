#include "Application/PaneViews/LayerPane/TpLayerNameEdit.h"

#include "Application/Panes/TpPane.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUITimer.h"

namespace {

// The caption strip of a row: 24 high along its bottom edge, starting 25
// in, as wide as the current row's caption box (118 - 25 - 4 + 8).
constexpr double kCaptionLeft = 25.0;
constexpr double kCaptionWidth = 97.0;
constexpr double kCaptionHeight = 24.0;

} // namespace

TpLayerNameEdit::TpLayerNameEdit(TpLayerPane* pane)
    : pane_(pane), startTimer_(new ktUI::Timer(0.0)) {
    ktRTB::connect(
        startTimer_->timeout,
        ktRTB::makeFunction<ktUI::Timer*, TpLayerNameEdit>(this, &TpLayerNameEdit::begin),
        connections);
}

TpLayerNameEdit::~TpLayerNameEdit() {
    startTimer_->stop();
    if (box_) {
        box_->focusChanged.disconnectObject(this);
        box_->editEnded.disconnectObject(this);
    }
}

ktUI::Rectangle TpLayerNameEdit::boxRect(const ktUI::Rectangle& row) {
    return ktUI::Rectangle(row.x() + kCaptionLeft, row.y(), kCaptionWidth, kCaptionHeight);
}

void TpLayerNameEdit::request(int32_t position) {
    requested_ = position;
    startTimer_->start();
}

void TpLayerNameEdit::begin(ktUI::Timer*) {
    startTimer_->stop();
    const int32_t position = requested_;
    requested_ = -1;
    TpLayersLayout* list = pane_->layerList();
    TpLayerLayout* row = list ? list->rowFor(position) : nullptr;
    ktUI::Rectangle rect;
    if (!row || !findItemRect(pane_, row, rect))
        return;
    if (isEditing())
        finish(true);
    const int32_t stack = getLayerPaneController()->editor()->stackHandle();
    const char* utf8 = thePaintManager().getLayerName(position, stack);
    if (!box_) {
        box_ = new ktUI::EditBox("LayerNameEditor", pane_);
        kt::RefPtr<ktUI::Color> ink(new ktUI::Color(0, 0, 0, 255));
        kt::RefPtr<ktUI::Color> paper(new ktUI::Color(255, 255, 255, 255));
        kt::RefPtr<ktUI::Color> border(new ktUI::Color(146, 175, 207, 255));
        box_->setTextColor(ink.get());
        box_->setBackgroundColor(paper.get());
        box_->setBorderColor(border.get());
        box_->setFontSize(12.0f);
    }
    position_ = position;
    box_->setText(ktString::IString(utf8 ? utf8 : "", ktString::UTF8));
    box_->setGeometry(boxRect(rect));
    // Shown and updated before it takes the focus: the update rewrites the
    // text, which would drop the selection that taking the focus makes.
    box_->setVisible(true);
    box_->update();
    (void)box_->setFocus(true);
    // Listening starts once the box has the focus, so that the activation
    // of its window on the way does not end the edit.
    box_->focusChanged.disconnectObject(this);
    box_->editEnded.disconnectObject(this);
    ktRTB::connect(box_->focusChanged,
                   ktRTB::makeFunction<ktUI::EditBox*, bool, TpLayerNameEdit>(
                       this, &TpLayerNameEdit::onFocusChanged),
                   connections);
    ktRTB::connect(box_->editEnded,
                   ktRTB::makeFunction<bool, TpLayerNameEdit>(this, &TpLayerNameEdit::onEditEnded),
                   connections);
}

void TpLayerNameEdit::finish(bool rename) {
    if (!isEditing() || !box_)
        return;
    const int32_t position = position_;
    position_ = -1;
    box_->focusChanged.disconnectObject(this);
    box_->editEnded.disconnectObject(this);
    const ktString::IString name = box_->text();
    box_->setVisible(false);
    (void)box_->setFocus(false);
    TpLayerPaneController* controller = getLayerPaneController();
    // An emptied box keeps the old name: a layer without a name would show
    // no caption to double-click again.
    if (rename && name.length() > 0)
        (void)controller->editor()->renameLayer(position, name);
    controller->showLayer(true);
}

void TpLayerNameEdit::onFocusChanged(ktUI::EditBox*, bool hasFocus) {
    if (!hasFocus)
        finish(true);
}

void TpLayerNameEdit::onEditEnded(bool accepted) {
    finish(accepted);
}
