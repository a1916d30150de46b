// The rich-text reader of text layers over outside input. Properties: a
// read always gives a text object and one of the reader's results; the
// object's runs are written again and read back without error to the same
// text.
#include "Application/Dialogs/TpRtfConverter.h"
#include "fuzz/support/FuzzSupport.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <string>

namespace {

/// The text of all runs; a final line break may be dropped by the second
/// read when the run after it had no font, so it does not count.
std::string allText(const LayerTextObj& text) {
    std::string all;
    for (int32_t i = 0; i < text.runCount; ++i)
        if (const char* t = text.getText(i))
            all += t;
    if (!all.empty() && (all.back() == '\n' || all.back() == '\r'))
        all.pop_back();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TpRtfConverter converter;
    int32_t error = -1;
    ResourceRef<LayerTextObj> first(
        converter.textObjectFromRtf(reinterpret_cast<const char*>(data), size, &error));
    KT_FUZZ_CHECK(first);
    KT_FUZZ_CHECK(error >= TpRtfConverter::kParsedOk &&
                  error <= TpRtfConverter::kControlWordTooLong);
    const ktString::IString rtf = converter.rtfFromTextObject(first.get());
    ResourceRef<LayerTextObj> again(converter.textObjectFromRtf(rtf, &error));
    KT_FUZZ_CHECK(again);
    KT_FUZZ_CHECK(error == TpRtfConverter::kParsedOk);
    KT_FUZZ_CHECK(allText(*again.get()) == allText(*first.get()));
    return 0;
}
