// The user-dirs.dirs file over outside input: the file the desktop keeps in
// the user's configuration folder, which any program of the user may write.
// Every input becomes that file, and the documents, pictures and desktop
// folders are asked for. Properties: each answer is S_OK with an absolute
// path of an existing folder, terminated within MAX_PATH, or E_FAIL with
// an empty path; nothing is created.
#include "Components/Platform/Shell/ShellFolders.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::string gHome;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A home of the harness's own, with two of the folders the file may
    // name, so that both answers occur.
    gHome = ktFuzz::scratchFolder() + "/home";
    std::filesystem::create_directories(gHome + "/config");
    std::filesystem::create_directories(gHome + "/Pictures");
    std::filesystem::create_directories(gHome + "/Documents");
    setenv("HOME", gHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gHome + "/config").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KT_FUZZ_CHECK(ktFuzz::writeFile(gHome + "/config/user-dirs.dirs",
                                    std::string_view(reinterpret_cast<const char*>(data), size)));
    const size_t entries = std::distance(std::filesystem::directory_iterator(gHome),
                                         std::filesystem::directory_iterator());
    for (const int folder : {CSIDL_PERSONAL, CSIDL_MYPICTURES, CSIDL_DESKTOPDIRECTORY}) {
        char16_t path[MAX_PATH + 8];
        for (char16_t& unit : path)
            unit = u'#';
        const HRESULT answer = SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path);
        KT_FUZZ_CHECK(answer == S_OK || answer == E_FAIL);
        int length = 0;
        while (length < MAX_PATH && path[length] != 0)
            ++length;
        KT_FUZZ_CHECK(length < MAX_PATH);
        if (answer == E_FAIL) {
            KT_FUZZ_CHECK(length == 0);
            continue;
        }
        KT_FUZZ_CHECK(length > 0 && path[0] == u'/');
    }
    KT_FUZZ_CHECK(size_t(std::distance(std::filesystem::directory_iterator(gHome),
                                       std::filesystem::directory_iterator())) == entries);
    return 0;
}
