/*
 * Lays out sliders, scroll bars, a drop list and two grips in one horizontal root layout, puts an
 * edit box over them, and connects the slider and edit box signals to handlers that print. The
 * control pointers stay null until initialize has run. Pointer events are offered to the sliders
 * and scroll bars in interceptMouse, while onPress serves the close button and the drop list.
 * Releasing a slider also shows or hides the edit box, so the two kinds of control are linked. The
 * controller looks the pane up in the pane manager and keeps itself attached to it.
 */
#include "Application/PaneViews/TestPane/TpTestPane.h"

#include "Application/Panes/TpPaneDropList.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Panes/TpPaneScrollBar.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUISlider.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <cstdio>

namespace {

// The returned reference lives to the end of the calling statement, so the raw pointer a caller
// takes with get() is valid throughout the setter call it is passed to.
kt::RefPtr<ktUI::Color> testColor(int r, int g, int b, int a) {
    return kt::RefPtr<ktUI::Color>(new ktUI::Color(r, g, b, a));
}

} // namespace

TpTestPane::TpTestPane() {
    setColor(new ktUI::Color(1, 198, 255, 255));
}

TpTestPane::~TpTestPane() = default;

// Builds in the order the layout shows the parts, from left to right: left grip, horizontal
// controls, vertical controls, drop list, right grip. Signals are connected only after the
// starting values are set.
void TpTestPane::initialize() {
    TpPane::initialize();
    ktUI::RootWindowLayout* root = rootLayout();
    root->setOrientation(ktUI::WindowLayout::Horizontal);

    leftGrip_ = new ktUI::WindowLayoutItem("TestPane.LeftGrip");
    leftGrip_->setSize(18, 250);
    root->append(leftGrip_);

    auto* column = new ktUI::WindowLayout("testPane.vertical_rl", ktUI::WindowLayout::Vertical);
    hSlider_ = new ktUI::Slider("klv.testPane.h_slider", 0);
    hSlider_->setSize(150, 30);
    hSlider_->setMargins(10, 5, 10, 10);
    hSlider_->setValue(50);
    column->append(hSlider_);
    // The last argument is the direction, 0 for horizontal and 1 for vertical, as for the sliders.
    // The content length of 750 exceeds the length of either bar, 150 and 200.
    hScrollBar_ = new TpPaneScrollBar(this, "klv.testPane.h_scrollBar", 0);
    hScrollBar_->setMargins(10, 5, 10, 140);
    hScrollBar_->setThickness(10);
    hScrollBar_->setLength(150);
    hScrollBar_->setContentLength(750);
    column->append(hScrollBar_);
    root->append(column);

    auto* row = new ktUI::WindowLayout("testPane.horizontal_rl", ktUI::WindowLayout::Horizontal);
    vSlider_ = new ktUI::Slider("klv.testPane.v_slider", 1);
    vSlider_->setSize(20, 200);
    vSlider_->setMargins(10, 5, 10, 5);
    vSlider_->setValue(50);
    row->append(vSlider_);
    vScrollBar_ = new TpPaneScrollBar(this, "klv.testPane.v_scrollBar", 1);
    vScrollBar_->setMargins(100, 5, 10, 5);
    vScrollBar_->setThickness(10);
    vScrollBar_->setLength(200);
    vScrollBar_->setContentLength(750);
    row->append(vScrollBar_);
    root->append(row);

    // Size, margins and font are set before build, and the items are added after it.
    dropList_ = new TpPaneDropList("dropList", this);
    dropList_->setWidth(200);
    dropList_->setHeight(30);
    dropList_->setMargins(10, 50, 0, 100);
    dropList_->setFontName(u"Microsoft Sans Serif");
    dropList_->setFontSize(12);
    (void)dropList_->build();
    for (const char16_t* name : {u"Ada", u"Basil", u"Cora", u"Dmitri", u"Edda", u"Finn", u"Greta"})
        dropList_->addItem(name);
    root->append(dropList_);

    // A layout and not a plain item like the left grip, because it has to hold the close button.
    rightGrip_ = new ktUI::WindowLayout("TestPane.RightGrip", ktUI::WindowLayout::Horizontal);
    rightGrip_->setInteractive(true);
    closeButton()->setMargins(2, 2, 1, 234);
    rightGrip_->append(closeButton());
    root->append(rightGrip_);

    // The edit box is not appended to the root layout: it has its own rectangle, 150 by 30 at 25,
    // 120, and the pane holds it through a counted reference.
    editBox_ = new ktUI::EditBox("klv.testPane.editBox1", this);
    editBox_->setGeometry(ktUI::Rectangle(25, 120, 150, 30));
    editBox_->setFontSize(20);
    editBox_->setBackgroundColor(testColor(50, 50, 50, 50).get());
    editBox_->setBorderColor(testColor(220, 150, 100, 250).get());
    editBox_->setText(u"sample editbox.");

    // The starting values and the sample text were set above, before these connections, so setting
    // them prints nothing. Both sliders share the same handlers, which tell them apart by the
    // slider argument.
    for (ktUI::Slider* slider : {hSlider_, vSlider_}) {
        ktRTB::connect(slider->pressed,
                       ktRTB::makeFunction<ktUI::Slider*, bool, TpTestPane>(
                           this, &TpTestPane::onSliderPressed),
                       connections);
        ktRTB::connect(
            slider->valueChanged,
            ktRTB::makeFunction<ktUI::Slider*, int, TpTestPane>(this, &TpTestPane::onSliderValue),
            connections);
    }
    ktRTB::connect(
        editBox_->textChanged,
        ktRTB::makeFunction<ktUI::EditBox*, TpTestPane>(this, &TpTestPane::onEditBoxTextChanged),
        connections);
    ktRTB::connect(editBox_->focusChanged,
                   ktRTB::makeFunction<ktUI::EditBox*, bool, TpTestPane>(
                       this, &TpTestPane::onEditBoxActivated),
                   connections);

    // defaultPosition reads the size of the root to centre it, so the layout is brought up to date
    // first.
    root->update();
    ktLinear::Point2d place{0.0, 0.0};
    (void)defaultPosition(place);
    root->setPosition(place.x, place.y);
}

// Centres the pane across the main window and puts its top edge at half the height. With a frame
// at 0, 0 of 1000 by 600 and a root 400 wide, the result is 300, 300. Without a main window the
// sums use a default rectangle, and the answer is still true.
bool TpTestPane::defaultPosition(ktLinear::Point2d& position) {
    ktUI::Factory* factory = ktUI::Factory::instance();
    ktUI::Window* host = factory ? factory->mainWindow() : nullptr;
    ktUI::Rectangle frame;
    if (host)
        host->frame(frame);
    position = ktLinear::Point2d{frame.x() + (frame.width() - rootLayout()->size().x) / 2,
                                 frame.y() + frame.height() / 2};
    return true;
}

// The null test matters before initialize, when both grips are null and a null item would
// otherwise match them.
bool TpTestPane::isDragHandle(ktUI::WindowLayoutItem* item) {
    return item && (item == leftGrip_ || item == rightGrip_);
}

// The first control that takes the event ends the search and is redrawn; the controls after it do
// not see that event.
bool TpTestPane::interceptMouse(ktUI::MouseEvent& event) {
    // The sliders and scroll bars take the pointer first.
    for (ktUI::WindowLayoutItem* control : {static_cast<ktUI::WindowLayoutItem*>(hSlider_),
                                            static_cast<ktUI::WindowLayoutItem*>(vSlider_),
                                            static_cast<ktUI::WindowLayoutItem*>(hScrollBar_),
                                            static_cast<ktUI::WindowLayoutItem*>(vScrollBar_)}) {
        if (control && control->handleMouse(event)) {
            invalidateItem(control, false, false);
            return true;
        }
    }
    // A left press that no slider or scroll bar took removes the focus from the edit box. The
    // answer is still false, so the press is not used up here.
    if (event.isInitialPress() && event.button() == ktUI::MouseButton::Left && editBox_)
        (void)editBox_->setFocus(false);
    return false;
}

bool TpTestPane::onPress(ktUI::MouseEvent& event) {
    if (pressCloseButton(event))
        return true;
    ktUI::WindowLayoutItem* item = itemAt(event.position());
    pressed_ = item;
    // An item with the drop list's name counts as the drop list too, and the event goes to
    // dropList_ itself in both cases.
    if (item == dropList_ || (item && dropList_ && item->name() == dropList_->name()))
        return dropList_->handleMouse(event);
    return false;
}

bool TpTestPane::onRelease(ktUI::MouseEvent&) {
    pressed_ = nullptr;
    return false;
}

bool TpTestPane::onPaneWheel(ktUI::WheelEvent& event) {
    // The format drops the decimals, so a delta of 120 prints as 120. Flushing makes the line
    // appear at once even when standard output is a pipe or a file.
    std::printf("onMouseWheel Event - delta: %.f\n", event.delta());
    std::fflush(stdout);
    return true;
}

// Both formats take the slider's name as their one argument, so the choice between them is free.
// Only the release toggles the edit box, and a box that has just been shown gets the focus.
void TpTestPane::onSliderPressed(ktUI::Slider* slider, bool down) {
    std::printf(down ? "you are pressing down the slider: %s\n"
                     : "you are pressing up the slider: %s\n",
                slider->name().asChar());
    std::fflush(stdout);
    if (!down && editBox_) {
        const bool show = !editBox_->isVisible();
        editBox_->setVisible(show);
        if (show)
            (void)editBox_->setFocus(true);
    }
}

void TpTestPane::onSliderValue(ktUI::Slider* slider, int value) {
    std::printf("the slider [%s] tick-position is %d\n", slider->name().asChar(), value);
    std::fflush(stdout);
}

void TpTestPane::onEditBoxTextChanged(ktUI::EditBox* box) {
    std::printf("OnEditBoxTextChanged <%s> Text: %s \n", box->name().asChar(),
                box->text().asUTF8());
    std::fflush(stdout);
}

// Only the alpha values change: 50 and 250 when active, the same look initialize gives, and 10 and
// 150 when not.
void TpTestPane::onEditBoxActivated(ktUI::EditBox* box, bool active) {
    std::printf("onEditBoxActivated <%s> activated: %d  \n", box->name().asChar(), active ? 1 : 0);
    std::fflush(stdout);
    box->setBackgroundColor(testColor(50, 50, 50, active ? 50 : 10).get());
    box->setBorderColor(testColor(220, 150, 100, active ? 250 : 150).get());
}

TpTestPaneController::TpTestPaneController() {
    pane()->setController(this);
}

ktUI::Window* TpTestPaneController::window() {
    return pane();
}

// Asks the manager on each call instead of keeping a pointer, and attaches this controller again
// if the pane has another one or none.
TpTestPane* TpTestPaneController::pane() {
    TpTestPane* testPane = getPaneManager()->pane<TpTestPane>(TpPaneMgr::TestPane);
    if (testPane->TpPane::controller() != this)
        testPane->setController(this);
    return testPane;
}

// The controller is built on the first call, and its constructor already fetches the pane, so the
// pane manager must be ready by then.
TpTestPaneController* getTestPaneController() {
    static TpTestPaneController controller;
    return &controller;
}
