/*
 * Drives edit boxes and web browsers without a native side. A test factory hands out
 * implementations that write each interesting call to a shared log, and the tests announce the
 * owner window's realization by emitting its signal. Calls then run both ways: the control's
 * methods show up in the log, and the native... methods, called by hand, show up as signals from
 * the box. The tests also fix who owns what: the factory keeps the implementations, while the
 * window keeps its controls.
 */
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIToolkitImpl.h"
#include "Components/UI/ktUIWebBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Stands in for a native edit field. The focus calls answer true, so a false from the box's
// setFocus means that no implementation was reached. setSelection is not logged.
class RecordingEditImpl : public ktUI::ToolkitEditBoxImpl {
public:
    // The log is borrowed from the factory, which also owns this object.
    RecordingEditImpl(ktUI::EditBox* box, Log* log) : ToolkitEditBoxImpl(box), log_(log) {}
    void create() override { log_->push_back("create"); }
    void show() override { log_->push_back("show"); }
    void hide() override { log_->push_back("hide"); }
    void setGeometry(const ktUI::Rectangle&) override { log_->push_back("setGeometry"); }
    void update() override { log_->push_back("update"); }
    void redraw() override { log_->push_back("redraw"); }
    bool takeFocus() override {
        log_->push_back("takeFocus");
        return true;
    }
    bool giveFocusBack() override {
        log_->push_back("giveFocusBack");
        return true;
    }
    bool setSelection(int, int) override { return true; }

private:
    Log* log_;
};

// Logs only creation and navigation; the other calls stay silent so that the expected logs hold
// nothing else.
class RecordingBrowserImpl : public ktUI::ToolkitWebBrowserImpl {
public:
    RecordingBrowserImpl(ktUI::WebBrowser* browser, Log* log)
        : ToolkitWebBrowserImpl(browser), log_(log) {}
    void create() override { log_->push_back("create"); }
    void show() override {}
    void hide() override {}
    void setGeometry(const ktUI::Rectangle&) override {}
    void update() override {}
    void redraw() override {}
    void navigate(const ktString::IString& address) override {
        // The address is logged by its length: about:blank becomes "navigate 11".
        log_->push_back("navigate " + std::to_string(address.length()));
    }

private:
    Log* log_;
};

// The global factory of these tests: it makes recording control
// implementations and keeps them, as the native side owns its own.
class ControlFactory : public ktUI::Factory {
public:
    ControlFactory() : Factory(true) {}
    // Returns a plain pointer while impls keeps ownership, so clearing impls plays the part of the
    // native side destroying its controls. With makesControls off it answers null and made does
    // not count the request.
    ktUI::ToolkitEditBoxImpl* createEditBoxImpl(ktUI::EditBox* box) override {
        if (!makesControls)
            return nullptr;
        ++made;
        impls.push_back(std::make_unique<RecordingEditImpl>(box, &log));
        // The element was pushed just above, so its real type is known and the downcast holds. The
        // pointer stays good when the vector grows, because only the unique_ptr moves.
        return static_cast<RecordingEditImpl*>(impls.back().get());
    }
    ktUI::ToolkitWebBrowserImpl* createWebBrowserImpl(ktUI::WebBrowser* browser) override {
        if (!makesControls)
            return nullptr;
        ++made;
        impls.push_back(std::make_unique<RecordingBrowserImpl>(browser, &log));
        return static_cast<RecordingBrowserImpl*>(impls.back().get());
    }
    std::vector<std::unique_ptr<ktUI::ToolkitImpl>> impls;
    Log log;
    int made = 0;
    bool makesControls = true;
};

// Collects what the box announces, in order, for comparison with a whole expected list; a signal
// too many fails as surely as a missing one.
struct BoxSignals {
    // The length is read from the box during the signal, so it also shows that the box already
    // holds the new text when it announces it.
    void onText(ktUI::EditBox* box) { texts.push_back(box->text().length()); }
    void onFocus(ktUI::EditBox*, bool focused) { focus.push_back(focused); }
    void onEnded(bool accepted) { ended.push_back(accepted); }
    void onRealized(ktUI::NativeCommonControl*) { ++realized; }
    void onGone(ktUI::NativeCommonControl*) { ++gone; }
    std::vector<uint32_t> texts;
    std::vector<bool> focus;
    std::vector<bool> ended;
    int realized = 0;
    int gone = 0;
    ktRTB::Signal connections;
};

// A box in a panel whose realization is announced by hand.
struct BoxOnPanel {
    BoxOnPanel() {
        // The factory comes first, so it is in place before the window and the box are made.
        factory = new ControlFactory;
        panel = new ktUI::PanelWindow;
        box = new ktUI::EditBox("name", panel.get());
        auto& s = signals;
        ktRTB::connect(box->textChanged, ktRTB::makeFunction(&s, &BoxSignals::onText),
                       s.connections);
        ktRTB::connect(box->focusChanged, ktRTB::makeFunction(&s, &BoxSignals::onFocus),
                       s.connections);
        ktRTB::connect(box->editEnded, ktRTB::makeFunction(&s, &BoxSignals::onEnded),
                       s.connections);
        ktRTB::connect(box->realized, ktRTB::makeFunction(&s, &BoxSignals::onRealized),
                       s.connections);
        ktRTB::connect(box->implDestroyed, ktRTB::makeFunction(&s, &BoxSignals::onGone),
                       s.connections);
    }
    // The order matters. Disconnecting first keeps signals sent during the teardown away from the
    // recorder. The panel holds the box as well, so the box lives until both references are gone.
    // The implementations are destroyed next, and the factory that owns them is let go last.
    ~BoxOnPanel() {
        signals.connections.disconnectAll();
        box = nullptr;
        panel = nullptr;
        factory->impls.clear();
        factory = nullptr;
    }
    // Emits the signal that makes the box ask the factory for its implementation; without this
    // call the box stays unrealized.
    void ownerRealized() { panel->realized.emit(panel.get()); }

    kt::RefPtr<ControlFactory> factory;
    kt::RefPtr<ktUI::PanelWindow> panel;
    kt::RefPtr<ktUI::EditBox> box;
    BoxSignals signals;
};

int colorComponent(ktUI::Color* color, int index) {
    // components writes four integers, so the array must have room for all of them even when one
    // is wanted.
    int c[4];
    color->components(c);
    return c[index];
}

} // namespace

TEST(EditBox, StartsEmptyInArialTwelveWithItsColours) {
    BoxOnPanel t;
    EXPECT_EQ(t.box->text().length(), 0u);
    EXPECT_TRUE(t.box->fontName() == ktString::IString(u"Arial"));
    EXPECT_EQ(t.box->fontSize(), 12.0f);
    struct Case {
        ktUI::Color* color;
        int rgba[4];
    } cases[] = {{t.box->textColor(), {255, 255, 0, 255}},
                 {t.box->backgroundColor(), {50, 50, 50, 50}},
                 {t.box->borderColor(), {220, 150, 100, 250}}};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colorComponent(c.color, i), c.rgba[i]);
    EXPECT_TRUE(t.box->isVisible());
    // Visible and realized are separate states: a new box is visible, but it has nothing native
    // until its owner is realized.
    EXPECT_FALSE(t.box->isRealized());
    EXPECT_TRUE(t.box->isEditBox());
}

TEST(EditBox, TheOwnersRealizationMakesAndRealizesTheImplementation) {
    BoxOnPanel t;
    t.ownerRealized();
    ASSERT_NE(t.box->editImpl(), nullptr);
    EXPECT_TRUE(t.box->isRealized());
    EXPECT_EQ(t.signals.realized, 1);
    // Text the program sets reaches the implementation once per change.
    t.box->setText(u"layer");
    t.box->setText(u"layer");
    // The second setText brings the same text and is dropped, so one update follows the create.
    EXPECT_EQ(t.factory->log, (Log{"create", "update"}));
    // Text typed reaches the box once per change and does not echo.
    t.box->nativeTextChanged(u"layer 1");
    t.box->nativeTextChanged(u"layer 1");
    // A text of 300 characters must arrive whole, with no fixed buffer cutting it short.
    std::u16string longName(300, u'x');
    t.box->nativeTextChanged(longName.c_str());
    // Only typed text is announced: the five characters of "layer" set by the program are absent,
    // and the repeated "layer 1" counts once.
    EXPECT_EQ(t.signals.texts, (std::vector<uint32_t>{7, 300}));
    EXPECT_EQ(t.box->text().length(), 300u);
    t.box->nativeFocusChanged(true);
    t.box->nativeEditEnded(true);
    t.box->nativeEditEnded(false);
    EXPECT_EQ(t.signals.focus, (std::vector<bool>{true}));
    EXPECT_EQ(t.signals.ended, (std::vector<bool>{true, false}));
    // Giving up the focus passes through the implementation, whose true becomes the answer.
    EXPECT_TRUE(t.box->setFocus(false));
    EXPECT_EQ(t.factory->log.back(), "giveFocusBack");
}

TEST(EditBox, ItsImplementationsEndIsTracedAndTheNextRealizationMakesAnother) {
    BoxOnPanel t;
    t.ownerRealized();
    Log lines;
    {
        // The capture lasts only for this block, and its lines are copied out before it ends.
        UITest::LogCapture trace(ktUI::kToolkitLogChannel);
        t.factory->impls.clear();
        lines = trace.lines;
    }
    char expected[64];
    // The address printed is that of the box, not of the implementation. The fixed text takes 32
    // characters; with a pointer such as 0x and 16 digits, and the newline, that makes 51, which
    // fits in 64.
    std::snprintf(expected, sizeof expected, "EditBox toolkit impl destroyed: %p\n",
                  static_cast<void*>(t.box.get()));
    EXPECT_EQ(lines, (Log{expected}));
    // The box outlives its implementation and must forget it; a pointer kept here would lead to a
    // destroyed object. From then on setFocus answers false until the next realization.
    EXPECT_EQ(t.box->impl(), nullptr);
    EXPECT_FALSE(t.box->isRealized());
    EXPECT_EQ(t.signals.gone, 1);
    EXPECT_FALSE(t.box->setFocus(false));
    t.ownerRealized();
    EXPECT_TRUE(t.box->isRealized());
    // made counts over the whole test: one implementation before the loss and one after it.
    EXPECT_EQ(t.factory->made, 2);
}

TEST(EditBox, AHeldImplementationIsRealizedWhenShownNotReplaced) {
    // A box hidden when its owner was realized holds an implementation it
    // has not realized; showing or focusing it realizes that one.
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        bool (*show)(ktUI::EditBox*);
        Log log;
    } cases[] = {
        {"shown",
         [](ktUI::EditBox* box) {
             box->setVisible(true);
             // setVisible is given no result to pass on; the true only lets both cases share one
             // signature.
             return true;
         },
         {"create", "show"}},
        {"focused",
         [](ktUI::EditBox* box) { return box->setFocus(true); },
         {"create", "takeFocus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxOnPanel t;
        // Hidden before the owner is realized, which is what makes the box take an implementation
        // without realizing it.
        t.box->setVisible(false);
        t.ownerRealized();
        ASSERT_NE(t.box->impl(), nullptr);
        EXPECT_FALSE(t.box->isRealized());
        EXPECT_TRUE(c.show(t.box.get()));
        EXPECT_TRUE(t.box->isRealized());
        // One implementation made in all: showing or focusing used the held one instead of asking
        // the factory again.
        EXPECT_EQ(t.factory->made, 1);
        // create comes first in both logs, so the native control exists before it is shown or
        // given the focus. Focusing realizes the box without a show call.
        EXPECT_EQ(t.factory->log, c.log);
    }
}

TEST(EditBox, WithoutAnImplementationNothingHappens) {
    BoxOnPanel t;
    // Switched off before the owner is realized, so the box asks for an implementation and gets
    // null.
    t.factory->makesControls = false;
    EXPECT_FALSE(t.box->setFocus(false));
    t.ownerRealized();
    EXPECT_EQ(t.box->impl(), nullptr);
    EXPECT_FALSE(t.box->setFocus(true));
    t.box->setText(u"kept");
    t.box->setGeometry(ktUI::Rectangle(1, 2, 30, 20));
    // The geometry is kept in the box itself and can be read back with no implementation to
    // receive it.
    EXPECT_EQ(t.box->geometry().width(), 30);
    EXPECT_TRUE(t.factory->log.empty());
}

TEST(WebBrowser, NavigatesOnlyThroughAnImplementation) {
    kt::RefPtr<ControlFactory> factory(new ControlFactory);
    kt::RefPtr<ktUI::PanelWindow> panel(new ktUI::PanelWindow);
    {
        kt::RefPtr<ktUI::WebBrowser> browser(new ktUI::WebBrowser("page", panel.get()));
        // Nothing is there to navigate yet, and the address is not kept for later: after the
        // realization the log holds one navigate, the one from the second call.
        browser->navigate(u"about:blank");
        EXPECT_TRUE(factory->log.empty());
        panel->realized.emit(panel.get());
        EXPECT_TRUE(browser->isRealized());
        EXPECT_FALSE(browser->isEditBox());
        browser->navigate(u"about:blank");
        EXPECT_EQ(factory->log, (Log{"create", "navigate 11"}));
    }
    // The panel still holds the browser at this point, so the implementation is destroyed while
    // its control exists, and before the panel and the factory go at the end of the test.
    factory->impls.clear();
}

namespace {

// Counts destroyed signals through the common base Entity, so one handler serves both kinds of
// control.
struct GoneCounter {
    void onGone(ktUI::Entity*) { ++gone; }
    int gone = 0;
    ktRTB::Signal connections;
};

} // namespace

TEST(NativeCommonControl, TheOwnerKeepsItsControlsUntilItGoes) {
    kt::RefPtr<ControlFactory> factory(new ControlFactory);
    struct Case {
        const char* what;
        bool withOwner;
        int listed;      // controls the owner holds after both are made
        int goneEarly;   // controls gone when the creator lets go
    };
    const Case cases[] = {
        {"owned controls stay with their window", true, 2, 0},
        {"controls without an owner belong to their creator", false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoneCounter counter;
        kt::RefPtr<ktUI::PanelWindow> panel(new ktUI::PanelWindow);
        // A null owner is allowed: the control is then registered with no window, and the
        // creator's references alone keep it alive.
        ktUI::Window* owner = c.withOwner ? panel.get() : nullptr;
        {
            kt::RefPtr<ktUI::EditBox> box(new ktUI::EditBox("field", owner));
            kt::RefPtr<ktUI::WebBrowser> page(new ktUI::WebBrowser("page", owner));
            // The casts give both pointers one type, as the braced list needs.
            for (ktUI::Entity* e : {static_cast<ktUI::Entity*>(box.get()),
                                    static_cast<ktUI::Entity*>(page.get())})
                ktRTB::connect(e->destroyed, ktRTB::makeFunction(&counter, &GoneCounter::onGone),
                               counter.connections);
            // A reference to the layout's own list, not a copy, so the size read after the two
            // extra calls is the current one.
            const auto& held = panel->rootLayout()->nativeControls();
            ASSERT_EQ(int(held.size()), c.listed);
            if (c.listed == 2) {
                // In the order they were made; a second registration adds nothing.
                EXPECT_EQ(held[0].get(), box.get());
                EXPECT_EQ(held[1].get(), page.get());
                // The box was registered by its constructor. Adding it again, or adding null, must
                // leave the list at two; a second entry would also hold a second reference.
                panel->addNativeControl(box.get());
                panel->addNativeControl(nullptr);
                EXPECT_EQ(held.size(), 2u);
            }
        }
        // Read after the block has dropped the creator's references: 0 when the window still holds
        // both controls, 2 when nobody does.
        EXPECT_EQ(counter.gone, c.goneEarly);
        // The window's end releases what it held, once.
        panel = nullptr;
        // Both cases end at 2. Owned controls go with the window, and those without an owner were
        // counted before and must not be counted again.
        EXPECT_EQ(counter.gone, 2);
        counter.connections.disconnectAll();
    }
    factory->impls.clear();
}
