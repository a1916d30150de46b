// The marker-colour presets file over any bytes. Properties: whatever was
// read can be saved, and a saved file reads back into presets that save to
// the same bytes.
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktNuvexPresetIO.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

using ktString::IString;

namespace {

struct NuvexPresetsRegistry {
    ktPersistentDataMap map;
    ~NuvexPresetsRegistry() { persistentDataMapDestroy(map); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = ktFuzz::scratchFolder();
    const std::string file = folder + "/nuvexPresets.xml";
    ktFuzz::emptyFolder(folder);
    KT_FUZZ_CHECK(ktFuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size)));
    ktNuvexPresetIO io;
    io.setFolder(ktOS::Filename(IString(folder.c_str(), ktString::UTF8)));

    NuvexPresetsRegistry first;
    (void)io.load(first.map);
    KT_FUZZ_CHECK(io.save(first.map));
    const std::string saved = ktFuzz::readFile(file);
    NuvexPresetsRegistry second;
    KT_FUZZ_CHECK(io.load(second.map));
    KT_FUZZ_CHECK(io.save(second.map));
    KT_FUZZ_CHECK(ktFuzz::readFile(file) == saved);
    return 0;
}
