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

    // Temporaries of a live process (a save under way) and of other files stay.
    const std::string live = temporaryName(target, long(getppid()), 7);
    const std::string other = temporaryName(folder.path + "/other.xml", long(endedProcessId()), 1);
    const std::string lookalike = target + "." + std::to_string(endedProcessId()) + "-x.tmp";
    for (const std::string& path : {live, other, lookalike})
        valuestest::writeFile(path, "x");

    ktAtomicFile file;
    ASSERT_TRUE(file.begin(IString(target.c_str(), ktString::UTF8), true));
    std::fputs("new", file.stream());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(valuestest::readFile(target), "new");
    EXPECT_TRUE(valuestest::fileExists(live));
    EXPECT_TRUE(valuestest::fileExists(other));
    EXPECT_TRUE(valuestest::fileExists(lookalike));
    EXPECT_EQ(valuestest::countEntries(folder.path), 4);
}
