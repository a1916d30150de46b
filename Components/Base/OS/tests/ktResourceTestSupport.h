#pragma once

#include "Components/Platform/Resources/ResourceCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <sys/stat.h>

/// Resource packs for the tests, compiled at run time from the sources in
/// tests/data/packs (the compiler respack uses at build time) or written
/// from bytes, into the test's temporary folder.
namespace ktResourceTest {

/// A folder of this process alone: test shards and other test runs on the
/// machine run at the same time and remove their folders when done.
inline std::string scratchDir(const std::string& name) {
    std::string dir = testing::TempDir() + "/" + name + "-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

/// The stand-in program: <dir>/TestProgram with its pack TestProgram.res,
/// and <dir>/Languages/Res0407.dll. Answers the program's path.
inline std::string buildTestProgram(const std::string& dir) {
    std::string error;
    std::string data = KT_TEST_DATA_DIR;
    ::mkdir((dir + "/Languages").c_str(), 0700);
    EXPECT_TRUE(PlatResourceCompiler::compilePack(data + "/packs/program/pack.manifest",
                                                  dir + "/TestProgram.res", &error))
        << error;
    EXPECT_TRUE(PlatResourceCompiler::compilePack(data + "/packs/0407/pack.manifest",
                                                  dir + "/Languages/Res0407.dll", &error))
        << error;
    return dir + "/TestProgram";
}

/// A pack holding one "DATA" resource with these bytes.
inline std::string packWithData(const std::string& path, const std::string& name,
                                const std::string& bytes) {
    PlatResourceCompiler::PackWriter writer;
    std::string error;
    EXPECT_TRUE(writer.add(PlatResourceCompiler::nameFrom("DATA"),
                           PlatResourceCompiler::nameFrom(name),
                           std::vector<uint8_t>(bytes.begin(), bytes.end()), &error));
    EXPECT_TRUE(writer.write(path, &error)) << error;
    return path;
}

} // namespace ktResourceTest
