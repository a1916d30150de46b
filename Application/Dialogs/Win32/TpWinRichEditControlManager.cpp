/*
 * Formats the selection of a rich edit control and moves its content in and out as rich text. The
 * setters fill a `CHARFORMATW` whose mask names the attributes to change, then send it through
 * `setCharFormat`. Content travels through stream callbacks, which the control calls repeatedly
 * with a cookie pointing at a local buffer. The RTF converter turns that text into text objects
 * and back.
 */
#include "Application/Dialogs/Win32/TpWinRichEditControlManager.h"

#include "Application/Dialogs/TpRtfConverter.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cstring>
#include <string>

using ktString::IString;

namespace {

// The control calls this once per chunk, so the bytes are appended and not assigned.
DWORD streamOutChunk(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
    auto* out = reinterpret_cast<std::string*>(cookie);
    out->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *done = size;
    // Zero tells the control to go on; a nonzero value would stop the stream with an error.
    return 0;
}

// Keeps the read position between callback calls, since each call delivers only as much as the
// control's buffer takes.
struct StreamSource {
    std::string bytes;
    // Never passes `bytes.size()`, so the unsigned subtraction in `streamInChunk` can't wrap.
    size_t sent = 0;
};

DWORD streamInChunk(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    // Takes the smaller of the buffer size and the rest, with a negative size counted as 0. For
    // 10000 bytes and a 4096-byte buffer the calls give 4096, 4096, 1808 and then 0, which ends
    // the stream.
    const size_t n =
        std::min(static_cast<size_t>(std::max<LONG>(size, 0)), source->bytes.size() - source->sent);
    std::memcpy(buffer, source->bytes.data() + source->sent, n);
    source->sent += n;
    *done = static_cast<LONG>(n);
    return 0;
}

// Fills only the name; the caller must also set `CFM_FACE` or the control ignores it.
void copyFaceName(const std::u16string& name, CHARFORMATW& format) {
    // The field holds 31 characters and a terminator; longer names are cut.
    const size_t n = std::min<size_t>(name.size(), 31);
    std::copy(name.begin(), name.begin() + static_cast<ptrdiff_t>(n), format.szFaceName);
    format.szFaceName[n] = 0;
}

// Clamping first keeps the product within 0 to 255, so the cast can't overflow. The fraction is
// dropped: 0.5 gives 127.5 and so 127.
BYTE channelByte(float v) {
    return static_cast<BYTE>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

} // namespace

TpWinRichEditControlManager::TpWinRichEditControlManager(HWND control) : control_(control) {}

TpWinRichEditControlManager::~TpWinRichEditControlManager() = default;

void TpWinRichEditControlManager::setCharFormat(CHARFORMATW& format) {
    // The control tells the versions of this structure apart by their size, so it must be set
    // before sending.
    format.cbSize = sizeof(CHARFORMATW);
    SendMessageW(control_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void TpWinRichEditControlManager::setFaceName(const IString& name) {
    if (name.isEmpty())
        return;
    CHARFORMATW format;
    format.dwMask = CFM_FACE;
    copyFaceName(std::u16string(name.asWChar()), format);
    setCharFormat(format);
}

void TpWinRichEditControlManager::setFontSize(int32_t points) {
    if (points < 8)
        return;
    CHARFORMATW format;
    format.dwMask = CFM_SIZE;
    // Heights are in twips, 20 to a point: 12 points become 240.
    format.yHeight = points * 20;
    setCharFormat(format);
}

void TpWinRichEditControlManager::setEffect(DWORD mask, DWORD effect, bool on) {
    CHARFORMATW format;
    format.dwMask = mask;
    // The mask selects the attribute and the effect bit gives its state, so 0 switches it off
    // while unmasked attributes stay as they are.
    format.dwEffects = on ? effect : 0;
    setCharFormat(format);
}

void TpWinRichEditControlManager::toggleEffect(DWORD mask, DWORD effect) {
    const CHARFORMATW current = selectionFormat();
    setEffect(mask, effect, (current.dwEffects & effect) == 0);
}

void TpWinRichEditControlManager::setColor(COLORREF color) {
    CHARFORMATW format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = color;
    setCharFormat(format);
}

void TpWinRichEditControlManager::applyStyle(const TextRunStyle& style) {
    CHARFORMATW format;
    format.dwMask =
        CFM_FACE | CFM_COLOR | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    // Each masked effect is set or cleared, so styles missing here are removed from the selection.
    // `CFE_AUTOCOLOR` is left out so that the colour below is used.
    format.dwEffects = (style.bold ? CFE_BOLD : 0) | (style.italic ? CFE_ITALIC : 0) |
                       (style.underline ? CFE_UNDERLINE : 0) |
                       (style.strikeOut ? CFE_STRIKEOUT : 0);
    // The size may be fractional here: 10.5 points give 210 twips.
    format.yHeight = static_cast<LONG>(style.size * 20.0f);
    format.crTextColor = RGB(channelByte(style.color.red), channelByte(style.color.green),
                             channelByte(style.color.blue));
    copyFaceName(std::u16string(IString(style.fontName, ktString::UTF8).asWChar()), format);
    setCharFormat(format);
}

CHARFORMATW TpWinRichEditControlManager::selectionFormat() const {
    CHARFORMATW format;
    SendMessageW(control_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}

IString TpWinRichEditControlManager::getRtf() const {
    std::string bytes;
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&bytes);
    stream.pfnCallback = streamOutChunk;
    // `SendMessageW` returns only when streaming is over, so the local string behind the cookie
    // outlives the callbacks.
    SendMessageW(control_, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // The rich text is ASCII.
    return IString(bytes.c_str(), ktString::Locale);
}

void TpWinRichEditControlManager::loadTextObject(const LayerTextObj* text) {
    StreamSource source;
    source.bytes = getRtfConverter()->rtfFromTextObject(text).asUTF8();
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = streamInChunk;
    // Without `SFF_SELECTION` the stream replaces the whole content, not just the selection.
    SendMessageW(control_, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

LayerTextObj* TpWinRichEditControlManager::buildTextObject() const {
    return getRtfConverter()->textObjectFromRtf(getRtf());
}
