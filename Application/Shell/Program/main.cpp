// The entry of the drawing program: the paint core's memory manager starts
// before anything else allocates, then the run takes the UTF-8 arguments.

#include "Application/Shell/Program/TpAppRunner.h"

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

#include <vector>

int main(int argc, char** argv) {
    PaintCoreMemoryManager::start();
    std::vector<ktString::IString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i], ktString::UTF8);
    TpAppRunner runner;
    return runApplication(runner, arguments);
}
