// Installs the crash-report client with a configuration made from its
// arguments, then ends as told:
//
//   cer_crash_helper <mode> <data folder> <program folder>
//
// modes: "clean" (shut the client down and exit 0), "segv" (write to
// address 0x7A0 in cerHelperFaultingFunction), "abort", "deep" (fault 300
// calls deep). The configuration: product "Quillmere Nuvex Edition" (or
// $CER_HELPER_PRODUCT), build "201403120732-431100", version "2.0.2",
// locale 1031, icon 201, log header "Quillmere crash log", reporting off when
// $CER_HELPER_REPORTING_OFF is set. $CER_HELPER_REFRESH_LOCALE changes the
// locale after the client is installed and asks it to read the answers again. The after-crash
// function writes "afterCrash.txt" in the data folder telling whether the dump and the log still
// exist then.
#include "Components/Base/OS/ktCERClient.h"
#include "Components/Base/OS/ktCERInfo.h"
#include "Components/Platform/Crash/Crash.h"
#include "Components/Platform/Crash/CrashText.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using ktString::IString;

namespace {

IString text(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

class HelperInfo : public ktCER::ICERInfo {
public:
    HelperInfo(std::string dataFolder, std::string programFolder)
        : data_(std::move(dataFolder)), program_(std::move(programFolder)) {}

    IString upiTokenPath() override { return text(program_ + "UPI/upiconfig.xml"); }
    IString productName() override {
        const char* product = std::getenv("CER_HELPER_PRODUCT");
        return text(product ? product : "Quillmere Nuvex Edition");
    }
    IString programFolder() override { return text(program_); }
    IString dataFolder() override { return text(data_); }
    IString logHeader() override { return text("Quillmere crash log"); }
    bool isReportingOff() override { return std::getenv("CER_HELPER_REPORTING_OFF") != nullptr; }
    IString buildVersion() override { return text("201403120732-431100"); }
    IString registryVersion() override { return text("2.0.2"); }
    IString settingsRegistryPath() override {
        return text("SOFTWARE\\Verniq\\QuillmereAtlas\\2011\\CER\\Settings");
    }
    IString sampleDescriptionFolder() override { return text(program_ + "CER/de_DE/"); }
    IString programPath() override { return text(program_ + "Quillmere"); }
    int iconId() override { return 201; }
    int localeId() override { return locale; }

    int locale = 1031;

private:
    std::string data_;
    std::string program_;
};

char g_dumpPath[4096];
char g_logPath[4096];
char g_markerPath[4096];

void afterCrash() {
    const int fd = platCrashCreateFile(g_markerPath);
    platCrashWriteText(fd, ::access(g_dumpPath, F_OK) == 0 ? "dump=1" : "dump=0");
    platCrashWriteText(fd, ::access(g_logPath, F_OK) == 0 ? " log=1\n" : " log=0\n");
    platCrashClose(fd);
}

} // namespace

extern "C" __attribute__((noinline)) void cerHelperFaultingFunction(volatile int* target) {
    *target = 1;
}

extern "C" __attribute__((noinline)) int cerHelperDeeper(int depth) {
    if (depth == 0) {
        cerHelperFaultingFunction(reinterpret_cast<volatile int*>(0x7A0));
        return 0;
    }
    return cerHelperDeeper(depth - 1) + 1;
}

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    // No core files from the crashes this program is made for.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);

    const std::string mode = argv[1];
    const std::string data = argv[2];
    PlatCrashText(g_dumpPath, sizeof g_dumpPath).add(data.c_str()).add("/CERDmp.dmp");
    PlatCrashText(g_logPath, sizeof g_logPath).add(data.c_str()).add("/CERLog.log");
    PlatCrashText(g_markerPath, sizeof g_markerPath).add(data.c_str()).add("/afterCrash.txt");

    auto* info = new HelperInfo(data, argv[3]);
    ktCER::CERClient::instance()->install(info, afterCrash);
    if (const char* locale = std::getenv("CER_HELPER_REFRESH_LOCALE")) {
        info->locale = std::atoi(locale);
        ktCER::CERClient::instance()->refreshInfo();
    }

    if (mode == "clean") {
        ktCER::CERClient::instance()->shutdown();
        return 0;
    }
    if (mode == "segv")
        cerHelperFaultingFunction(reinterpret_cast<volatile int*>(0x7A0));
    else if (mode == "abort")
        std::abort();
    else if (mode == "deep")
        return cerHelperDeeper(300);
    return 1;
}
