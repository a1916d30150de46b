// The recording loader over outside input: every input is loaded once as an
// XML file and once as a ZIP archive. Properties: a load that fails leaves
// the recording as it was; no loaded or discarded action stays on the
// pending list; nothing is written outside the loader's own work folder,
// and no work folder is left behind.
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPersistentAction.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void recordingsFail(const char* what) {
    std::fprintf(stderr, "recordings harness: %s\n", what);
    std::abort();
}

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            recordingsFail(#condition);                                                            \
    } while (0)

/// A persistent action as a factory builds it, so that loaded events and
/// the pending list take part.
class FuzzStroke : public ktPersistentAction {
public:
    FuzzStroke() : ktPersistentAction(true) {}
    explicit FuzzStroke(bool pending) : ktPersistentAction(pending) {}
    void handleEvent(ktActionEvent*) override {}
    ktPersistentAction* newInstance() override { return new FuzzStroke(false); }
    const char* getName() const override { return "FuzzStroke"; }
};

struct Scratch {
    fs::path root;   // everything the harness owns
    fs::path inputs; // the input files
    fs::path temp;   // what TMPDIR names while loading
};

Scratch& scratch() {
    static Scratch folders;
    return folders;
}

void removeScratch() {
    std::error_code ignored;
    fs::remove_all(scratch().root, ignored);
}

/// The recording every load starts from.
ktAction* baseline = nullptr;

void setBaseline() {
    ktActionManager& manager = ktActionManager::instance();
    manager.clearRecording();
    ktDynArrayOf<ktActionEvent*> none;
    baseline = makeCatalogueAction<FuzzStroke>(nullptr, none);
    baseline->setStartTime(0.5f);
    ktDynArrayOf<ktAction*> actions;
    actions.pushBack(baseline);
    manager.replaceRecording(actions, 2.0f);
}

bool recordingIsBaseline() {
    const ktActionManager& manager = ktActionManager::instance();
    return manager.recordedActions().size() == 1 && manager.recordedActions()[0] == baseline &&
           manager.duration() == 2.0f && manager.pendingCount() == 1;
}

/// Only the inputs and an empty private temporary folder may exist.
void checkNothingElseWritten() {
    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(scratch().root))
        seen.insert(fs::relative(entry.path(), scratch().root).string());
    const std::string own = "temp/quillmere-" + std::to_string(::geteuid());
    for (const std::string& path : seen) {
        if (path != "inputs" && path != "inputs/input.xml" && path != "inputs/input.zip" &&
            path != "temp" && path != own) {
            std::fprintf(stderr, "recordings harness: left behind: %s\n", path.c_str());
            std::abort();
        }
    }
}

void loadOnce(const std::string& name, const uint8_t* data, size_t size) {
    const fs::path file = scratch().inputs / name;
    fs::remove(file);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        CHECK(static_cast<bool>(out));
    }
    setBaseline();
    const ktString::IString path(file.c_str(), ktString::UTF8);
    const bool loaded = ktActionXMLDataFile::instance().loadRecording(path);
    ktActionManager& manager = ktActionManager::instance();
    if (loaded) {
        manager.clearRecording();
        CHECK(manager.pendingCount() == 0);
    } else {
        CHECK(recordingIsBaseline());
        manager.clearRecording();
    }
    checkNothingElseWritten();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/recfuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        recordingsFail("cannot make a scratch folder");
    scratch().root = pattern;
    scratch().inputs = scratch().root / "inputs";
    scratch().temp = scratch().root / "temp";
    fs::create_directories(scratch().inputs);
    fs::create_directories(scratch().temp);
    std::atexit(&removeScratch);
    // The loader's work folders go into the program's private temporary
    // folder, which then lies inside the scratch folder.
    ::setenv("TMPDIR", scratch().temp.c_str(), 1);
    registerActionCatalogue();
    ktActionRegistry::instance().registerFactory("FuzzStroke", &makeCatalogueAction<FuzzStroke>);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadOnce("input.xml", data, size);
    loadOnce("input.zip", data, size);
    return 0;
}
