// The rich text a rich edit control streams in, over outside input.
// Properties: a read either refuses the text or gives one format per
// character; what was read, written again, reads back to the same content.
#include "Components/Platform/Dialogs/RichEditPrivate.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string rtf(reinterpret_cast<const char*>(data), size);
    PlatDlg::RichContent first;
    if (!PlatDlg::contentFromRichText(rtf, PlatDlg::RichFormat{}, &first))
        return 0;
    KT_FUZZ_CHECK(first.text.size() == first.formats.size());
    // A face name keeps what the writer can carry: up to its ";".
    for (PlatDlg::RichFormat& f : first.formats)
        if (f.face.find(u';') != std::u16string::npos)
            return 0;
    PlatDlg::RichContent again;
    KT_FUZZ_CHECK(PlatDlg::contentFromRichText(PlatDlg::richTextFromContent(first),
                                               PlatDlg::RichFormat{}, &again));
    KT_FUZZ_CHECK(again.text == first.text);
    KT_FUZZ_CHECK(again.formats == first.formats);
    return 0;
}
