// The fuzz harnesses' main outside the fuzz preset: `fuzz_replay <harness>
// <inputs...>` runs the named harness once over each file named on the
// command line, and over every file in each folder named there (in name
// order). No fuzzing; fails when the harness is unknown or nothing ran.
#include "fuzz/support/FuzzHarnessTable.h"
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const ktFuzz::Harness* findHarness(const char* name) {
    for (const ktFuzz::Harness* h = ktFuzz::kHarnesses; h->name; ++h)
        if (std::strcmp(h->name, name) == 0)
            return h;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const ktFuzz::Harness* harness = argc > 1 ? findHarness(argv[1]) : nullptr;
    if (!harness) {
        std::fprintf(stderr, "usage: %s <harness> <inputs...>; harnesses:", argv[0]);
        for (const ktFuzz::Harness* h = ktFuzz::kHarnesses; h->name; ++h)
            std::fprintf(stderr, " %s", h->name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The harness sees its inputs as if it were the program's only argument
    // list, as under libFuzzer.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (harness->initialize)
        harness->initialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.push_back(arg);
        }
    }
    for (const auto& path : inputs) {
        const std::string bytes = ktFuzz::readFile(path.string());
        ktFuzz::setCurrentInputName(path.string());
        harness->testOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    ktFuzz::setCurrentInputName(std::string());
    std::printf("%zu inputs replayed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
