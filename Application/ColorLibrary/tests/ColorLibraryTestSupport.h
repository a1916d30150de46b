/*
 * Supplies the colour library tests with two small XML texts, a file reader, a fixture and a
 * printable view of the custom group. The groups text names its colours by the numbers of the
 * catalogue text, so the two must be changed together. The fixture matters because the preset
 * registry and the hooks are shared by all tests in the process.
 */
#pragma once

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorGroupNode.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpNuvexLibraryHooks.h"

#include "Components/Base/Values/ktNuvexPreset.h"
#include "Components/Base/Values/ktPersistentData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace colorlibtest {

// Five colours; R1 has six complementary numbers, one of them unknown.
inline const char16_t* const kCatalogue =
    u"<Colors>\r\n"
    u"  <Color Number=\"B2\" Name=\"Blue Two\" R=\"0\" G=\"0\" B=\"200\">\r\n"
    u"    <Complementary>R1</Complementary>\r\n"
    u"    <Complementary>Y9</Complementary>\r\n"
    u"  </Color>\r\n"
    u"  <Color Number=\"B10\" Name=\"Blue Ten\" R=\"0\" G=\"0\" B=\"100\"/>\r\n"
    u"  <Color Number=\"R1\" Name=\"Red One\" R=\"200\" G=\"0\" B=\"0\">\r\n"
    u"    <Complementary>B2</Complementary>\r\n"
    u"    <Complementary>G5</Complementary>\r\n"
    u"    <Complementary>B10</Complementary>\r\n"
    u"    <Complementary>NOPE</Complementary>\r\n"
    u"    <Complementary>Y9</Complementary>\r\n"
    u"    <Complementary>B2</Complementary>\r\n"
    u"  </Color>\r\n"
    u"  <Color Number=\"G5\" Name=\"Green Five\" R=\"0\" G=\"200\" B=\"0\"></Color>\r\n"
    u"  <Color Number=\"Y9\" Name=\"Yellow Nine\" R=\"250\" G=\"250\" B=\"0\"/>\r\n"
    u"</Colors>\r\n";

// Illustration: (B2 B10) (R1 G5 Y9), indexes 20001-20005; Design: (B2)
// (R1 G5), indexes 20006-20008.
inline const char16_t* const kGroups =
    u"<ColorGroups>\r\n"
    u"  <ColorGroup Name=\"ILLUSTRATION_B2\" R=\"0\" G=\"0\" B=\"200\" Category=\"Illustration\">"
    u"<Color>B2</Color><Color>B10</Color></ColorGroup>\r\n"
    u"  <ColorGroup Name=\"ILLUSTRATION_R1\" R=\"200\" G=\"0\" B=\"0\" Category=\"Illustration\">"
    u"<Color>R1</Color><Color>G5</Color><Color>Y9</Color></ColorGroup>\r\n"
    u"  <ColorGroup Name=\"DESIGN_B2\" R=\"0\" G=\"0\" B=\"200\" Category=\"Design\">"
    u"<Color>B2</Color></ColorGroup>\r\n"
    u"  <ColorGroup Name=\"DESIGN_R1\" R=\"200\" G=\"0\" B=\"0\" Category=\"Design\">"
    u"<Color>R1</Color><Color>G5</Color></ColorGroup>\r\n"
    u"</ColorGroups>\r\n";

// Binary mode keeps CR LF pairs as they are in the file. A file that cannot be opened yields an
// empty text rather than an error, and the text ends at the first zero byte because it is passed
// on as a C string.
inline ktString::IString readUtf8File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return ktString::IString(all.str().c_str(), ktString::UTF8);
}

/// Each test starts with an empty preset registry and empty hooks.
class ColorLibraryTest : public testing::Test {
protected:
    // Clearing here as well as in TearDown protects a test from leftovers of tests that do not use
    // this fixture.
    void SetUp() override {
        persistentDataMapDestroy(nuvexPresetRegistry());
        nuvexLibraryHooks() = TpNuvexLibraryHooks();
    }
    void TearDown() override {
        persistentDataMapDestroy(nuvexPresetRegistry());
        // Assigning a default object replaces the whole set of hooks, so none installed by a test
        // is carried over to the next.
        nuvexLibraryHooks() = TpNuvexLibraryHooks();
    }
};

// Gives one "preset=base" string per entry in group order, for example "Custom_001=B2". A library
// without a Custom group gives an empty list, just as an empty group does.
inline std::vector<std::string> customNames(const NuvexColorLibrary& library) {
    std::vector<std::string> names;
    if (NuvexColorGroupNode* node = library.findGroup(u"Custom"))
        for (NuvexColorEntry* e : node->entries())
            names.push_back(std::string(e->presetName().asUTF8()) + "=" +
                            e->baseColorName().asUTF8());
    return names;
}

} // namespace colorlibtest
