/*
 * Supplies the brush library tests with a program environment, numbered brush and group records,
 * and recorders of icon loads and hook calls. CountingIcons prepares the environment and then
 * publishes itself as the icon manager. HookRecorder replaces the global hooks with ones that
 * write to gHookLog, so one recorder may live at a time and its log ends with it.
 */
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace BrushLibTest {

namespace {

// Icons the art generator draws into the installed icon folder.
const char16_t* const kGeneratedIcons[] = {u"Pencil_Sharp", u"Soft_Airbrush", u"Medium_Brush",
                                           u"Marker_Large", u"Chisel_Tip",    u"Felt_Pen"};

// The hook lambdas capture nothing and reach the log through this pointer; null while no recorder
// lives.
HookLog* gHookLog = nullptr;

} // namespace

void useProgramFiles() {
    static bool prepared = false;
    if (prepared)
        return;
    // Set before the work, so a failed preparation is not repeated by later calls.
    prepared = true;
    // The process id keeps test programs that run side by side in separate folders.
    const std::filesystem::path home =
        std::filesystem::path(testing::TempDir()) / ("brushlib_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    // Points user data at the temporary folder, replacing any value already set.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    platSetProgramFileName(KT_PROGRAM_FILE);
    EXPECT_EQ(gdiplusStartup(), Gdiplus::Ok);
}

std::string utf8(const ktString::IString& text) {
    return text.toCString().asChar();
}

TpBrushItemInfoList makeBrushRecords(int count, int32_t firstId) {
    TpBrushItemInfoList records;
    for (int i = 0; i < count; ++i) {
        TpBrushItemInfo info;
        info.presetId = firstId + i;
        (void)info.label.format("Brush %d", int(firstId + i));
        // The six stems repeat, so record 6 shares its pictures with record 0.
        const ktString::IString stem(kGeneratedIcons[i % 6]);
        info.imageNames[0] = stem + u".png";
        info.imageNames[1] = stem + u"_over.png";
        info.imageNames[2] = stem + u"_press.png";
        records.pushBack(info);
    }
    return records;
}

TpBrushGroupInfoList makeGroupRecords(std::initializer_list<int> brushCounts) {
    TpBrushGroupInfoList groups;
    int32_t nextId = 10000;
    int index = 0;
    for (int count : brushCounts) {
        TpBrushGroupInfo group;
        group.groupIndex = index;
        (void)group.name.format("Set %d", index);
        group.brushes = makeBrushRecords(count, nextId);
        // Ids run on across groups: counts 2, 0, 3 give set 0 the ids 10000 and 10001, set 1 none,
        // and set 2 10002 to 10004.
        nextId += count;
        ++index;
        groups.pushBack(group);
    }
    return groups;
}

CountingIcons::CountingIcons() {
    useProgramFiles();
    publish(this);
}

CountingIcons::~CountingIcons() {
    // Withdrawn before the object goes, so that no published pointer to it is left.
    publish(nullptr);
}

ilImageRef CountingIcons::loadIcon(const ktString::IString& name) {
    // Counted before the load, so a load that fails is counted too.
    ++loads_[utf8(name)];
    return TpWinBrushPresetIconManager::loadIcon(name);
}

int CountingIcons::loadsOf(const char* name) const {
    // Looks up with find, as indexing would add an entry for a name never loaded.
    auto it = loads_.find(name);
    return it == loads_.end() ? 0 : it->second;
}

int CountingIcons::totalLoads() const {
    int total = 0;
    for (const auto& entry : loads_)
        total += entry.second;
    return total;
}

HookRecorder::HookRecorder() {
    gHookLog = new HookLog;
    TpBrushLibraryHooks& hooks = brushLibraryHooks();
    // Empties every hook first, so those not set below are absent during the test.
    hooks = TpBrushLibraryHooks{};
    hooks.selectBrushPreset = [](int32_t id) { gHookLog->selected.push_back(id); };
    hooks.renameGroup = [](int32_t index, const ktString::IString& name) {
        gHookLog->renamed.emplace_back(index, utf8(name));
        // The answer is read at each call, so a test can change it through log() beforehand.
        return gHookLog->renameAnswer;
    };
    hooks.popupGroupMenu = [](int32_t x, int32_t y) {
        gHookLog->menus.emplace_back(x, y);
        return gHookLog->menuAnswer;
    };
    hooks.scheduleLibraryRefresh = [] { ++gHookLog->refreshes; };
}

HookRecorder::~HookRecorder() {
    // The hooks go before the log, since their lambdas write through gHookLog.
    brushLibraryHooks() = TpBrushLibraryHooks{};
    delete gHookLog;
    gHookLog = nullptr;
}

HookLog& HookRecorder::log() {
    return *gHookLog;
}

} // namespace BrushLibTest
