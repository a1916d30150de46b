/*
 * Builds and runs the gallery pane, in which the user opens, deletes or names a work. initialize
 * builds the layout tree; a show sets the buttons for mode_ (1 saves, other values open), then
 * starts watching and the timer, and a hide undoes this. Change notifications only enter pending_,
 * and a timer tick then rebuilds the grid from the controller's list. Presses and typing keep
 * selected_ and resultPath_ up to date; accepting, cancelling and the local-browser button end the
 * modal run with 1, 0 and -1. Layout y coordinates grow upward, which the scrolling sums rely on.
 */
#include "Application/Online/TpGalleryWindow.h"

#include "Application/Online/TpGalleryWindowController.h"
#include "Application/Online/TpWorksItemInfoLayout.h"
#include "Application/Online/TpWorksItemLayout.h"
#include "Application/Online/TpWorksLineGroupLayout.h"
#include "Application/Online/TpWorksLineLayout.h"
#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPaneDropList.h"
#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Application/Panes/TpPanePopupMenu.h"
#include "Application/Panes/TpPaneScrollBar.h"
#include "Application/Panes/TpPaneScrolledLayoutManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIKeyEvent.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <algorithm>
#include <utility>

using ktString::IString;

namespace {

const char16_t kWindowFont[] = u"Microsoft Sans Serif";
constexpr int kWindowBand = 15;
constexpr int kMiddleWidth = TpGalleryWindow::kWidth - 2 * kWindowBand; // 790
constexpr int kContainerHeight = TpGalleryWindow::kViewportHeight;
// Row of the default format in the drop list, set by buildFormatList and kept outside the window
// because defaultFormatIndex is static. It is -1 when there are no formats, so it is tested for >=
// 0 before use as a row.
int galleryDefaultIndex = 0;

// The result is a counted pointer: callers must hold it while they pass on the raw pointer from
// get().
kt::RefPtr<ktUI::Color> windowColour(int r, int g, int b, int a = 255) {
    return kt::RefPtr<ktUI::Color>(new ktUI::Color(r, g, b, a));
}

// The English text is itself the lookup key, so changing a literal at a call changes which
// translation is looked up.
IString windowText(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

TpPaneGenericItemRep* windowLook(const char* name, const char16_t* normal, const char16_t* over,
                           const char16_t* pressed, const char16_t* disabled) {
    auto* rep = new TpPaneGenericItemRep(name);
    rep->setStateImageNames(IString(normal), IString(over), IString(pressed), IString(disabled));
    return rep;
}

TpPaneGenericItemRep* windowLook(const char* name, const char16_t* picture) {
    return windowLook(name, picture, picture, picture, picture);
}

ktUI::WindowLayout* windowLayout(const char* name, int orientation, int x, int y, int w, int h) {
    auto* made = new ktUI::WindowLayout(name, orientation);
    made->setPosition(x, y);
    made->setSize(w, h);
    return made;
}

TpPanTextItem* windowTextItem(const char* name, const IString& shown, float size, ktUI::Color* ink,
                    int style, int x, int y, int w, int h) {
    auto* item = new TpPanTextItem(name);
    // Texts take no input; isDragHandle and onRelease compare against the layout that holds the
    // text, such as okButton_ and not okText_.
    item->setInteractive(false);
    item->setPosition(x, y);
    item->setSize(w, h);
    item->setText(shown, size, IString(kWindowFont), ink, style, false, false, false, false, 0.0f);
    return item;
}

// Searches depth first, and the tree's own root counts as within. Callers make sure that item is
// not null, since two null arguments would compare equal and answer true.
bool windowIsWithin(ktUI::WindowLayoutItem* tree, ktUI::WindowLayoutItem* item) {
    if (tree == item)
        return true;
    if (!tree || !tree->isLayout())
        return false;
    auto* parent = static_cast<ktUI::WindowLayout*>(tree);
    for (int i = 0; i < parent->childCount(); ++i)
        if (windowIsWithin(parent->childAt(i), item))
            return true;
    return false;
}

// The near edges belong to the rectangle and the far ones do not: with x 20 and width 150, 20 is
// inside and 170 is outside, so two items that touch never both contain a point.
bool windowContains(const ktUI::Rectangle& r, const ktLinear::Point2d& p) {
    return p.x >= r.x() && p.y >= r.y() && p.x < r.x() + r.width() && p.y < r.y() + r.height();
}

} // namespace

TpGalleryWindow::TpGalleryWindow()
    : scrolled_(new TpPaneScrolledLayoutManager), timer_(new ktUI::Timer(0.1)) {
    // The timer is only prepared here; didShow starts it and willHide stops it, so a hidden
    // gallery does not refresh.
    timer_->setRepeating(true);
    ktRTB::connect(timer_->timeout,
                   ktRTB::makeFunction<ktUI::Timer*, TpGalleryWindow>(this,
                                                                      &TpGalleryWindow::onTimer),
                   connections);
    // No pane colour: the frame would fill the whole window with it at
    // every paint, wiping what a partial update keeps. The shadows and
    // strips cover the window themselves.
    setColor(nullptr);
    setLayered(true);
    setGeometry(ktUI::Rectangle(0, 0, kWidth, kHeight));
}

TpGalleryWindow::~TpGalleryWindow() {
    timer_->stop();
}

TpGalleryWindowController* TpGalleryWindow::galleryController() const {
    return TpGalleryWindowController::instance();
}

int TpGalleryWindow::defaultFormatIndex() {
    return galleryDefaultIndex;
}

ktUI::Rectangle TpGalleryWindow::initialRect(const ktUI::Rectangle& host) {
    return ktUI::Rectangle(host.x() + (host.width() - kWidth) / 2,
                           host.y() + (host.height() - kHeight) / 2, kWidth, kHeight);
}

// No stored position is read: the place is worked out afresh as the centre of the main window, and
// the answer is true in every case. Without a main window the frame stays as constructed. For a
// host at x 0 that is 1920 wide, the 820 wide window lands at x (1920 - 820) / 2 = 550.
bool TpGalleryWindow::savedGeometry(ktUI::Rectangle& geometry) {
    ktUI::Factory* factory = ktUI::Factory::instance();
    ktUI::Window* host = factory ? factory->mainWindow() : nullptr;
    ktUI::Rectangle frame;
    if (host)
        host->frame(frame);
    geometry = initialRect(frame);
    return true;
}

void TpGalleryWindow::initialize() {
    TpPane::initialize();
    // The shadows make the frame: the corners stay square.
    style()->topLeftRadius = 0;
    style()->topRightRadius = 0;
    style()->bottomLeftRadius = 0;
    style()->bottomRightRadius = 0;
    // The tree has to exist before the root layout is updated; the geometry set last replaces the
    // constructor's provisional one at 0, 0.
    build();
    rootLayout()->update();
    ktUI::Rectangle place;
    (void)savedGeometry(place);
    setGeometry(place);
}

void TpGalleryWindow::buildFrame() {
    root_ = windowLayout("MyRoot", ktUI::WindowLayout::Horizontal, 0, 0, kWidth, kHeight);
    ktUI::WindowLayout* left = windowLayout("LeftShadow", 0, 0, 0, kWindowBand, kHeight);
    left->setRep(windowLook("LeftShadowRep", u"gallery_border_left.png"));
    ktUI::WindowLayout* middle = windowLayout("MiddleRootArea", 1, kWindowBand, 0, kMiddleWidth, kHeight);
    ktUI::WindowLayout* right = windowLayout("RightShadow", 0, kWidth - kWindowBand, 0, kWindowBand, kHeight);
    right->setRep(windowLook("RightShadowRep", u"gallery_border_right.png"));
    root_->append(left);
    root_->append(middle);
    root_->append(right);
    ktUI::WindowLayout* top = windowLayout("TopShadow", 0, 0, kHeight - kWindowBand, kMiddleWidth, kWindowBand);
    top->setRep(windowLook("TopShadowRep", u"gallery_border_top.png"));
    ktUI::WindowLayout* background =
        windowLayout("Background", 1, 0, kWindowBand, kMiddleWidth, kHeight - 2 * kWindowBand);
    ktUI::WindowLayout* bottom = windowLayout("BottomShadow", 0, 0, 0, kMiddleWidth, kWindowBand);
    bottom->setRep(windowLook("BottomShadowRep", u"gallery_border_bottom.png"));
    // Each prepend goes in front, so the middle area ends up as bottom, background, top, from low
    // y to high. build relies on this when it takes the background as child 1 of child 1 of root_.
    middle->prepend(top);
    middle->prepend(background);
    middle->prepend(bottom);
    rootLayout()->append(root_);
}

// Stacks the background from the bottom up: the operation panel from 0 to 85, the grid from 85,
// the information strip from 514 to 570 and the title from 570 to 590. The positions are fixed
// numbers, so a new height for one part has to be carried over to its neighbours.
void TpGalleryWindow::build() {
    buildFrame();
    auto* background = static_cast<ktUI::WindowLayout*>(
        static_cast<ktUI::WindowLayout*>(root_->childAt(1))->childAt(1));
    const kt::RefPtr<ktUI::Color> grey = windowColour(89, 89, 89);

    title_ = windowLayout("GalleryWindow.Title", 0, 0, 570, kMiddleWidth, 20);
    title_->setInteractive(true);
    TpPaneGenericItemRep* titleLook = windowLook("TitleRep", u"gallery_title_bg.png");
    // The title bar's picture is a vertical band: tiled, it spans the width.
    titleLook->setImageMode(ktUI::GenericLayoutItemRep::Tile);
    title_->setRep(titleLook);
    title_->append(windowTextItem("TitleText", windowText(u"Quillmere Gallery (Verniq Vault)"), 10.0f,
                        grey.get(), 1, 20, 0, 750, 20));
    closeButton()->setPosition(770, 3);
    title_->append(closeButton());

    worksInfo_ = new TpWorksItemInfoLayout("WorksInfo");
    worksInfo_->setPosition(0, 514);
    worksInfo_->setSize(kMiddleWidth, 56);
    worksInfo_->setRep(windowLook("WorksInfoRep", u"gallery_info_top_bg.png"));

    worksContainer_ = windowLayout("WorksContainer", 0, 0, 85, kMiddleWidth, kContainerHeight);
    auto* containerLook = new ktUI::GenericLayoutItemRep("WorksContainerRep");
    // One colour for all four states keeps the grid's background the same whatever state the
    // container is in.
    const kt::RefPtr<ktUI::Color> works = windowColour(246, 246, 246);
    containerLook->setColors(works.get(), works.get(), works.get(), works.get());
    worksContainer_->setRep(containerLook);
    // The first list of works is read here, which is why didShow skips reloadWorks on the first
    // show.
    lineGroup_ =
        new TpWorksLineGroupLayout("WorksLineGroup", galleryController()->items(), kContainerHeight);
    lineGroup_->setPosition(0, 0);
    worksContainer_->append(lineGroup_);
    scrollBar_ = new TpPaneScrollBar(this, "ScrollBar", 1);
    scrollBar_->setPosition(worksLineWidth() + 5, 0);
    scrollBar_->setLength(kContainerHeight);
    // Paging, wheel and thumb all end in onScroll, which reads the value as a fraction from 0 at
    // the top of the list to 1 at the bottom.
    for (ktRTB::SignalOf<ktUI::ScrollBar*, double>* signal :
         {&scrollBar_->nextPagePressed, &scrollBar_->prevPagePressed, &scrollBar_->wheelScrolled,
          &scrollBar_->thumbDragged})
        ktRTB::connect(*signal,
                       ktRTB::makeFunction<ktUI::ScrollBar*, double, TpGalleryWindow>(
                           this, &TpGalleryWindow::onScroll),
                       connections);
    worksContainer_->append(scrollBar_);
    resetScrollBar();
    registerLineGroup();

    operationPanel_ = windowLayout("OperationPanel", 0, 0, 0, kMiddleWidth, 85);
    operationPanel_->setRep(windowLook("OperationPanelRep", u"gallery_bottom_bg.png"));
    goToLocal_ = windowLayout("GoToLocalBrowser", 0, 20, 20, 150, 32);
    goToLocal_->setInteractive(true);
    goToLocal_->setRep(windowLook("GoToLocalBrowserRep", u"gallery_go2browser_normal.png",
                            u"gallery_go2browser_over.png", u"gallery_go2browser_press.png",
                            u"gallery_go2browser_normal.png"));
    goToLocal_->append(windowTextItem("GoToLocalText", windowText(u"Go to Local Browser"), 9.0f, grey.get(),
                            1, 0, 0, 150, 32));
    operationPanel_->append(goToLocal_);

    // The open and save panels share this area at the same position, so only one may be visible at
    // a time; mode_ decides which.
    openOrSave_ = windowLayout("OpenOrSave", 0, 190, 0, 350, 73);
    openPanel_ = windowLayout("OpenOperation", 0, 0, 0, 350, 73);
    auto* deleteItem = new ktUI::WindowLayoutItem("DeleteButton");
    deleteItem->setPosition(15, 22);
    deleteItem->setSize(29, 29);
    deleteItem->setInteractive(true);
    deleteItem->setRep(windowLook("DeleteRep", u"gallery_delete_normal.png", u"gallery_delete_over.png",
                            u"gallery_delete_press.png", u"gallery_delete_disabled.png"));
    deleteButton_ = deleteItem;
    openPanel_->append(deleteItem);
    openOrSave_->append(openPanel_);
    buildSavePanel(openOrSave_);
    operationPanel_->append(openOrSave_);

    cancelButton_ = windowLayout("CancelButton", 0, 560, 20, 95, 32);
    cancelButton_->setInteractive(true);
    cancelButton_->setRep(windowLook("CancelRep", u"gallery_cancel_normal.png",
                               u"gallery_cancel_over.png", u"gallery_cancel_press.png",
                               u"gallery_cancel_normal.png"));
    cancelButton_->append(
        windowTextItem("CancelText", windowText(u"Cancel"), 9.0f, grey.get(), 1, 0, 0, 95, 32));
    operationPanel_->append(cancelButton_);
    okButton_ = windowLayout("OKButton", 0, 675, 20, 95, 32);
    okButton_->setInteractive(true);
    okButton_->setRep(windowLook("OKRep", u"gallery_ok_normal.png", u"gallery_ok_over.png",
                           u"gallery_ok_press.png", u"gallery_ok_disabled.png"));
    const kt::RefPtr<ktUI::Color> white = windowColour(255, 255, 255);
    okText_ = windowTextItem("OKText", windowText(u"Save"), 9.0f, white.get(), 1, 0, 0, 95, 32);
    okButton_->append(okText_);
    operationPanel_->append(okButton_);

    background->prepend(title_);
    background->prepend(worksInfo_);
    background->prepend(worksContainer_);
    background->prepend(operationPanel_);
    updateModeLabels();
}

void TpGalleryWindow::buildSavePanel(ktUI::WindowLayout* holder) {
    const kt::RefPtr<ktUI::Color> grey = windowColour(89, 89, 89);
    savePanel_ = windowLayout("SaveOperation", 1, 0, 0, 350, 73);
    ktUI::WindowLayout* topLine = windowLayout("TopLineOfSave", 0, 0, 36, 350, 36);
    topLine->append(windowTextItem("SaveAsText", windowText(u"Save As:"), 9.0f, grey.get(), 0, 0, 7, 95, 21));
    ktUI::WindowLayout* frame = windowLayout("EditorContainerLayout", 0, 95, 7, 255, 25);
    frame->setRep(windowLook("EditorContainerRep", u"gallery_inputbox.png"));
    editorLayout_ = windowLayout("EditorLayout", 0, 8, 5, 239, 15);
    frame->append(editorLayout_);
    topLine->append(frame);
    ktUI::WindowLayout* bottomLine = windowLayout("BottomLineOfSave", 0, 0, 0, 350, 36);
    bottomLine->append(
        windowTextItem("FileFormatText", windowText(u"File Format:"), 8.0f, grey.get(), 0, 0, 14, 95, 21));
    ktUI::WindowLayout* format = windowLayout("FileFormat", 0, 95, 14, 128, 21);
    buildFormatList(format);
    bottomLine->append(format);
    optionsButton_ = windowLayout("OptionsButton", 0, 257, 14, 93, 21);
    optionsButton_->setInteractive(true);
    optionsButton_->setRep(windowLook("OptionsRep", u"gallery_option_normal.png",
                                u"gallery_option_over.png", u"gallery_option_press.png",
                                u"gallery_option_normal.png"));
    optionsText_ = windowTextItem("OptionsText", windowText(u"Options..."), 8.0f, grey.get(), 1, 0, 0, 93, 21);
    optionsButton_->append(optionsText_);
    bottomLine->append(optionsButton_);
    savePanel_->prepend(topLine);
    savePanel_->prepend(bottomLine);
    holder->append(savePanel_);

    // The edit box is not appended to the layout tree: editorLayout_ only marks its place inside
    // the frame picture, and updateEditor moves the box onto it. It stays hidden until then, and
    // its border is transparent so that the picture supplies the visible edge.
    editor_ = new ktUI::EditBox("Editor", this);
    const kt::RefPtr<ktUI::Color> white = windowColour(255, 255, 255);
    const kt::RefPtr<ktUI::Color> clear = windowColour(255, 255, 255, 0);
    editor_->setTextColor(grey.get());
    editor_->setBackgroundColor(white.get());
    editor_->setBorderColor(clear.get());
    editor_->setFontName(IString(kWindowFont));
    editor_->setFontSize(15.0f);
    editor_->setVisible(false);
    ktRTB::connect(editor_->textChanged,
                   ktRTB::makeFunction<ktUI::EditBox*, TpGalleryWindow>(
                       this, &TpGalleryWindow::onNameEdited),
                   connections);
    ktRTB::connect(
        editor_->editEnded,
        ktRTB::makeFunction<bool, TpGalleryWindow>(this, &TpGalleryWindow::onNameEditEnded),
        connections);
}

void TpGalleryWindow::buildFormatList(ktUI::WindowLayout* parent) {
    dropList_ = new TpPaneDropList("dropList", this);
    dropList_->setPosition(0, 0);
    dropList_->setWidth(111);
    dropList_->setHeight(19);
    dropList_->setTextPosition(5, 0);
    dropList_->setBorderWidth(1);
    dropList_->setFontSize(8);
    dropList_->setFontName(IString(kWindowFont));
    const kt::RefPtr<ktUI::Color> grey = windowColour(89, 89, 89);
    dropList_->setTextColor(grey.get());
    (void)dropList_->build();
    dropList_->setSize(128, 21);
    dropList_->setRep(windowLook("FileFormatRep", u"gallery_format_normal.png",
                           u"gallery_format_over.png", u"gallery_format_press.png",
                           u"gallery_format_normal.png"));
    const ktDynArrayOf<IString> keys = galleryController()->formatKeys();
    const TpGalleryFormatMap formats = galleryController()->formats();
    galleryDefaultIndex = keys.size() - 1;
    formatByIndex_.clear();
    // The provider's first format is listed last and is the default.
    int index = 0;
    // With keys A, B and C the rows become 0 = C, 1 = B and 2 = A, so the default index 3 - 1 = 2
    // names A. formatByIndex_ records the same order for selectFormat. A key without an entry in
    // the format map is listed under the key itself.
    for (int k = keys.size() - 1; k >= 0; --k, ++index) {
        formatByIndex_[index] = keys[k];
        auto found = formats.find(keys[k]);
        dropList_->addItem(found == formats.end() ? keys[k] : found->second.displayName);
    }
    ktRTB::connect(dropList_->selectionChanged,
                   ktRTB::makeFunction<int, TpGalleryWindow>(this, &TpGalleryWindow::selectFormat),
                   connections);
    parent->append(dropList_);
}

// The view starts at the top of the list, which is the high end of y: with a height of 1000 and a
// container of 400 it begins at y 600. The height is handed over at registration, so a list whose
// height changed has to be removed and registered again, as reloadWorks and relayoutWorks do.
void TpGalleryWindow::registerLineGroup() {
    const int h = lineGroup_->height();
    scrolled_->add(lineGroup_, worksLineWidth(), h,
                   ktUI::Rectangle(0, h - kContainerHeight, worksLineWidth(), kContainerHeight));
}

void TpGalleryWindow::setMode(int mode) {
    mode_ = mode;
    updateModeLabels();
}

// Before build there are no panels and setMode only stores the mode; build calls this at its end
// to catch up. The ink follows the OK button's enabled state, so that a change of mode does not
// light up a greyed caption.
void TpGalleryWindow::updateModeLabels() {
    if (!openPanel_)
        return;
    openPanel_->setVisible(mode_ != 1);
    savePanel_->setVisible(mode_ == 1);
    const kt::RefPtr<ktUI::Color> ink =
        okButton_ && okButton_->isInteractive() ? windowColour(255, 255, 255) : windowColour(210, 230, 249);
    okText_->setText(windowText(mode_ == 1 ? u"Save" : u"Open"), 9.0f, IString(kWindowFont), ink.get(),
                     1, false, false, false, false, 0.0f);
}

// May run on a thread other than the UI's, so it touches nothing but the locked queue; the grid is
// changed later, in onTimer.
void TpGalleryWindow::onItemChanged(const IString& path, int kind) {
    pending_.push(path, kind);
}

int TpGalleryWindow::pendingCount() {
    return pending_.size();
}

IString TpGalleryWindow::editorText() const {
    return editor_ ? editor_->text() : IString();
}

void TpGalleryWindow::setEditorText(const IString& name) {
    if (editor_)
        editor_->setText(name);
}

// Brings back what resetAfterHide took away: the works, then the buttons and the name box, and
// only then watching and the timer. The mode has to be set before the show, since it picks the
// branch below.
void TpGalleryWindow::didShow() {
    TpPane::didShow();
    selected_ = nullptr;
    resultPath_ = IString();
    if (firstShow_)
        firstShow_ = false;
    else
        reloadWorks();
    okButton_->setVisible(true);
    invalidateItem(okButton_, false, false);
    // Saving starts with an answer in place: the default name is in the box and its path in
    // resultPath_, so OK is enabled at once. Opening starts with no work chosen, so Delete and OK
    // wait for selectItem.
    if (mode_ == 1) {
        const IString name = galleryController()->defaultName();
        resultPath_ = galleryController()->pathForName(name);
        setOkEnabled(true, false);
        setEditorText(name);
        if (galleryDefaultIndex >= 0) {
            dropList_->popupMenu()->setChosenId(galleryDefaultIndex);
            dropList_->onItemChosen(galleryDefaultIndex);
        }
    } else {
        setDeleteEnabled(false, false);
        setOkEnabled(false, false);
    }
    updateModeLabels();
    openPanel_->setVisible(mode_ != 1);
    savePanel_->setVisible(mode_ == 1);
    updateEditor();
    // Emptied before watching starts: done afterwards, it could throw away the first notifications
    // of the new watch.
    pending_.clear();
    galleryController()->startWatching();
    timer_->start();
    invalidate(true, ktUI::Rectangle());
}

// The edit box has to be placed by hand over editorLayout_; when that rectangle cannot be found,
// the box keeps its old geometry. Outside save mode it gives up the focus before it is hidden, so
// that keys do not go to an invisible box.
void TpGalleryWindow::updateEditor() {
    if (!editor_)
        return;
    if (mode_ == 1) {
        ktUI::Rectangle place;
        if (findItemRect(this, editorLayout_, place))
            editor_->setGeometry(place);
        editor_->setVisible(true);
        editor_->update();
        (void)editor_->setFocus(true);
    } else {
        (void)editor_->setFocus(false);
        editor_->setVisible(false);
        editor_->update();
    }
}

// The timer and watching stop before the grid is emptied, so that no tick fills it again while the
// window goes away.
void TpGalleryWindow::willHide() {
    timer_->stop();
    galleryController()->stopWatching();
    resetAfterHide();
    TpPane::willHide();
}

void TpGalleryWindow::resetAfterHide() {
    worksInfo_->clear();
    invalidateItem(worksInfo_, false, false);
    setOkEnabled(false, false);
    okButton_->setVisible(false);
    openPanel_->setVisible(false);
    savePanel_->setVisible(false);
    invalidateItem(openOrSave_, false, false);
    if (editor_) {
        (void)editor_->setFocus(false);
        editor_->setVisible(false);
        editor_->update();
    }
    if (mode_ == 1) {
        if (galleryDefaultIndex >= 0)
            dropList_->popupMenu()->setChosenId(galleryDefaultIndex);
        setOptionsEnabled(false, false);
    }
    // The grid stays empty while the window is hidden; the next didShow fills it through
    // reloadWorks, which also registers the line group again.
    lineGroup_->clearAll();
    scrolled_->remove(lineGroup_);
    resetScrollBar();
    if (ktUI::WindowLayoutItem* hovered = hoverItem()) {
        if (auto* cell = dynamic_cast<TpWorksItemLayout*>(hovered))
            (void)cell->setLook(0);
        else if (hovered->rep())
            hovered->rep()->setState(0);
    }
    // Both may point at cells of the grid just emptied, so neither may be carried into the next
    // show.
    selected_ = nullptr;
    pressed_ = nullptr;
    invalidateItem(worksContainer_, true, false);
}

void TpGalleryWindow::didRealize(ktUI::Window* window) {
    TpPane::didRealize(window);
    if (editor_) {
        (void)editor_->setFocus(true);
        updateEditor();
    }
}

// True for the line group itself and for its lines as well as for cells; worksItemOf answers for
// cells only.
bool TpGalleryWindow::isWorksItem(ktUI::WindowLayoutItem* item) const {
    return item && item != worksContainer_ && lineGroup_ && windowIsWithin(lineGroup_, item);
}

ktUI::WindowLayoutItem* TpGalleryWindow::worksItemOf(ktUI::WindowLayoutItem* item) const {
    return dynamic_cast<TpWorksItemLayout*>(item);
}

ktUI::WindowLayoutItem* TpGalleryWindow::itemUnder(ktUI::MouseEvent& event) {
    ktUI::WindowLayoutItem* item = itemAt(event.position());
    // Cells scrolled out of the grid's window take no pointer.
    if (isWorksItem(item)) {
        ktUI::Rectangle grid;
        if (findItemRect(this, worksContainer_, grid) && !windowContains(grid, event.position()))
            return nullptr;
    }
    return item;
}

// Changes the interactive flag and the picture together, so that an item does not look ready while
// it takes no input. A null item is ignored, and the rep's state is set only when it differs.
void TpGalleryWindow::setItemEnabled(ktUI::WindowLayoutItem* item, bool enabled, bool redraw) {
    if (!item)
        return;
    item->setInteractive(enabled);
    if (ktUI::WindowLayoutItemRep* rep = item->rep()) {
        const int state = enabled ? ktUI::WindowLayoutItemRep::Normal
                                  : ktUI::WindowLayoutItemRep::Disabled;
        if (rep->state() != state)
            rep->setState(state);
    }
    if (redraw)
        invalidateItem(item, true, false);
}

void TpGalleryWindow::setOkEnabled(bool enabled, bool redraw) {
    // No redraw is asked for yet, because the caption's ink still has to change; the invalidation
    // at the end covers both.
    setItemEnabled(okButton_, enabled, false);
    const kt::RefPtr<ktUI::Color> ink = enabled ? windowColour(255, 255, 255) : windowColour(210, 230, 249);
    okText_->setText(windowText(mode_ == 1 ? u"Save" : u"Open"), 9.0f, IString(kWindowFont), ink.get(),
                     1, false, false, false, false, 0.0f);
    if (redraw)
        invalidateItem(okButton_, true, false);
}

void TpGalleryWindow::setOptionsEnabled(bool enabled, bool redraw) {
    setItemEnabled(optionsButton_, enabled, false);
    const kt::RefPtr<ktUI::Color> ink = enabled ? windowColour(89, 89, 89) : windowColour(163, 163, 163);
    optionsText_->setText(windowText(u"Options..."), 8.0f, IString(kWindowFont), ink.get(), 1, false,
                          false, false, false, 0.0f);
    if (redraw)
        invalidateItem(optionsButton_, true, false);
}

void TpGalleryWindow::setDeleteEnabled(bool enabled, bool redraw) {
    setItemEnabled(deleteButton_, enabled, redraw);
}

// Makes a cell the current work: the previous one goes back to look 0, resultPath_ takes the new
// path and the buttons follow. The new cell's own look is left to the caller; onPress and
// refreshItems set look 2 after this call. Choosing the selected cell again changes nothing.
void TpGalleryWindow::selectItem(TpWorksItemLayout* item) {
    if (!item || item == selected_)
        return;
    if (selected_) {
        (void)selected_->setLook(0);
        invalidateItem(selected_, false, false);
    }
    selected_ = item;
    resultPath_ = item->name();
    // Only the file name goes into the box, since accept builds the path from a name.
    if (mode_ == 1)
        setEditorText(TpGalleryWindowController::fileNameOf(resultPath_));
    worksInfo_->show(resultPath_);
    invalidateItem(worksInfo_, false, false);
    setOkEnabled(true, true);
    if (mode_ != 1)
        setDeleteEnabled(true, true);
}

// Cells use look 0 at rest, 1 under the pointer and 2 when selected; other items use the states of
// their rep. The selected cell is skipped so that hovering does not replace look 2, and nothing
// changes while a mouse button is held, so that a pressed item is not turned into Over. A null
// event counts as no button held.
bool TpGalleryWindow::enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::enterItem(event, item))
        return true;
    if (!item || (event && event->isDown()) || !item->isInteractive() || item == selected_)
        return true;
    bool changed = false;
    if (auto* cell = dynamic_cast<TpWorksItemLayout*>(item)) {
        changed = cell->setLook(1);
    } else if (ktUI::WindowLayoutItemRep* rep = item->rep()) {
        if (rep->state() != ktUI::WindowLayoutItemRep::Over &&
            rep->state() != ktUI::WindowLayoutItemRep::Disabled) {
            rep->setState(ktUI::WindowLayoutItemRep::Over);
            changed = true;
        }
    }
    if (changed)
        invalidateItem(item, true, false);
    return true;
}

// Unlike enterItem, this does not test for a held mouse button: a pressed item goes back to Normal
// when the pointer leaves it. pressed_ stays set, so coming back and releasing over the item still
// counts as a click.
bool TpGalleryWindow::leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::leaveItem(event, item) && !item)
        return true;
    if (!item || item == selected_)
        return true;
    bool changed = false;
    if (auto* cell = dynamic_cast<TpWorksItemLayout*>(item)) {
        changed = cell->setLook(0);
    } else if (ktUI::WindowLayoutItemRep* rep = item->rep()) {
        if (rep->state() != ktUI::WindowLayoutItemRep::Normal &&
            rep->state() != ktUI::WindowLayoutItemRep::Disabled) {
            rep->setState(ktUI::WindowLayoutItemRep::Normal);
            changed = true;
        }
    }
    if (changed)
        invalidateItem(item, true, false);
    return true;
}

bool TpGalleryWindow::isDragHandle(ktUI::WindowLayoutItem* item) {
    return item && item == title_;
}

// Routes a press in a fixed order: close button, scroll bar, drop list, cells, then other
// interactive items. pressed_ is set before the item is handled, because onMove and onRelease use
// it to send the rest of the gesture to the same item.
bool TpGalleryWindow::onPress(ktUI::MouseEvent& event) {
    if (pressCloseButton(event))
        return true;
    ktUI::WindowLayoutItem* item = itemUnder(event);
    pressed_ = item;
    if (!item)
        return false;
    if (scrollBar_ && windowIsWithin(scrollBar_, item)) {
        (void)scrollBar_->handleMouse(event);
        invalidateItem(worksContainer_, true, false);
        return true;
    }
    if (dropList_ && windowIsWithin(dropList_, item)) {
        (void)dropList_->handleMouse(event);
        return true;
    }
    if (auto* cell = dynamic_cast<TpWorksItemLayout*>(item)) {
        // A placeholder takes the press but is not selected, so its name does not get into
        // resultPath_.
        if (cell->isPlaceholder())
            return true;
        selectItem(cell);
        (void)cell->setLook(2);
        invalidateItem(cell, true, false);
        return true;
    }
    if (item->isInteractive() && item->rep() &&
        item->rep()->state() != ktUI::WindowLayoutItemRep::Disabled) {
        item->rep()->setState(ktUI::WindowLayoutItemRep::Pressed);
        invalidateItem(item, true, false);
    }
    return true;
}

// The event is first handled as an ordinary press, which selects the cell and fills resultPath_;
// accept in open mode depends on that. In save mode the format and name checks of accept still
// apply.
bool TpGalleryWindow::onDoublePress(ktUI::MouseEvent& event) {
    (void)onPress(event);
    if (auto* cell = dynamic_cast<TpWorksItemLayout*>(pressed_); cell && !cell->isPlaceholder())
        (void)accept();
    return true;
}

bool TpGalleryWindow::onMove(ktUI::MouseEvent& event, bool dragging) {
    // The test is on the pressed item and not on the one under the pointer, so a thumb drag goes
    // on when the pointer slips off the bar.
    if (dragging && pressed_ && scrollBar_ && windowIsWithin(scrollBar_, pressed_)) {
        (void)scrollBar_->handleMouse(event);
        invalidateItem(worksContainer_, true, false);
        return true;
    }
    return false;
}

bool TpGalleryWindow::onRelease(ktUI::MouseEvent& event) {
    // pressed_ is emptied before anything else, so that every way out, including those that end
    // the modal run, leaves no press behind.
    ktUI::WindowLayoutItem* item = std::exchange(pressed_, nullptr);
    if (!item)
        return false;
    if (scrollBar_ && windowIsWithin(scrollBar_, item)) {
        (void)scrollBar_->handleMouse(event);
        return true;
    }
    if (dynamic_cast<TpWorksItemLayout*>(item) || (dropList_ && windowIsWithin(dropList_, item)))
        return true;
    if (item->rep() && item->rep()->state() == ktUI::WindowLayoutItemRep::Pressed) {
        item->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
        invalidateItem(item, true, false);
    }
    ktUI::Rectangle place;
    // A click needs the release inside the pressed item; sliding off before letting go cancels it.
    // For an item at x 100 that is 95 wide, a release at x 194 counts and one at 195 does not.
    if (!findItemRect(this, item, place) || !windowContains(place, event.position()))
        return true;
    if (!item->isInteractive())
        return true;
    if (item == okButton_) {
        (void)accept();
    } else if (item == cancelButton_) {
        galleryController()->endModal(0);
    } else if (item == goToLocal_) {
        galleryController()->endModal(-1);
    } else if (item == optionsButton_) {
        galleryController()->showOptions(formatKey_);
    } else if (item == deleteButton_) {
        if (resultPath_.isEmpty())
            return true;
        if (galleryController()->deleteItem(resultPath_)) {
            // The path has to go along with the work, or accept could answer with one that was
            // deleted. The grid is not rebuilt here; that happens in onTimer once a notification
            // is queued.
            resultPath_ = IString();
            selected_ = nullptr;
            worksInfo_->clear();
            invalidateItem(worksInfo_, false, false);
            setOkEnabled(false, true);
            setDeleteEnabled(false, true);
        }
    }
    return true;
}

bool TpGalleryWindow::onPaneWheel(ktUI::WheelEvent& event) {
    if (!scrollBar_)
        return false;
    // The pointer's position is not tested here: the bar gets the event, and its wheelScrolled
    // signal leads to onScroll.
    const bool taken = scrollBar_->handleWheel(event);
    invalidateItem(worksContainer_, true, false);
    return taken;
}

bool TpGalleryWindow::onKey(ktUI::KeyEvent& event) {
    if (!event.isPress())
        return false;
    if (event.key() == ktUI::Key::Escape) {
        galleryController()->endModal(0);
        return true;
    }
    if (event.key() == ktUI::Key::Return || event.key() == ktUI::Key::Enter) {
        // Without a work chosen the OK action does nothing and the gallery
        // stays open, as a click on its greyed button would.
        (void)accept();
        return true;
    }
    return false;
}

// Returns true only when it has ended the modal run; false leaves the gallery open. Opening needs
// just a chosen path. Saving has the format confirmed first, then completes the name with the
// extension and has the completed name confirmed, so that the check sees the name the path is
// built from.
bool TpGalleryWindow::accept() {
    TpGalleryWindowController* controller = galleryController();
    if (mode_ != 1) {
        if (resultPath_.isEmpty())
            return false;
        controller->endModal(1);
        return true;
    }
    IString name = editorText();
    if (!controller->confirmSaveFormat(formatKey_))
        return false;
    (void)controller->appendFormatExtension(formatKey_, name);
    // The box is updated before the name is confirmed, so after a refusal the user goes on from
    // the completed name.
    if (name != editorText())
        setEditorText(name);
    if (!controller->confirmName(name))
        return false;
    // Worked out again from the confirmed name, as the path kept while typing may lack the
    // extension, and stored before the modal run ends.
    resultPath_ = controller->pathForName(name);
    controller->endModal(1);
    return true;
}

void TpGalleryWindow::onNameEditEnded(bool accepted) {
    // The name box has the keyboard all the while the save panel shows: its
    // Enter and Escape are the window's, as they are with the grid.
    if (accepted)
        (void)accept();
    else
        galleryController()->endModal(0);
}

// Keeps OK and resultPath_ in step with the box. An empty text, or no box, disables OK and clears
// the path.
void TpGalleryWindow::onNameEdited(ktUI::EditBox* box) {
    const IString typed = box ? box->text() : IString();
    if (typed.isEmpty()) {
        setOkEnabled(false, true);
        resultPath_ = IString();
    } else {
        setOkEnabled(true, true);
        resultPath_ = galleryController()->pathForName(typed);
    }
}

// index is a row of the drop list, mapped back to a format key through formatByIndex_. -1 changes
// nothing; an unknown row only disables the options button and keeps the earlier format.
void TpGalleryWindow::selectFormat(int index) {
    if (index == -1)
        return;
    auto found = formatByIndex_.find(index);
    if (found == formatByIndex_.end()) {
        setOptionsEnabled(false, true);
        return;
    }
    // Choosing the same format again leaves the typed name alone, but the options button is still
    // set below.
    if (found->second != formatKey_) {
        formatKey_ = found->second;
        IString name = editorText();
        if (editor_ && galleryController()->replaceFormatExtension(formatKey_, name))
            setEditorText(name);
    }
    setOptionsEnabled(galleryController()->hasOptions(formatKey_), true);
}

// However many notifications came since the last tick, the grid is rebuilt once; an idle tick
// costs only the size check.
void TpGalleryWindow::onTimer(ktUI::Timer*) {
    if (pendingCount() == 0)
        return;
    refreshItems();
    invalidate(true, ktUI::Rectangle());
}

void TpGalleryWindow::refreshItems() {
    // The notifications this refresh answers are taken out first: those
    // that arrive while it runs stay queued for the next tick.
    (void)pending_.take();
    // The work is remembered by name, because its cell is not kept across the rebuild. If the new
    // list still has it, selectItem chooses it again and enables the buttons; otherwise nothing is
    // selected.
    const IString remembered = selected_ ? selected_->name() : IString();
    selected_ = nullptr;
    pressed_ = nullptr;
    worksInfo_->clear();
    invalidateItem(worksInfo_, false, false);
    if (mode_ != 1) {
        setDeleteEnabled(false, false);
        setOkEnabled(false, false);
    }
    relayoutWorks();
    if (!remembered.isEmpty())
        if (TpWorksItemLayout* cell = lineGroup_->findItem(remembered)) {
            selectItem(cell);
            (void)cell->setLook(2);
        }
}

// Puts the bar at the top of the list; syncScrollBar is the one that follows the current view.
void TpGalleryWindow::resetScrollBar() {
    if (!scrollBar_ || !lineGroup_)
        return;
    scrollBar_->setLength(kContainerHeight);
    scrollBar_->setContentLength(lineGroup_->height());
    scrollBar_->setValue(0.0);
}

void TpGalleryWindow::syncScrollBar() {
    if (!scrollBar_ || !lineGroup_)
        return;
    const int h = lineGroup_->height();
    ktUI::Rectangle view;
    (void)scrolled_->itemRect(lineGroup_, view);
    // The height hidden above the view, divided by all that can scroll. With a height of 1000 and
    // a view 400 high at y 500, (1000 - 500 - 400) / (1000 - 400) is 100 / 600, about 0.17. When
    // the view is as high as the list the divisor would be zero, so 0 is used.
    const double value =
        h == view.height() ? 0.0 : (h - view.y() - view.height()) / (h - view.height());
    scrollBar_->setLength(kContainerHeight);
    scrollBar_->setContentLength(h);
    scrollBar_->setValue(value);
}

void TpGalleryWindow::onScroll(ktUI::ScrollBar*, double fraction) {
    const int h = lineGroup_->height();
    ktUI::Rectangle view;
    if (!scrolled_->itemRect(lineGroup_, view))
        return;
    // The inverse of the sum in syncScrollBar: fraction 0 gives the top of the list and 1 gives y
    // 0, its bottom. With a height of 1000, a view of 400 and a fraction of 0.25, y is 1000 - (400
    // + 150) = 450.
    const double y = h - (view.height() + (h - view.height()) * fraction);
    (void)scrolled_->scrollItem(lineGroup_, ktUI::Rectangle(0, y, view.width(), view.height()));
    invalidateItem(worksContainer_, false, false);
    invalidateItem(worksInfo_, true, false);
}

// Starts at the top of the new list, whereas relayoutWorks keeps the scroll place. The items are
// set first, as registerLineGroup reads the resulting height.
void TpGalleryWindow::reloadWorks() {
    lineGroup_->setItems(galleryController()->items());
    scrolled_->remove(lineGroup_);
    registerLineGroup();
    resetScrollBar();
}

void TpGalleryWindow::relayoutWorks() {
    const int oldH = lineGroup_->height();
    // Begins as the top of the list, a fallback for when the manager has no rectangle for the line
    // group.
    ktUI::Rectangle oldView(0, oldH - kContainerHeight, worksLineWidth(), kContainerHeight);
    (void)scrolled_->itemRect(lineGroup_, oldView);
    lineGroup_->clearAll();
    lineGroup_->setItems(galleryController()->items());
    scrolled_->remove(lineGroup_);
    registerLineGroup();
    const int newH = lineGroup_->height();
    // y counts from the bottom, so the change in height is added to keep the same distance from
    // the top. With a view of 400 at y 500, growing from 1000 to 1200 gives y 700, and 100 stay
    // hidden above in both cases. When the list shrinks so far that the sum is negative, 0 shows
    // its end.
    const double y = std::max(0.0, newH - oldH + oldView.y());
    ktUI::Rectangle view;
    (void)scrolled_->itemRect(lineGroup_, view);
    (void)scrolled_->scrollItem(lineGroup_, ktUI::Rectangle(0, y, view.width(), view.height()));
    syncScrollBar();
}

bool TpGalleryWindow::drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) {
    // The root and layouts without a rep have no picture to draw, so false is returned for them
    // without drawing.
    if (!layout->rep() || layout->isRoot())
        return false;
    return drawItemDirtyParts(context, layout);
}

bool TpGalleryWindow::itemDirtyRects(ktUI::WindowUpdateContext& context,
                                     ktUI::WindowLayoutItem* item,
                                     ktDynArrayOf<ktUI::Rectangle>& rects) {
    if (!TpPane::itemDirtyRects(context, item, rects))
        return false;
    if (!isWorksItem(item))
        return true;
    // The grid shows through the works container only: its cells scrolled
    // out of view are cut at the container's edges.
    ktUI::Rectangle grid;
    ktUI::Rectangle place;
    if (!findItemRect(this, worksContainer_, grid) || !findItemRect(this, item, place))
        return true;
    ktDynArrayOf<ktUI::Rectangle> kept;
    for (const ktUI::Rectangle& r : rects) {
        // The rects are relative to the item but the grid is in pane coordinates, so each is
        // shifted by the item's place, cut, and shifted back. A cell 100 high at y 450, in a grid
        // ending at y 500, keeps only its lower 50. Overlaps of half a unit or less in width or
        // height are dropped.
        const ktUI::Rectangle inPane(r.x() + place.x(), r.y() + place.y(), r.width(), r.height());
        ktUI::Rectangle meet;
        if (inPane.intersect(grid, meet) && meet.width() > 0.5 && meet.height() > 0.5)
            kept.pushBack(ktUI::Rectangle(meet.x() - place.x(), meet.y() - place.y(),
                                          meet.width(), meet.height()));
    }
    rects = kept;
    // An item with nothing left inside the grid answers false, as when the base class finds
    // nothing to report.
    return rects.size() > 0;
}
