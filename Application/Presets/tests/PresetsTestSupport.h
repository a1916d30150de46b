#pragma once

#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Presets/TpPresetCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PresetsTest {

inline std::string utf8(const ktString::IString& text) {
    return text.asUTF8();
}

inline ktString::IString text(const char* utf8Text) {
    return ktString::IString(utf8Text, ktString::UTF8);
}

/// A preset of its own with the id, media type and name given.
inline TpBrushPreset* makePreset(int32_t id, int32_t mediaType = 0,
                                 const char16_t* name = nullptr) {
    auto* preset = new TpBrushPreset;
    preset->parameters.mediaType = mediaType;
    preset->parameters.cmdId = id;
    preset->defaultParameters = preset->parameters;
    if (name)
        preset->setName(ktString::IString(name));
    return preset;
}

/// A group of the library holding presets of these ids, loaded as from the
/// user's own file; answers its index.
inline int32_t groupOf(TpBrushPresetLibrary& library, const char* name,
                       std::initializer_list<int32_t> ids) {
    int32_t index = -1;
    library.addGroup(text(name), index, false);
    for (int32_t id : ids)
        EXPECT_TRUE(library.addLoadedPreset(index, makePreset(id), false));
    return index;
}

inline std::vector<int32_t> idsOf(const TpBrushPresetLibrary& library, int32_t group) {
    std::vector<int32_t> ids;
    for (int32_t pos = 0; pos < library.presetCount(group); ++pos)
        ids.push_back(library.cmdIdAt(group, pos));
    return ids;
}

/// Every test starts with no commands kept from the one before.
class PresetLibraryTest : public testing::Test {
protected:
    void SetUp() override { clearKeptPresetCommands(); }
    void TearDown() override { clearKeptPresetCommands(); }
};

} // namespace PresetsTest
