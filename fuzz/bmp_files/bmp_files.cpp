// .bmp files over outside input, as the program reads a picture file or a
// file a peer left: every input is written to a file and read both as a
// packed DIB and as a DIB section. Properties: a file that reads gives a
// block the packed-DIB validator accepts, of the size the block says; a
// refusal says why; a file that cannot be read as a packed DIB never loads
// as a section, and a section that loads is as large as the DIB it came
// from.
#include "Components/Base/OS/Win32/ktDIBFiles.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>
#include <string_view>

namespace {

// Small enough that no input makes the section decoder allocate more than
// a few megabytes.
constexpr uint64_t kBmpFilesLimit = uint64_t(16) << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platImagingSetPixelByteLimit(kBmpFilesLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ktFuzz::scratchFolder() + "/input.bmp";
    KT_FUZZ_CHECK(
        ktFuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size)));
    const ktString::IString name(path.c_str(), ktString::UTF8);

    DibCheck refusal = DibCheck::Ok;
    HGLOBAL dib = ktDIBReadBMPFile(name, &refusal);
    PackedDibLayout layout;
    if (dib) {
        KT_FUZZ_CHECK(refusal == DibCheck::Ok);
        const SIZE_T blockSize = GlobalSize(dib);
        const void* block = GlobalLock(dib);
        KT_FUZZ_CHECK(block);
        KT_FUZZ_CHECK(platCheckPackedDib(block, blockSize, &layout) == DibCheck::Ok);
        KT_FUZZ_CHECK(layout.width > 0 && layout.height > 0);
        GlobalUnlock(dib);
        GlobalFree(dib);
    } else {
        KT_FUZZ_CHECK(refusal != DibCheck::Ok);
    }

    HBITMAP section = ktDIBLoadBMPFileAsSection(name);
    if (section) {
        KT_FUZZ_CHECK(dib);
        DIBSECTION described{};
        KT_FUZZ_CHECK(GetObjectW(section, sizeof described, &described) == sizeof described);
        KT_FUZZ_CHECK(described.dsBm.bmWidth == layout.width);
        KT_FUZZ_CHECK(described.dsBm.bmHeight == layout.height);
        KT_FUZZ_CHECK(DeleteObject(section));
    }
    return 0;
}
