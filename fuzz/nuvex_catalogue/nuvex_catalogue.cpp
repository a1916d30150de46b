// The marker-colour catalogue and colour-group readers over any bytes: the
// input is split at its first zero byte into the catalogue text and the
// group text (UTF-8), and a library is built from them. Properties: every
// entry index is unique, complementary lists hold at most five colours of
// the same category, and custom colours can be added and removed.
#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorGroupNode.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"

#include "Components/Base/Values/ktNuvexPreset.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

using ktString::IString;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader names each broken text on standard error.
    (void)std::freopen("/dev/null", "w", stderr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string catalogue = input.substr(0, cut);
    const std::string groups = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    persistentDataMapDestroy(nuvexPresetRegistry());
    {
        NuvexColorLibrary library(IString(catalogue.c_str(), ktString::UTF8),
                                  IString(groups.c_str(), ktString::UTF8));
        std::set<int32_t> indexes;
        int32_t first = 0;
        for (const auto& [name, node] : library.topLevel()) {
            for (int32_t i = 0; i < node->childCount(); ++i) {
                for (NuvexColorEntry* e : node->childAt(i)->entries()) {
                    KT_FUZZ_CHECK(indexes.insert(e->index()).second);
                    const auto* list = library.complementaryColors(e);
                    KT_FUZZ_CHECK(!list || list->size() <= 5);
                    if (!first)
                        first = e->index();
                }
            }
        }
        if (first) {
            NuvexColorEntry* added = library.addCustomColor(first);
            KT_FUZZ_CHECK(added && indexes.insert(added->index()).second);
            library.setCurrentEntry(added);
            KT_FUZZ_CHECK(library.removeCustomColor(u"Custom", added->index()));
            KT_FUZZ_CHECK(library.currentEntry() == nullptr);
        }
    }
    persistentDataMapDestroy(nuvexPresetRegistry());
    return 0;
}
