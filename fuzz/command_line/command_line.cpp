// The program's command line over any bytes: the input is split at zero
// bytes into arguments. Properties: the sizes stay within 1..30000, the
// first path is one of the arguments, and reading the same arguments again
// gives the same options.
#include "Application/Shell/Program/TpCommandLine.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>
#include <vector>

using ktString::IString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<IString> arguments;
    std::string current;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            arguments.emplace_back(current.c_str(), ktString::UTF8);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    const TpCommandLine line = TpCommandLine::parse(arguments);
    for (int32_t side : {line.canvasWidth, line.canvasHeight, line.windowWidth, line.windowHeight})
        KT_FUZZ_CHECK(side >= 1 && side <= 30000);
    if (!line.firstPath.isEmpty()) {
        bool found = false;
        for (const IString& a : arguments)
            found = found || a.compare(line.firstPath) == 0;
        KT_FUZZ_CHECK(found);
    }
    const TpCommandLine again = TpCommandLine::parse(arguments);
    KT_FUZZ_CHECK(again.firstPath.compare(line.firstPath) == 0);
    KT_FUZZ_CHECK(again.loopCount == line.loopCount && again.noCheck == line.noCheck);
    return 0;
}
