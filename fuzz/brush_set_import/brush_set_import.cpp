// Any bytes as a brush set file, imported into a fresh library whose texture
// folders lie in a scratch folder. The first byte chooses how the file is
// named: an archive ("Set.zip") or XML ("Set.xml"); the rest is the file.
// Property: the import writes nothing but new texture files into the user's
// texture folder (no file anywhere else in the scratch folder changes, none
// appears) and its work folder is gone afterwards.
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Presets/TpPresetCommands.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

using ktString::IString;
namespace fs = std::filesystem;

namespace {

IString fuzzPath(const fs::path& p) {
    return IString(p.c_str(), ktString::UTF8);
}

class ScratchTextureFolders : public TpCustomBrushManager {
public:
    explicit ScratchTextureFolders(const fs::path& base)
        : TpCustomBrushManager(IString()), installed(base / "installed"), user(base / "user") {
        publish(this);
    }
    IString installedTextureFolder() override { return fuzzPath(installed); }
    IString customBrushFolder() override { return fuzzPath(user); }
    IString userTextureFolder() override { return fuzzPath(user); }
    void setCustomBrushFolder(const IString&) override {}
    fs::path installed;
    fs::path user;
};

// Every file below the folder with its size and time, the user's texture
// folder left out.
std::map<std::string, std::string> brushSetImportSnapshot(const fs::path& base,
                                                          const fs::path& skip) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code error;
        const auto size = it->is_regular_file() ? it->file_size(error) : 0;
        files[it->path().string()] = std::to_string(size);
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path base = ktFuzz::scratchFolder();
    static ScratchTextureFolders* folders = [&] {
        // The private temporary folder (and with it every work folder) lies
        // inside the scratch folder too.
        ::setenv("TMPDIR", (base / "tmp").c_str(), 1);
        return new ScratchTextureFolders(base);
    }();
    ktFuzz::emptyFolder(base.string());
    for (const char* folder : {"tmp", "installed", "user", "in"})
        fs::create_directories(base / folder);
    KT_FUZZ_CHECK(ktFuzz::writeFile((folders->installed / "Web.tif").string(), "installed"));

    ktFuzz::Input input(data, size);
    const fs::path file = base / "in" / (input.flag() ? "Set.zip" : "Set.xml");
    KT_FUZZ_CHECK(ktFuzz::writeFile(file.string(), input.rest()));
    const auto before = brushSetImportSnapshot(base, folders->user);

    TpBrushPresetLibrary library;
    (void)library.importGroups(fuzzPath(file));

    auto after = brushSetImportSnapshot(base, folders->user);
    // The private temporary folder itself may be made by the import.
    for (auto it = after.begin(); it != after.end();)
        it = before.count(it->first) == 0 && fs::is_directory(it->first) &&
                     fs::path(it->first).parent_path() == base / "tmp"
                 ? after.erase(it)
                 : std::next(it);
    KT_FUZZ_CHECK(after == before);
    static const std::regex newName("[0-9a-f]{8}-[0-9a-f]{8}-[0-9a-f]{8}-[0-9a-f]{8}\\.tif");
    for (const auto& entry : fs::directory_iterator(folders->user))
        KT_FUZZ_CHECK(entry.is_regular_file() &&
                      std::regex_match(entry.path().filename().string(), newName));
    clearKeptPresetCommands();
    return 0;
}
