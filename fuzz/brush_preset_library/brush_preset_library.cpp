// Any bytes as the user's brush library file, read into an empty library.
// Property: whatever was read saves, and the saved file reads back into a
// library that saves the very same bytes.
#include "Application/Presets/TpBrushPresetIO.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Presets/TpPresetCommands.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

using ktString::IString;

namespace {

std::string saveInto(const TpBrushPresetLibrary& library, const std::string& folder) {
    TpBrushPresetIO io(false);
    io.setFolder(ktOS::Filename(IString(folder.c_str(), ktString::UTF8)));
    KT_FUZZ_CHECK(io.saveLibrary(library));
    return ktFuzz::readFile(folder + "/brushPresets.xml");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = ktFuzz::scratchFolder();
    const std::string input = folder + "/input.xml";
    KT_FUZZ_CHECK(
        ktFuzz::writeFile(input, std::string_view(reinterpret_cast<const char*>(data), size)));

    TpBrushPresetLibrary first;
    TpBrushPresetIO reader(false);
    (void)reader.loadFrom(first, IString(input.c_str(), ktString::UTF8));
    const std::string once = saveInto(first, folder);
    KT_FUZZ_CHECK(!once.empty());

    TpBrushPresetLibrary second;
    KT_FUZZ_CHECK(
        reader.loadFrom(second, IString((folder + "/brushPresets.xml").c_str(), ktString::UTF8)));
    KT_FUZZ_CHECK(saveInto(second, folder) == once);
    clearKeptPresetCommands();
    return 0;
}
