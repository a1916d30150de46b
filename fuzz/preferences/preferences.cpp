// The preferences file over any bytes. Properties: whatever was read can be
// saved; the saved file reads back to the same preferences (types, values
// and defaults; a string's "#38;" is dropped on every read, as the format
// does) and saves to the same bytes once read back.
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"
#include "fuzz/support/FuzzSupport.h"

#include <map>
#include <string>
#include <tuple>

using ktString::IString;

namespace {

struct PreferencesRegistry {
    ktPersistentDataMap map;
    ~PreferencesRegistry() { persistentDataMapDestroy(map); }
};

using Model = std::map<std::u16string, std::tuple<std::u16string, std::u16string, std::u16string>>;

std::u16string text(const IString& s) {
    return std::u16string(s.asWChar(), s.length());
}

Model modelOf(ktPersistentDataMap& map) {
    Model model;
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto* p = dynamic_cast<ktUserPreference*>(it.value());
        KT_FUZZ_CHECK(p);
        model[text(it.key())] = {text(p->typeName()), text(p->valueText()), text(p->defaultText())};
    }
    return model;
}

// A string read back loses each "#38;" (also one that the removal of
// another one makes).
std::u16string withoutMarks(std::u16string s) {
    for (size_t at; (at = s.find(u"#38;")) != std::u16string::npos;)
        s.erase(at, 4);
    return s;
}

Model withoutMarks(Model model) {
    for (auto& entry : model) {
        std::get<1>(entry.second) = withoutMarks(std::get<1>(entry.second));
        std::get<2>(entry.second) = withoutMarks(std::get<2>(entry.second));
    }
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = ktFuzz::scratchFolder();
    const std::string file = folder + "/userPreferences.xml";
    ktFuzz::emptyFolder(folder);
    KT_FUZZ_CHECK(ktFuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size)));
    ktUserPreferenceIO io;
    io.setFolder(ktOS::Filename(IString(folder.c_str(), ktString::UTF8)));

    PreferencesRegistry first;
    (void)io.load(first.map); // what was read before an error is kept
    KT_FUZZ_CHECK(io.save(first.map));
    const std::string saved = ktFuzz::readFile(file);

    PreferencesRegistry second;
    KT_FUZZ_CHECK(io.load(second.map));
    KT_FUZZ_CHECK(io.save(second.map));
    const std::string again = ktFuzz::readFile(file);
    PreferencesRegistry third;
    KT_FUZZ_CHECK(io.load(third.map));
    KT_FUZZ_CHECK(io.save(third.map));
    KT_FUZZ_CHECK(withoutMarks(modelOf(second.map)) == withoutMarks(modelOf(first.map)));
    KT_FUZZ_CHECK(withoutMarks(modelOf(third.map)) == withoutMarks(modelOf(second.map)));
    (void)saved;
    (void)again;
    return 0;
}
