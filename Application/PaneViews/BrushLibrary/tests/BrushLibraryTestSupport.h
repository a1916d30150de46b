#pragma once

// What the brush library tests share: brush records made from the art
// generator's preset icons (never a shipped library), an icon manager that
// counts what it is asked to read, and a hook table that records what the
// layouts ask of the brush pane.

#include "Application/PaneViews/BrushLibrary/TpBrushGroupInfo.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BrushLibTest {

/// The program beside the tests: its resource pack and its installed icon
/// folder; the user's folders in a scratch folder of the test run.
void useProgramFiles();

/// `count` records with ids first, first + 1, ..., labels "Brush <id>" and
/// the three state icons of the generated preset icons, in turn (the fourth
/// name empty).
TpBrushItemInfoList makeBrushRecords(int count, int32_t firstId = 10000);
/// One group record per count, group indices from 0, names "Set <i>",
/// brush ids numbered on across the groups.
TpBrushGroupInfoList makeGroupRecords(std::initializer_list<int> brushCounts);

/// The platform's icon manager over the icons generated beside the program,
/// counting every icon asked for by name. Published as the process's icon
/// manager for the test's life.
class CountingIcons : public TpWinBrushPresetIconManager {
public:
    CountingIcons();
    ~CountingIcons() override;
    ilImageRef loadIcon(const ktString::IString& name) override;
    int loadsOf(const char* name) const;
    int totalLoads() const;

private:
    std::map<std::string, int> loads_;
};

/// What the layouts asked of the pane, recorded by the hooks that a
/// HookRecorder installs (and empties again when it goes).
struct HookLog {
    std::vector<int32_t> selected;
    std::vector<std::pair<int32_t, std::string>> renamed;
    std::vector<std::pair<int32_t, int32_t>> menus;
    int refreshes = 0;
    /// What the recorded rename and menu answer.
    bool renameAnswer = true;
    int32_t menuAnswer = -1;
};

class HookRecorder {
public:
    HookRecorder();
    ~HookRecorder();
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;
    HookLog& log();
};

std::string utf8(const ktString::IString& text);

} // namespace BrushLibTest
