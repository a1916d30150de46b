/*
 * Drives the rich edit control and the colour dialog through the messages and calls a program
 * would use. The fixture loads the control's library, creates a recording parent with a focused
 * multi-line field in it, and offers helpers that type, select, format and stream. Formats are set
 * and read through the current selection, so a test selects first and then formats or asks. The
 * colour tests show no dialog for a user to answer: they set a rule text that gives the answer,
 * and clear it when they end.
 */
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/ColorDialogs.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <string>
#include <vector>

using namespace WindowTestSupport;

namespace {

class RichEditTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Has to come before the field is created, because loading this library is what makes the
        // rich edit classes available.
        ASSERT_NE(LoadLibraryW(u"Riched20.dll"), nullptr);
        parent_ =
            CreateWindowExW(0, u"RecordingWindow", u"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                            10, 400, 300, nullptr, nullptr, nullptr, nullptr);
        edit_ =
            CreateWindowExW(0, RICHEDIT_CLASSA, u"",
                            WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 10,
                            10, 300, 200, parent_, reinterpret_cast<HMENU>(1018), nullptr, nullptr);
        ASSERT_NE(edit_, nullptr);
        // Injected keys go to the window that has the focus, so without this the key helper would
        // not reach the field.
        SetFocus(edit_);
        pump();
    }

    // Sends the characters straight to the field, past the keyboard queue, so they have arrived on
    // return and no pump is needed. A "\r" starts a new line.
    void type(const std::u16string& text) {
        for (char16_t c : text)
            SendMessageW(edit_, WM_CHAR, c, 0);
    }
    // Positions lie between characters and b is not included: 0 and 3 select the first three
    // characters. Equal values give a bare caret.
    void select(LONG a, LONG b) {
        CHARRANGE range{a, b};
        SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }
    // Only the fields named in mask count, so callers pass 0 or null for the rest. Sizes are in
    // twips, twenty to a point: 720 is 36 points. The face is cut to 31 characters, which leaves
    // the last place of the field for the terminating zero.
    void format(DWORD mask, DWORD effects, LONG twips, COLORREF color, const char16_t* face) {
        CHARFORMATW cf;
        cf.dwMask = mask;
        cf.dwEffects = effects;
        cf.yHeight = twips;
        cf.crTextColor = color;
        if (face)
            std::u16string(face).copy(cf.szFaceName, 31);
        EXPECT_NE(
            SendMessageW(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 0);
    }
    CHARFORMATW selectionFormat() {
        CHARFORMATW cf;
        SendMessageW(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf;
    }
    // Works on edit_, with SF_RTF or SF_TEXT as kind. The callback is a plain function pointer and
    // cannot capture, so the address of out travels in the cookie. That is sound because
    // SendMessageW returns only after the last callback has run.
    std::string streamOut(WPARAM kind) {
        std::string out;
        EDITSTREAM stream;
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
        stream.pfnCallback = [](DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) -> DWORD {
            reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer),
                                                           static_cast<size_t>(size));
            *done = size;
            // Zero means no error. Together with done set to the full size it lets the control go
            // on with the next block.
            return 0;
        };
        SendMessageW(edit_, EM_STREAMOUT, kind, reinterpret_cast<LPARAM>(&stream));
        return out;
    }
    // Feeds rtf to the given control in blocks of at most pieceSize bytes, so that a test can cut
    // control words in the middle.
    void streamIn(HWND edit, const std::string& rtf, LONG pieceSize) {
        struct Source {
            std::string bytes;
            size_t at = 0;
            LONG piece = 0;
        } source{rtf, 0, pieceSize};
        EDITSTREAM stream;
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
        stream.pfnCallback = [](DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) -> DWORD {
            auto* s = reinterpret_cast<Source*>(cookie);
            // Takes the smallest of the control's buffer, the piece size and what is left. With 16
            // bytes and pieces of 7 the blocks are 7, 7, 2 and then 0, and the empty block ends
            // the reading.
            const size_t n =
                std::min<size_t>({static_cast<size_t>(size), static_cast<size_t>(s->piece),
                                  s->bytes.size() - s->at});
            std::copy(s->bytes.begin() + static_cast<ptrdiff_t>(s->at),
                      s->bytes.begin() + static_cast<ptrdiff_t>(s->at + n), buffer);
            s->at += n;
            *done = static_cast<LONG>(n);
            return 0;
        };
        SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    }
    // Returns at most 255 characters, the buffer less its terminating zero. The longest text read
    // in these tests has 123.
    std::u16string text(HWND edit) {
        WCHAR buffer[256] = {};
        GetWindowTextW(edit, buffer, 256);
        return buffer;
    }
    // Takes the way of real input: the key is pressed and released through the queue, with Shift
    // held around both, and pump then delivers it.
    void key(UINT vk, bool shift = false) {
        if (shift)
            platInjectKey(VK_SHIFT, true);
        platInjectKey(vk, true);
        platInjectKey(vk, false);
        if (shift)
            platInjectKey(VK_SHIFT, false);
        pump();
    }

    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
};

} // namespace

TEST_F(RichEditTest, ClassExistsOnlyOnceTheLibraryIsLoaded) {
    WNDCLASSEXW wc;
    EXPECT_TRUE(GetClassInfoExW(nullptr, RICHEDIT_CLASSA, &wc));
    EXPECT_TRUE(GetClassInfoExW(nullptr, RICHEDIT_CLASSW, &wc));
    // Letter case and the missing extension make no difference: both spellings give the same
    // module.
    EXPECT_EQ(LoadLibraryW(u"riched20"), LoadLibraryW(u"Riched20.dll"));
    EXPECT_EQ(LoadLibraryW(u"Riched32.dll"), nullptr);
}

// Three runs formatted separately go out as rich text and come back into
// another control with the same characters and formats.
TEST_F(RichEditTest, ThreeFormattedRunsStreamOutAndBackIn) {
    // Positions: "Red" is 0 to 2, a blank 3, "bold{x}" 4 to 10, the line break 11 and the second
    // word 12 to 16. The ranges below leave out the blank at 3 and the closing brace at 10, which
    // keep the default format. The braces and the accented letter are there because rich text has
    // to escape them.
    type(u"Red bold{x}\rgr\u00e9en");
    select(0, 3);
    format(CFM_COLOR | CFM_BOLD | CFM_SIZE, CFE_BOLD, 720, RGB(255, 0, 0), nullptr);
    select(4, 10);
    format(CFM_FACE | CFM_ITALIC | CFM_UNDERLINE, CFE_ITALIC | CFE_UNDERLINE, 0, 0,
           u"Liberation Serif");
    select(11, 17);
    format(CFM_COLOR | CFM_STRIKEOUT | CFM_SIZE, CFE_STRIKEOUT, 480, RGB(0, 128, 0), nullptr);
    const std::string rtf = streamOut(SF_RTF);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;

    HWND other = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100,
                                 parent_, nullptr, nullptr, nullptr);
    streamIn(other, rtf, 7); // small pieces: the reader must join them
    EXPECT_EQ(text(other), u"Red bold{x}\rgr\u00e9en");
    struct Probe {
        LONG at;
        DWORD effects;
        LONG twips;
        COLORREF color;
        const char16_t* face;
    } probes[] = {
        {0, CFE_BOLD, 720, RGB(255, 0, 0), u"Arial"},
        {3, 0, 200, 0, u"Arial"},
        {5, CFE_ITALIC | CFE_UNDERLINE, 200, 0, u"Liberation Serif"},
        {12, CFE_STRIKEOUT, 480, RGB(0, 128, 0), u"Arial"},
    };
    // Position 3 was never formatted and shows the defaults: Arial, 200 twips, black. Position 5
    // got only a face and effects, so its size and colour stay at the default, and position 12 in
    // turn keeps the default face.
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.at);
        CHARRANGE range{p.at, p.at + 1};
        SendMessageW(other, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMATW cf;
        SendMessageW(other, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        // The low four bits are bold, italic, underline and strikeout. Other effect bits are left
        // out of the comparison.
        EXPECT_EQ(cf.dwEffects & 0xF, p.effects);
        EXPECT_EQ(cf.yHeight, p.twips);
        EXPECT_EQ(cf.crTextColor, p.color);
        EXPECT_EQ(std::u16string(cf.szFaceName), p.face);
    }
    // streamOut reads the original field and not the copy. As plain text the single "\r" goes out
    // as "\r\n", and the accented letter as UTF-8.
    EXPECT_EQ(streamOut(SF_TEXT), platToUtf8(u"Red bold{x}\r\ngr\u00e9en"));
}

// Font sizes up to and past what the twips field holds: each reads as a
// size that streams out and back in unchanged.
TEST_F(RichEditTest, FontSizesPastTheFieldReadBackAsTheyStreamOut) {
    // The number after \fs counts half points, and each is 10 twips: 48 gives 480. The largest
    // multiple of 10 that fits a 32-bit LONG is 2147483640, reached at 214748364. One more would
    // overflow, 4294967296 is 2 to the power of 32 and would wrap to 0, and the last value is too
    // large even for 64 bits. These three have to stop at the limit.
    struct Case {
        const char* fs;
        LONG twips;
    } cases[] = {
        {"48", 480},
        {"214748364", 2147483640},
        {"214748365", 2147483640},
        {"4294967296", 2147483640},
        {"99999999999999999999", 2147483640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        HWND first = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | ES_MULTILINE, 0, 0, 100,
                                     100, parent_, nullptr, nullptr, nullptr);
        streamIn(first, std::string("{\\rtf1\\ansi\\fs") + c.fs + " big}", 64);
        std::string out;
        {
            // The helpers work on edit_, so the new control takes its place for a moment and the
            // old one is put back at the end of the block.
            HWND keep = edit_;
            edit_ = first;
            SendMessageW(first, EM_SETSEL, 0, 1);
            EXPECT_EQ(selectionFormat().yHeight, c.twips);
            out = streamOut(SF_RTF);
            edit_ = keep;
        }
        HWND second = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | ES_MULTILINE, 0, 0, 100,
                                      100, parent_, nullptr, nullptr, nullptr);
        streamIn(second, out, 64);
        SendMessageW(second, EM_SETSEL, 0, 1);
        CHARFORMATW cf;
        SendMessageW(second, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        EXPECT_EQ(cf.yHeight, c.twips) << out;
        // The blank after the number only ends the control word and is not part of the text.
        EXPECT_EQ(text(second), u"big");
    }
}

// The mask reports only what the whole selection shares.
TEST_F(RichEditTest, MixedSelectionLeavesOutWhatDiffers) {
    type(u"abcd");
    select(0, 2);
    format(CFM_FACE | CFM_BOLD, CFE_BOLD, 0, 0, u"Liberation Serif");
    // Takes one character from inside the formatted part and one from outside it. They differ in
    // face and weight but share size and slant, so only the latter two stay in the mask.
    select(1, 3);
    const CHARFORMATW mixed = selectionFormat();
    EXPECT_EQ(mixed.dwMask & CFM_FACE, 0u);
    EXPECT_EQ(mixed.dwMask & CFM_BOLD, 0u);
    EXPECT_NE(mixed.dwMask & CFM_SIZE, 0u);
    EXPECT_NE(mixed.dwMask & CFM_ITALIC, 0u);
    select(0, 2);
    const CHARFORMATW same = selectionFormat();
    EXPECT_NE(same.dwMask & CFM_FACE, 0u);
    EXPECT_EQ(std::u16string(same.szFaceName), u"Liberation Serif");
}

// A format set at an empty selection is what typing takes next.
TEST_F(RichEditTest, FormatAtTheCaretAppliesToTypedText) {
    format(CFM_SIZE | CFM_BOLD | CFM_COLOR, CFE_BOLD, 960, RGB(0, 0, 255), nullptr);
    type(u"Hi");
    select(0, 2);
    const CHARFORMATW cf = selectionFormat();
    EXPECT_EQ(cf.dwMask & (CFM_SIZE | CFM_BOLD | CFM_COLOR), CFM_SIZE | CFM_BOLD | CFM_COLOR);
    EXPECT_EQ(cf.yHeight, 960);
    EXPECT_EQ(cf.dwEffects & CFE_BOLD, CFE_BOLD);
    EXPECT_EQ(cf.crTextColor, RGB(0, 0, 255));
}

// Keys as the user presses them: typing, Shift+arrows, Backspace, copy and
// paste, undo; every selection change is told to the parent.
TEST_F(RichEditTest, KeysEditSelectCopyPasteAndUndo) {
    // The field sends these notifications only after they have been asked for, so this has to
    // precede the first key.
    SendMessageW(edit_, EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_CHANGE);
    std::vector<CHARRANGE> told;
    recorder().handler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY) {
            // The header comes first in SELCHANGE, so its code can be read for other notifications
            // too. The range is used only once the code has confirmed the type.
            const auto* change = reinterpret_cast<const SELCHANGE*>(lParam);
            if (change->nmhdr.code == EN_SELCHANGE)
                told.push_back(change->chrg);
        }
        // An empty result leaves the message to its normal handling; the handler only listens.
        return std::nullopt;
    };
    for (UINT vk : {UINT('H'), UINT('E'), UINT('L'), UINT('L'), UINT('O')})
        key(vk, vk == 'H');
    EXPECT_EQ(text(edit_), u"Hello");
    // The caret stands at 5 after "Hello". Two steps to the left with Shift held select 3 to 5,
    // the letters "lo".
    key(VK_LEFT, true);
    key(VK_LEFT, true);
    CHARRANGE sel;
    SendMessageW(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    EXPECT_EQ(sel.cpMin, 3);
    EXPECT_EQ(sel.cpMax, 5);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().cpMin, 3);
    EXPECT_EQ(told.back().cpMax, 5);

    // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22 and Z is
    // 26.
    SendMessageW(edit_, WM_CHAR, 3, 0); // Ctrl+C
    // Drops the selection and puts the caret at the end, so the paste adds "lo" and does not
    // replace it.
    key(VK_END);
    SendMessageW(edit_, WM_CHAR, 22, 0); // Ctrl+V
    EXPECT_EQ(text(edit_), u"Hellolo");
    key(VK_BACK);
    EXPECT_EQ(text(edit_), u"Hellol");
    SendMessageW(edit_, WM_CHAR, 26, 0); // Ctrl+Z
    EXPECT_EQ(text(edit_), u"Hellolo");
    // The first undo brought back the letter that Backspace removed. This one takes away the
    // pasted "lo" as a single step.
    SendMessageW(edit_, WM_CHAR, 26, 0);
    EXPECT_EQ(text(edit_), u"Hello");
    std::vector<UINT> commands = messages(parent_, {WM_COMMAND});
    EXPECT_FALSE(commands.empty()); // EN_CHANGE
}

TEST_F(RichEditTest, TextIsDrawnInTheRunsColour) {
    format(CFM_SIZE | CFM_COLOR, 0, 720, RGB(255, 0, 0), nullptr);
    type(u"MMM");
    SetFocus(parent_);
    UpdateWindow(edit_);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platSnapshotWindow(edit_, &pixels, &w, &h));
    int red = 0;
    // Counts pixels with strong red and little green or blue. The paler pixels where letter edges
    // blend into a light background are left out.
    for (uint32_t p : pixels)
        if ((p & 0xFF0000) >= 0xC00000 && (p & 0xFF00) < 0x4000 && (p & 0xFF) < 0x40)
            ++red;
    EXPECT_GT(red, 100); // three 36-point letters
}

class ColorChooserTest : public WindowTest {
protected:
    // The rules outlive a single test, so they are emptied here; otherwise a later dialog would
    // get this test's answer.
    void TearDown() override {
        platSetAutoAnswerRulesText("");
        WindowTest::TearDown();
    }
};

// The rule's colour is the answer and joins the custom colours, which the
// caller's array keeps for the next run; a cancel changes nothing.
TEST_F(ColorChooserTest, ChosenColourIsAnsweredAndKeptAmongCustomColours) {
    // ChooseColorW works on an array of 16 entries. They start at 0, which is black, and the check
    // of custom[2] below expects an unused entry to still be so.
    static COLORREF custom[16] = {};
    ASSERT_TRUE(platSetAutoAnswerRulesText("colorchooser * 3366cc\n"));
    CHOOSECOLORW choose;
    choose.Flags = CC_RGBINIT;
    choose.rgbResult = RGB(128, 128, 128);
    choose.lpCustColors = custom;
    ASSERT_TRUE(ChooseColorW(&choose));
    // The rule writes the colour as red, green, blue in hex, while a COLORREF keeps red in its
    // lowest byte. Comparing with RGB catches swapped channels.
    EXPECT_EQ(choose.rgbResult, RGB(0x33, 0x66, 0xCC));
    EXPECT_EQ(custom[0], RGB(0x33, 0x66, 0xCC));

    ASSERT_TRUE(platSetAutoAnswerRulesText("colorchooser * ff0000\n"));
    ASSERT_TRUE(ChooseColorW(&choose));
    // A second colour goes into the next entry and does not push the first one aside.
    EXPECT_EQ(custom[0], RGB(0x33, 0x66, 0xCC));
    EXPECT_EQ(custom[1], RGB(255, 0, 0));

    ASSERT_TRUE(platSetAutoAnswerRulesText("colorchooser * cancel\n"));
    // A value that differs from the last answer, so that a cancel which wrote to it would show.
    choose.rgbResult = RGB(1, 2, 3);
    EXPECT_FALSE(ChooseColorW(&choose));
    EXPECT_EQ(choose.rgbResult, RGB(1, 2, 3));
    EXPECT_EQ(custom[2], RGB(0, 0, 0));

    std::vector<std::string> errors;
    // Colour names are not understood. The text is refused and the faulty rule adds one entry to
    // errors.
    EXPECT_FALSE(platSetAutoAnswerRulesText("colorchooser * blue\n", &errors));
    EXPECT_EQ(errors.size(), 1u);
    choose.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&choose));
}

// A multi-line field wraps a long line after its last blank that fits, so
// End from its start stops before that blank; with a horizontal scroll bar
// the line runs on and End reaches its end. A word wider than the field is
// broken where it stops fitting.
TEST_F(RichEditTest, LongLinesWrapAtWordsUnlessTheFieldScrollsSideways) {
    const std::u16string words = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda "
                                 u"mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega";
    // Has no blank at all, so a row can end only inside the word.
    const std::u16string oneWord(120, u'w');
    const struct {
        const char* what;
        DWORD extraStyle;
        const std::u16string* text;
        bool wraps;
        bool atBlank;
    } cases[] = {
        {"words wrap", 0, &words, true, true},
        {"a long word breaks", 0, &oneWord, true, false},
        {"sideways scrolling runs on", WS_HSCROLL, &words, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND edit = CreateWindowExW(0, RICHEDIT_CLASSA, u"",
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE |
                                        ES_WANTRETURN | c.extraStyle,
                                    10, 10, 200, 120, parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        pump();
        for (char16_t ch : *c.text)
            SendMessageW(edit, WM_CHAR, ch, 0);
        // Wrapping affects only the display: no line breaks have been added to the text.
        ASSERT_EQ(text(edit), *c.text);
        CHARRANGE start{0, 0};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
        // Sent straight to the field, so the caret has moved by the time the call returns.
        SendMessageW(edit, WM_KEYDOWN, VK_END, 0);
        CHARRANGE sel{};
        SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        const size_t end = static_cast<size_t>(sel.cpMax);
        if (c.wraps) {
            EXPECT_GT(end, 0u);
            EXPECT_LT(end, c.text->size()) << "the first row ends before the text does";
            // end is the index of the first character that is not before the caret. For the word
            // list that is the blank at the break, for the single long word it is another "w".
            EXPECT_EQ((*c.text)[end] == u' ', c.atBlank);
        } else {
            EXPECT_EQ(end, c.text->size());
        }
        DestroyWindow(edit);
    }
}
