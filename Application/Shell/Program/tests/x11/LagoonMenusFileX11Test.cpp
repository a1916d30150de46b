// The lagoon's hot spots when the saved marking menus lack some: two runs
// of the program on one profile. The first starts with the factory menus
// and keeps the lagoon as the window shows it; before the second the
// marking-menu file is replaced by one that holds a single menu without
// pictures. The second run shows the same lagoon, pixel for pixel, and a
// hot spot answers the pointer as before.
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lagoonmenusfile {

// The marking-menu file the program keeps in its data folder, or empty.
std::string markingMenuFileIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == "LagoonMMDefinition.xml")
            return entry.path().string();
    return std::string();
}

void writePixels(const std::string& path, const programX11::WindowPixels& p) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&p.width), sizeof p.width);
    out.write(reinterpret_cast<const char*>(&p.height), sizeof p.height);
    out.write(reinterpret_cast<const char*>(p.pixels.data()),
              std::streamsize(p.pixels.size() * sizeof(uint32_t)));
}

programX11::WindowPixels readPixels(const std::string& path) {
    programX11::WindowPixels p;
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(&p.width), sizeof p.width);
    in.read(reinterpret_cast<char*>(&p.height), sizeof p.height);
    if (!in || p.width <= 0 || p.height <= 0 || p.width > 4096 || p.height > 4096)
        return programX11::WindowPixels();
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    in.read(reinterpret_cast<char*>(p.pixels.data()),
            std::streamsize(p.pixels.size() * sizeof(uint32_t)));
    return p;
}

} // namespace lagoonmenusfile

TEST(LagoonMenusFileX11Session, MissingMenusShowTheFactoryHotSpots) {
    using namespace lagoonmenusfile;
    const char* folder = std::getenv("LAGOON_MENUS_FOLDER");
    const char* run = std::getenv("LAGOON_MENUS_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the lagoon's menus file test";
    const bool first = std::string(run) == "first";
    const std::string kept = std::string(folder) + "/factory-lagoon.pixels";
    if (!first) {
        const std::string file = markingMenuFileIn(folder);
        ASSERT_FALSE(file.empty()) << "the first run kept no marking menus";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<LagoonMMDefinition version=\"1.1\"><MM name=\"MM0\">"
               "<MMCmd name=\"0\" value=\"500\"/><MMCmd name=\"1\" value=\"501\"/>"
               "</MM></LagoonMMDefinition>\n";
    }
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        userPreferenceBool(u"Color Pad Visibility", true) = false;
        userPreferenceBool(u"Brush Resize Pad Visible", true) = false;
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y - 100);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(10);
        TpSketchLagoon* lagoon = programLagoon();
        ASSERT_NE(lagoon, nullptr);
        const RECT box = programX11::lagoonBoxOnScreen();
        ASSERT_GT(box.right - box.left, 100);
        const programX11::WindowPixels shown = programX11::screenPixelsOver(box);
        // The panel is whole at its corner: the new picture's white paper
        // does not show through where no notification waits.
        for (const POINT corner : {POINT{6, shown.height - 7}, POINT{20, shown.height - 21}})
            EXPECT_LT(programX11::brightnessOf(shown.at(corner.x, corner.y)), 3 * 250)
                << "a hole at (" << corner.x << ", " << corner.y << ")";
        if (first) {
            writePixels(kept, shown);
        } else {
            const programX11::WindowPixels factory = readPixels(kept);
            ASSERT_EQ(factory.width, shown.width);
            ASSERT_EQ(factory.height, shown.height);
            EXPECT_EQ(programX11::changedWithin(factory, shown, 0, 0, shown.width, shown.height), 0)
                << "the lagoon differs from the one of the factory menus";
        }
        // A menu's hot spot answers the pointer: it rolls over.
        const POINT spot{box.left + 131, box.bottom - 1 - 87};
        platX11FakeMotion(spot.x, spot.y);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return lagoon->hoveredHotSpot() == 2; }));
        programX11::WindowPixels hovered;
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            programX11::readScreenPixelsOver(box, &hovered);
            return programX11::changedWithin(shown, hovered, 0, 0, shown.width, shown.height) > 100;
        })) << "the hot spot did not roll over";
        programX11::keepSnapshotOnFailure(window, program.folder(),
                                          first ? "first.png" : "second.png");
    }
    program.stop();
}

TEST(LagoonMenusFileX11, MissingMenusShowTheFactoryHotSpots) {
    programX11::expectSessionPassesAcrossARestart(
        "LagoonMenusFileX11Session.MissingMenusShowTheFactoryHotSpots", "/tmp/qlagoonmenus-XXXXXX",
        "LAGOON_MENUS_FOLDER", "LAGOON_MENUS_RUN");
}
