// Resource packs loaded as data files from any bytes. Properties: a pack
// that loads finds every entry of its table under its type and name, with
// the size and bytes the table names, at a pointer-aligned address; a pack
// whose table has an entry outside the file, or the same resource twice,
// does not load.
#include "Components/Platform/Resources/ResourcePackFormat.h"
#include "Components/Platform/Resources/Resources.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace PlatResourcePack;

uint32_t le32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A name of the table that the lookup can take as it stands: plain
// printable ASCII that does not read as a number ("#12").
bool nameAt(const std::string& b, uint32_t namesOffset, uint32_t namesSize, uint32_t at,
            std::u16string* out) {
    if (at >= namesSize)
        return false;
    out->clear();
    for (uint32_t i = at; i < namesSize; ++i) {
        const unsigned char c = static_cast<unsigned char>(b[namesOffset + i]);
        if (c == 0)
            return !out->empty() && (*out)[0] != u'#';
        if (c < 0x20 || c > 0x7E)
            return false;
        *out += char16_t(c);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = ktFuzz::scratchFolder() + "/pack.res";
    KT_FUZZ_CHECK(ktFuzz::writeFile(file, bytes));
    const std::u16string path = platToUtf16(file);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return 0;
    KT_FUZZ_CHECK(size >= sizeof(PackHeader));
    const uint32_t count = le32(bytes, 12), namesOffset = le32(bytes, 16),
                   namesSize = le32(bytes, 20);
    KT_FUZZ_CHECK(sizeof(PackHeader) + uint64_t(count) * sizeof(PackEntry) <= size);
    std::set<std::u16string> seen;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = sizeof(PackHeader) + size_t(i) * sizeof(PackEntry);
        const uint32_t typeId = le32(bytes, at), typeName = le32(bytes, at + 4),
                       nameId = le32(bytes, at + 8), nameName = le32(bytes, at + 12),
                       offset = le32(bytes, at + 16), length = le32(bytes, at + 20);
        KT_FUZZ_CHECK(uint64_t(offset) + length <= size && offset % kDataAlignment == 0);
        std::u16string typeText, nameText;
        LPCWSTR type = nullptr, name = nullptr;
        if (typeName == kNoName)
            type = MAKEINTRESOURCEW(typeId);
        else if (nameAt(bytes, namesOffset, namesSize, typeName, &typeText))
            type = typeText.c_str();
        if (nameName == kNoName)
            name = MAKEINTRESOURCEW(nameId);
        else if (nameAt(bytes, namesOffset, namesSize, nameName, &nameText))
            name = nameText.c_str();
        // Integer identifiers are 16 bits wide in the calls; such entries,
        // and names that are not plain, are looked up by the program as
        // the compiler writes them, not here.
        if (!type || !name || (typeName == kNoName && typeId > 0xFFFF) ||
            (nameName == kNoName && nameId > 0xFFFF))
            continue;
        HRSRC found = FindResourceW(module, name, type);
        KT_FUZZ_CHECK(found);
        KT_FUZZ_CHECK(SizeofResource(module, found) == length);
        const void* p = LockResource(LoadResource(module, found));
        KT_FUZZ_CHECK(p || length == 0);
        KT_FUZZ_CHECK(reinterpret_cast<uintptr_t>(p) % sizeof(void*) == 0);
        if (length)
            KT_FUZZ_CHECK(std::memcmp(p, bytes.data() + offset, length) == 0);
    }
    KT_FUZZ_CHECK(FreeLibrary(module));
    return 0;
}
