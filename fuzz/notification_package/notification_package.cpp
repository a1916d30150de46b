// A notification package as the program installs it after its download,
// over any bytes. Properties: the notification is recorded as installed
// only when its package unpacked whole, and then its folder holds at most
// the files and bytes the package limits allow; a package that is not
// installed leaves no folder; nothing is written outside the notification
// folder, where only the downloaded package and its unpacked folder lie.
#include "Application/Online/TpNotificationContentHandler.h"
#include "Application/Online/TpNotificationDownloadController.h"
#include "Application/Online/TpNotificationInfo.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace notificationPackageFs = std::filesystem;

constexpr int kNotificationPackageId = 7;

std::string notificationPackageRoot() {
    return ktFuzz::scratchFolder() + "/data";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    notificationPackageFs::create_directories(notificationPackageRoot());
    setNotificationDataFolder(
        ktString::IString(notificationPackageRoot().c_str(), ktString::UTF8));
    TpNotificationContentHandler* parsed = TpNotificationInfo::instance()->handler();
    parsed->reset();
    parsed->id = kNotificationPackageId;
    parsed->type = ktString::IString(u"news");
    parsed->begintime = ktString::IString(u"2026-01-01 00:00:00");
    parsed->endtime = ktString::IString(u"2026-12-31 23:59:59");
    parsed->zipUrl = ktString::IString(u"https://cdn.test/p/welcome.en.zip");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = notificationPackageFs;
    const std::string root = notificationPackageRoot();
    ktFuzz::emptyFolder(root);
    const fs::path folder = fs::path(root) / "Notification";
    fs::create_directories(folder);
    const std::string package = (folder / ("_" + std::to_string(kNotificationPackageId))).string();
    KT_FUZZ_CHECK(ktFuzz::writeFile(
        package, std::string_view(reinterpret_cast<const char*>(data), size)));
    userPreferenceInt(u"Notification Id") = -1;
    userPreferenceInt(u"Notification Last Id") = -1;

    TpNotificationInfo::instance()->installDownloaded();

    const bool installed = userPreferenceInt(u"Notification Id") == kNotificationPackageId;
    const fs::path unpacked = folder / std::to_string(kNotificationPackageId);
    KT_FUZZ_CHECK(installed == fs::is_directory(unpacked));
    for (const auto& entry : fs::directory_iterator(root))
        KT_FUZZ_CHECK(entry.path() == folder);
    for (const auto& entry : fs::directory_iterator(folder))
        KT_FUZZ_CHECK(entry.path() == fs::path(package) || entry.path() == unpacked);
    if (installed) {
        uint64_t files = 0, bytes = 0;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
            KT_FUZZ_CHECK(!entry.is_symlink());
            if (entry.is_regular_file()) {
                ++files;
                bytes += entry.file_size(error);
            }
        }
        KT_FUZZ_CHECK(files <= TpNotificationInfo::kMaxPackageFiles);
        KT_FUZZ_CHECK(bytes <= TpNotificationInfo::kMaxPackageBytes);
    }
    return 0;
}
