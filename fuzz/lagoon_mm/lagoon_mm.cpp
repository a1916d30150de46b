// The marking-menu file over any bytes. Properties: every menu read holds
// exactly eight commands; what was read can be saved; the saved file reads
// back to the same menus (names, tooltips, overlay images, commands) and
// saves to the same bytes.
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMIO.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "fuzz/support/FuzzSupport.h"

#include <map>
#include <string>
#include <vector>

using ktString::IString;

namespace {

struct Menu {
    std::u16string name, tooltip;
    std::vector<std::u16string> overlays;
    std::vector<int32_t> commands;
    bool operator==(const Menu&) const = default;
};

std::u16string unitsOf(const IString& s) {
    return std::u16string(s.asWChar(), s.length());
}

std::map<std::u16string, Menu> menusRead() {
    std::map<std::u16string, Menu> out;
    ktPersistentDataMap& menus = savedMarkingMenus();
    for (auto it = menus.begin(); it != menus.end(); ++it) {
        auto* data = dynamic_cast<TpLagoonMMData*>(it.value());
        KT_FUZZ_CHECK(data);
        const TpMMDefinition& d = data->definition;
        KT_FUZZ_CHECK(d.commands.size() == 8);
        Menu m{unitsOf(d.name), unitsOf(d.tooltip), {}, d.commands};
        for (const IString& o : d.overlayImages)
            m.overlays.push_back(unitsOf(o));
        out[unitsOf(it.key())] = m;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = ktFuzz::scratchFolder();
    const std::string file = folder + "/LagoonMMDefinition.xml";
    ktFuzz::emptyFolder(folder);
    KT_FUZZ_CHECK(ktFuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size)));
    TpLagoonMMIO io;
    io.setFolder(ktOS::Filename(IString(folder.c_str(), ktString::UTF8)));

    clearSavedMarkingMenus();
    (void)io.load(savedMarkingMenus()); // menus read before an error are kept
    // Undefined menus (no name read) are not written, so they are not
    // expected back either.
    std::map<std::u16string, Menu> first = menusRead();
    for (auto it = first.begin(); it != first.end();)
        it = it->second.name == u"MM: no name" ? first.erase(it) : std::next(it);
    KT_FUZZ_CHECK(io.save(savedMarkingMenus()));
    const std::string saved = ktFuzz::readFile(file);

    clearSavedMarkingMenus();
    KT_FUZZ_CHECK(io.load(savedMarkingMenus()));
    const std::map<std::u16string, Menu> second = menusRead();
    KT_FUZZ_CHECK(io.save(savedMarkingMenus()));
    KT_FUZZ_CHECK(ktFuzz::readFile(file) == saved);
    clearSavedMarkingMenus();
    // Overlay lists always come back with four names.
    for (auto& [name, menu] : first)
        if (menu.overlays.empty())
            menu.overlays.assign(4, u"");
    KT_FUZZ_CHECK(second == first);
    return 0;
}
