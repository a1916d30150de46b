/*
 * Checks colour presets, the functions that find or create them by name, and the reading and
 * writing of nuvexPresets.xml. Presets live in a map from name to record; the tests fill a map of
 * their own, save it to a fresh folder, and compare the bytes or load them into a second map.
 * Disabled presets, presets without a base colour name and null records do not reach the file. A
 * save that fails must leave the previous file as it was.
 */
#include "Components/Base/Values/ktNuvexPreset.h"

#include "Components/Base/Values/ktNuvexPresetIO.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ktString::IString;
using valuestest::path16;
using valuestest::Registry;

// Gives null for a missing key as well as for a record that is null or of another type, so a test
// that uses the result unchecked relies on the preset being there.
ktNuvexPreset* preset(ktPersistentDataMap& map, const char16_t* name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : dynamic_cast<ktNuvexPreset*>(it.value());
}

// Puts the text where the reader looks for it: only the folder is set, so the name written here
// must match the default file name of ktNuvexPresetIO. Presets are added to the given map, and the
// answer is that of load.
bool loadPresetText(const fs::path& dir, const std::string& xml, ktPersistentDataMap& map) {
    valuestest::writeFile(dir / "nuvexPresets.xml", xml);
    ktNuvexPresetIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    return io.load(map);
}

TEST(ktNuvexPreset, RecordAndRegistry) {
    ktNuvexPreset p(u"Blush", u"Custom");
    EXPECT_EQ(p.color(), ktColor());
    EXPECT_TRUE(p.enabled());
    EXPECT_EQ(p.cmdId(), 0);
    EXPECT_EQ(p.group(), IString(u"Custom"));
    // As bytes, 0.5 becomes 127.5 and rounds to 128, 0.00005 becomes 0, and 1.2 is held at 255.
    p.setColorFloats(0.5f, 0.00005f, 1.2f, 1.0f);
    uint8_t r, g, b, a;
    p.colorBytes(r, g, b, a);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(a, 255);
    p.setColorBytes(255, 0, 51, 128);
    EXPECT_EQ(p.color().red, 1.0f);
    // 51 / 255 is 0.2, which a float holds only nearly, hence the tolerance; 255 gives exactly 1.
    EXPECT_NEAR(p.color().blue, 0.2f, 1e-6);

    ktNuvexPreset q(u"Other");
    // The source differs from a new preset in its command id, base colour name and flag, so the
    // checks below can tell a partial copy from a full one.
    q.setCmdId(5);
    q.setBaseColorName(u"R 11");
    q.setEnabled(false);
    ktNuvexPreset c(u"c");
    c.assignColor(q);
    EXPECT_FALSE(c.enabled());
    EXPECT_EQ(c.cmdId(), 0); // colour, group and flag only
    // The full copy takes the name too, so c is called "Other" afterwards.
    c.assign(q);
    EXPECT_EQ(c.cmdId(), 5);
    EXPECT_EQ(c.name(), IString(u"Other"));
    EXPECT_EQ(c.baseColorName(), IString(u"R 11"));

    // The forms without a map argument work on the registry of the process, so this check needs a
    // name that nothing else has created.
    EXPECT_FALSE(nuvexPresetExists(u"test.preset"));
    ktNuvexPreset* made = findOrCreateNuvexPreset(u"test.preset", u"Custom", u"B 02");
    EXPECT_TRUE(nuvexPresetExists(u"test.preset"));
    EXPECT_EQ(findNuvexPreset(u"test.preset"), made);
    // An existing preset is answered as the same object, but its group and base colour name are
    // overwritten with the arguments; "find or create" is therefore not a plain lookup.
    EXPECT_EQ(findOrCreateNuvexPreset(u"test.preset", u"Warm", u"B 03"), made);
    EXPECT_EQ(made->group(), IString(u"Warm"));
    EXPECT_EQ(made->baseColorName(), IString(u"B 03"));
    EXPECT_EQ(findNuvexPreset(u"TEST.PRESET"), nullptr); // names are case-sensitive
}

TEST(ktNuvexPresetIO, ExactBytesOfAPresetFile) {
    fs::path dir = valuestest::freshFolder("nuvex_");
    Registry r;
    // "Blush" is created before "Aqua" yet expected after it, as the file follows the order of the
    // keys. The quotes in the base colour name make the writer escape them as &#34;.
    ktNuvexPreset* a = findOrCreateNuvexPresetIn(r.map, u"Blush", u"Custom", u"R 11 \"Pale\"");
    a->setColorFloats(1.0f, 0.5f, 0.0f, 1.0f);
    a->setCmdId(33101);
    ktNuvexPreset* b = findOrCreateNuvexPresetIn(r.map, u"Aqua", u"Cool", u"B 02");
    b->setColorBytes(0, 128, 255, 64);
    // This preset and the two entries after it must be missing from the file: one is disabled, one
    // has no base colour name, one is a null record.
    findOrCreateNuvexPresetIn(r.map, u"Disabled", u"Custom", u"G 1")->setEnabled(false);
    findOrCreateNuvexPresetIn(r.map, u"No base", u"Custom", IString());
    r.map[u"Null"] = nullptr;

    ktNuvexPresetIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    ASSERT_TRUE(io.save(r.map));
    EXPECT_EQ(valuestest::readFile(dir / "nuvexPresets.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<nuvexPresets version=\"1.2\">\r\n"
              "  <nuvex name=\"Aqua\" baseColorName=\"B 02\" group=\"Cool\">\r\n"
              "    <color r=\"0\" g=\"128\" b=\"255\" a=\"64\"/>\r\n"
              "    <object cmdId=\"0\" enable=\"true\"/>\r\n"
              "  </nuvex>\r\n"
              "  <nuvex name=\"Blush\" baseColorName=\"R 11 &#34;Pale&#34;\" group=\"Custom\">\r\n"
              "    <color r=\"255\" g=\"128\" b=\"0\" a=\"255\"/>\r\n"
              "    <object cmdId=\"33101\" enable=\"true\"/>\r\n"
              "  </nuvex>\r\n"
              "</nuvexPresets>\r\n");
}

TEST(ktNuvexPresetIO, ReaderRules) {
    fs::path dir = valuestest::freshFolder("nuvex_");
    Registry r;
    // Element names match in any case, the version number is not checked, and unknown elements are
    // skipped. "YES" counts as true.
    ASSERT_TRUE(loadPresetText(
        dir,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<NuvexPresets version=\"9\">\n"
        "  <nuvex name=\"bare\" baseColorName=\"B 1\" group=\"Custom\"/>\n"
        "  <NUVEX name=\"wrap\" baseColorName=\"B 2\" group=\"Custom\">\n"
        "    <Color r=\"256\" g=\"x\" b=\"511\" a=\"255\"/>\n"
        "    <object cmdId=\"33001\" enable=\"YES\"/><unknown/>\n"
        "  </NUVEX>\n"
        "  <nuvex name=\"off\" baseColorName=\"B 3\" group=\"Warm\">\n"
        "    <object enable=\"false\"/>\n"
        "  </nuvex>\n"
        "  <nuvex name=\"twice\" baseColorName=\"B 4\" group=\"A\"><object cmdId=\"1\" "
        "enable=\"true\"/></nuvex>\n"
        "  <nuvex name=\"twice\" baseColorName=\"B 5\" group=\"B\"><object cmdId=\"2\" "
        "enable=\"true\"/></nuvex>\n"
        "</NuvexPresets>\n",
        r.map));
    // Five elements but four keys, since "twice" occurs two times.
    EXPECT_EQ(r.map.size(), 4);
    ktNuvexPreset* bare = preset(r.map, u"bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->enabled());
    EXPECT_EQ(bare->cmdId(), 0);
    EXPECT_EQ(bare->color(), ktColor());
    EXPECT_EQ(bare->name(), IString(u"Unnamed")); // known by its key
    ktNuvexPreset* wrap = preset(r.map, u"wrap");
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->color().red, 0.0f);   // 256 wraps to 0
    EXPECT_EQ(wrap->color().green, 0.0f); // unreadable: 0
    EXPECT_EQ(wrap->color().blue, 1.0f);  // 511 wraps to 255
    EXPECT_EQ(wrap->color().alpha, 1.0f);
    EXPECT_EQ(wrap->cmdId(), 33001);
    EXPECT_TRUE(wrap->enabled());
    EXPECT_EQ(wrap->baseColorName(), IString(u"B 2"));
    EXPECT_FALSE(preset(r.map, u"off")->enabled());
    // The later element of the same name wins, with command id 2 and group "B".
    EXPECT_EQ(preset(r.map, u"twice")->cmdId(), 2);
    EXPECT_EQ(preset(r.map, u"twice")->group(), IString(u"B"));

    // The next save leaves the disabled preset out.
    ktNuvexPresetIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    ASSERT_TRUE(io.save(r.map));
    Registry again;
    ASSERT_TRUE(io.load(again.map));
    // "bare", "wrap" and "twice" are left.
    EXPECT_EQ(again.map.size(), 3);
    EXPECT_EQ(preset(again.map, u"off"), nullptr);
    EXPECT_EQ(preset(again.map, u"wrap")->cmdId(), 33001);
    // The channels are 0 or 1 here, which survive the way through bytes exactly; a value such as
    // 0.5 would come back as 128 / 255.
    EXPECT_EQ(preset(again.map, u"wrap")->color(), wrap->color());
}

TEST(ktNuvexPresetIO, FailuresKeepWhatWasThere) {
    fs::path dir = valuestest::freshFolder("nuvex_");
    Registry r;
    ktNuvexPresetIO io;
    io.setFolder(ktOS::Filename(path16(dir)));
    EXPECT_FALSE(io.load(r.map)); // no file
    // Twenty presets make a file far larger than the 300 bytes allowed below, so the limit is
    // reached in the middle of the save.
    for (int i = 0; i < 20; ++i)
        findOrCreateNuvexPresetIn(r.map, IString(std::to_string(i).c_str(), ktString::UTF8),
                                  u"Custom", u"R 1");
    ASSERT_TRUE(io.save(r.map));
    const std::string before = valuestest::readFile(dir / "nuvexPresets.xml");
    // Makes the new content differ from the old, so that equal bytes afterwards prove that the old
    // file was kept.
    findOrCreateNuvexPresetIn(r.map, u"new", u"Custom", u"R 2");
    {
        // The limit holds for the whole process and ends with this block; without the block, later
        // writes would be cut off as well.
        valuestest::FileSizeLimit fullDisk(300);
        EXPECT_FALSE(io.save(r.map));
    }
    EXPECT_EQ(valuestest::readFile(dir / "nuvexPresets.xml"), before);

    ktNuvexPresetIO unplaced;
    // The folder is never created, and save answers false for it.
    unplaced.setFolder(ktOS::Filename(path16(dir / "missing folder")));
    EXPECT_FALSE(unplaced.save(r.map));
}

} // namespace
