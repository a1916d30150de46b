// The pen-device override file over outside input. Properties: reading
// never fails as a whole; each rule has a pattern without line breaks or
// NUL bytes and a kind; the rules written back as "pattern = kind" lines
// read to the same rules; classifying devices with them picks a kind for
// every device (whatever wildcards the patterns hold).
#include "Components/Platform/Input/PenDevicesPrivate.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const std::vector<PlatPen::OverrideRule> rules = PlatPen::parseOverrides(text, &problems);
    std::string written;
    for (const PlatPen::OverrideRule& r : rules) {
        KT_FUZZ_CHECK(!r.pattern.empty());
        KT_FUZZ_CHECK(r.pattern.find_first_of(std::string("\n\0", 2)) == std::string::npos);
        written += r.pattern + " = " + PlatPen::kindName(r.kind) + "\n";
    }
    KT_FUZZ_CHECK(PlatPen::parseOverrides(written) == rules);
    const PlatPen::DeviceDescription devices[] = {
        {"Wacom Intuos Pro M Pen stylus", true, {"Abs X", "Abs Y", "Abs Pressure", "Abs Tilt X"}},
        {"Virtual core XTEST pointer", true, {"Rel X", "Rel Y"}},
        {std::string(text.substr(0, 64)), true, {"Abs Pressure"}},
    };
    for (const PlatPen::DeviceDescription& d : devices) {
        const PlatPen::Kind kind = PlatPen::classify(d, rules);
        KT_FUZZ_CHECK(kind == PlatPen::Kind::Pen || kind == PlatPen::Kind::Eraser ||
                      kind == PlatPen::Kind::Other);
    }
    return 0;
}
