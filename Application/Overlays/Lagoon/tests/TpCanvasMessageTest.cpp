/*
 * Checks the canvas message's bubble: its size around the text, when it is reused, and where it is
 * placed in a view. A fake measure reads the text's size from the text itself, and the target view
 * is null, so neither fonts nor a canvas are needed.
 */
#include "Application/Overlays/Lagoon/TpCanvasMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts named by their size: "WxH".
void sizeFromText(const ktString::IString& text, float& width, float& height) {
    const std::string s = text.asUTF8();
    width = std::stof(s.substr(0, s.find('x')));
    height = std::stof(s.substr(s.find('x') + 1));
}

} // namespace

TEST(TpCanvasMessage, BubbleSizeReuseAndPlace) {
    TpCanvasMessage::measure = &sizeFromText;
    TpCanvasMessage::targetView = [] { return static_cast<TpLayerStackView*>(nullptr); };
    TpCanvasMessage& message = TpCanvasMessage::instance();
    message.hide();
    message.show(u"92x16");
    ASSERT_TRUE(message.isShown());
    ilImage* first = message.bubble();
    // The bubble adds 8 to each side's length: 92 x 16 becomes 100 x 24.
    EXPECT_EQ(first->getWidth(), 100);
    EXPECT_EQ(first->getHeight(), 24);
    struct Case {
        const char16_t* text;
        bool reused;
    };
    // A bubble serves texts needing up to its size and down to 1/1.5 of it.
    for (const Case c : {Case{u"72x16", true}, Case{u"92x16", true}, Case{u"52x16", false}}) {
        SCOPED_TRACE(ktString::IString(c.text).asUTF8());
        message.hide();
        message.show(u"92x16");
        ilImage* before = message.bubble();
        // The extra reference keeps the old bubble alive, so a new one cannot get the same address
        // and pass for it.
        before->ref();
        message.show(c.text);
        EXPECT_EQ(message.bubble() == before, c.reused);
        before->unref();
    }
    message.hide();
    // Hiding twice must do no harm.
    message.hide();
    EXPECT_FALSE(message.isShown());

    ImageBox view;
    view.nx = 800;
    view.ny = 600;
    const TpOverlayPosition top = TpCanvasMessage::placeBubble(view, 100, 24, false);
    EXPECT_EQ(top.x, 349);
    EXPECT_EQ(top.y, 555);
    const TpOverlayPosition bottom = TpCanvasMessage::placeBubble(view, 100, 24, true);
    EXPECT_EQ(bottom.x, 349);
    EXPECT_EQ(bottom.y, 19);
    // The hooks are static and would otherwise stay set for later tests.
    TpCanvasMessage::measure = nullptr;
    TpCanvasMessage::targetView = nullptr;
}
