#include "Components/Base/Values/ktAtomicFile.h"

#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using ktString::IString;

namespace {

// The id of a process that has ended and been reaped.
pid_t endedProcessId() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

std::string temporaryName(const std::string& target, long pid, int n) {
    return target + "." + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
}

} // namespace

TEST(ktAtomicFile, SaveKilledByTheFileSizeLimitLeavesATemporaryThatTheNextSaveRemoves) {
    valuestest::TempFolder folder("atomic");
    const std::string target = folder.path + "/settings.xml";
    valuestest::writeFile(target, "old");

    // A save that the file size limit kills (SIGXFSZ, default action).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        ktXML::XMLWriter w;
        if (!w.open(IString(target.c_str(), ktString::UTF8)))
            _exit(2);
        (void)w.writeDeclaration();
        (void)w.startElement(u"root");
        for (int i = 0; i < 2000; ++i)
            (void)w.textElement(u"entry", u"some text that fills the file");
        (void)w.close();
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    ASSERT_EQ(valuestest::countEntries(folder.path), 2); // the target and the temporary

    // Temporaries of a live process (a save under way) and names that only
    // look like temporaries stay; those of ended processes go, whatever file
    // of the folder they were for (nested ones among them).
    const long ended = long(endedProcessId());
    struct Entry {
        std::string path;
        bool stays;
    };
    const Entry entries[] = {
        {temporaryName(target, long(getppid()), 7), true},
        {temporaryName(folder.path + "/other.xml", ended, 1), false},
        {temporaryName(temporaryName(folder.path + "/picture.png", ended, 1), ended, 2), false},
        {target + "." + std::to_string(ended) + "-x.tmp", true},
        {folder.path + "/notes-12.tmp", true},
        {folder.path + "/." + std::to_string(ended) + "-1.tmp", true},
    };
    for (const Entry& e : entries)
        valuestest::writeFile(e.path, "x");

    ktAtomicFile file;
    ASSERT_TRUE(file.begin(IString(target.c_str(), ktString::UTF8), true));
    std::fputs("new", file.stream());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(valuestest::readFile(target), "new");
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(valuestest::fileExists(e.path), e.stays);
    }
    EXPECT_EQ(valuestest::countEntries(folder.path), 5);
}

// A name handed out for a caller's own temporary: beside the target, ending
// in ".tmp", not yet taken, different each time; nothing is created.
TEST(ktAtomicFile, UnusedTemporaryPathsAreFreshAndCreateNothing) {
    valuestest::TempFolder folder("atomic_names");
    const std::string target = folder.path + "/picture.png";
    const IString targetText(target.c_str(), ktString::UTF8);
    const std::string first(ktAtomicFile::unusedTemporaryPath(targetText).asChar());
    const std::string second(ktAtomicFile::unusedTemporaryPath(targetText).asChar());
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.rfind(target + "." + std::to_string(getpid()) + "-", 0), 0u);
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        EXPECT_FALSE(valuestest::fileExists(name));
        EXPECT_STREQ(ktAtomicFile::targetOfTemporary(ktString::CString(name.c_str())).asChar(),
                     target.c_str());
    }
    EXPECT_STREQ(ktAtomicFile::targetOfTemporary(ktString::CString(target.c_str())).asChar(),
                 target.c_str());
    EXPECT_EQ(valuestest::countEntries(folder.path), 0);
    EXPECT_TRUE(ktAtomicFile::unusedTemporaryPath(IString()).isEmpty());
}
