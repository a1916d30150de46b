/*
 * Checks a breadth-first directory walk and a list of search directories against a small real
 * tree. The fixture builds the tree afresh in a scratch directory, and a helper turns a walk into
 * sorted levels so that results do not depend on the file system's order. The search path tests
 * use the same tree to see which directories are kept and which names are found in them.
 */
#include "Components/Base/OS/ktOSDirectoryIterator.h"

#include "Components/Base/OS/ktOSSearchPath.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"

#include <algorithm>
#include <vector>

using ktOS::DirectoryIterator;
using ktOS::SearchPath;
using ktString::IString;
using namespace ktOSTest;

namespace {

class ktOSDirectoryIteratorTest : public ScratchDir {
protected:
    // The base class must prepare the scratch directory before paths in it are used. Parents come
    // before children, because mkdir makes one level at a time.
    void SetUp() override {
        ScratchDir::SetUp();
        // root/{a/{a1, deep/{d1}}, b/{b1}, f1, f2}
        for (const char* d : {"root", "root/a", "root/a/deep", "root/b"})
            ASSERT_EQ(::mkdir(path(d).c_str(), 0700), 0);
        for (const char* f : {"root/a/a1", "root/a/deep/d1", "root/b/b1", "root/f1", "root/f2"})
            writeFile(path(f), "x");
    }

    // The walk as levels: the directory order of the system is arbitrary,
    // so each level is sorted, and the levels themselves must come in order.
    std::vector<std::vector<std::string>> walk(DirectoryIterator& it) {
        std::vector<std::vector<std::string>> levels;
        // Depth is counted in slashes below the root. For a scratch directory /tmp/s the root has
        // 3, so /tmp/s/root/a/a1 with 5 is at depth 2.
        const size_t rootDepth = std::count(dir.begin(), dir.end(), '/') + 1;
        // The iterator is the caller's own and is used up here, so a test can check its end state
        // afterwards.
        for (; it.valid(); it.next()) {
            const std::string p = utf8(it.current());
            const size_t depth = std::count(p.begin(), p.end(), '/') - rootDepth;
            // The first entry of a new level must be exactly one deeper than the last level.
            // Resizing keeps the index below in range even when that check fails.
            if (levels.size() <= depth) {
                EXPECT_EQ(levels.size(), depth) << "level skipped at " << p;
                levels.resize(depth + 1);
            }
            // The number of levels equals the deepest depth so far plus one, so a shallower entry
            // fails: depth 1 after depth 3 compares 2 with 4.
            EXPECT_EQ(depth + 1, levels.size()) << p << " came after a deeper entry";
            // Cuts off the scratch directory and its slash, and marks directories with a trailing
            // slash so that their type is compared too.
            levels[depth].push_back(p.substr(dir.size() + 1) + (it.isDirectory() ? "/" : ""));
        }
        for (auto& level : levels)
            std::sort(level.begin(), level.end());
        return levels;
    }
};

} // namespace

TEST_F(ktOSDirectoryIteratorTest, WalksBreadthFirst) {
    DirectoryIterator it(wpath("root//"));
    EXPECT_EQ(utf8(it.current()), path("root"));
    EXPECT_TRUE(it.isDirectory());
    EXPECT_FALSE(it.isFile());
    // The walk begins at the current entry, so the root is still part of it after the checks
    // above.
    EXPECT_EQ(walk(it), (std::vector<std::vector<std::string>>{
                            {"root/"},
                            {"root/a/", "root/b/", "root/f1", "root/f2"},
                            {"root/a/a1", "root/a/deep/", "root/b/b1"},
                            {"root/a/deep/d1"},
                        }));
    EXPECT_FALSE(it.valid());
    EXPECT_TRUE(it.current().isEmpty());
}

TEST_F(ktOSDirectoryIteratorTest, MarkedDirectoriesAreNotEntered) {
    DirectoryIterator root(wpath("root"));
    // Marking applies to the current entry and has to come before next(); with the root marked,
    // nothing is left to visit.
    root.markExpanded();
    root.next();
    EXPECT_FALSE(root.valid());

    DirectoryIterator it(wpath("root"));
    std::vector<std::string> seen;
    for (; it.valid(); it.next()) {
        const std::string p = utf8(it.current());
        if (p == path("root/a"))
            it.markExpanded();
        seen.push_back(p.substr(dir.size() + 1));
    }
    std::sort(seen.begin(), seen.end());
    // root/a itself is still listed, but a1, deep and d1 below it are not.
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "root/a", "root/b", "root/b/b1", "root/f1",
                                              "root/f2"}));
}

TEST_F(ktOSDirectoryIteratorTest, LinksToDirectoriesAreVisitedButNotEntered) {
    // A link to the tree's own parent, and one to a directory beside it.
    ASSERT_EQ(::symlink("..", path("root/a/up").c_str()), 0);
    ASSERT_EQ(::symlink(path("root/b").c_str(), path("root/a/tob").c_str()), 0);
    DirectoryIterator it(wpath("root"));
    // Both links are reported as directories, yet nothing below them appears. The target ".." is
    // resolved from root/a and so means root; entering it would walk the same tree again.
    EXPECT_EQ(walk(it), (std::vector<std::vector<std::string>>{
                            {"root/"},
                            {"root/a/", "root/b/", "root/f1", "root/f2"},
                            {"root/a/a1", "root/a/deep/", "root/a/tob/", "root/a/up/", "root/b/b1"},
                            {"root/a/deep/d1"},
                        }));
}

TEST_F(ktOSDirectoryIteratorTest, AMissingRootIsAnEmptyWalkAndAFileIsOneEntry) {
    DirectoryIterator missing(wpath("nothing"));
    EXPECT_FALSE(missing.valid());
    DirectoryIterator file(wpath("root/f1"));
    ASSERT_TRUE(file.valid());
    EXPECT_TRUE(file.isFile());
    file.next();
    EXPECT_FALSE(file.valid());
}

TEST_F(ktOSDirectoryIteratorTest, SearchPathKeepsExistingDirectoriesInOrder) {
    SearchPath search;
    // Of the four parts, the empty one between the colons and the missing directory are dropped,
    // which leaves two.
    search.setFromText(text(path("root/a") + "::" + path("missing") + ":" + path("root/b")));
    EXPECT_TRUE(search.isLoaded());
    ASSERT_EQ(search.directories().size(), 2);
    EXPECT_EQ(utf8(search.joinedText()), path("root/a") + ":" + path("root/b"));
    EXPECT_TRUE(search.contains(wpath("root/b")));
    EXPECT_FALSE(search.add(wpath("root/f1"))); // a file is no directory

    EXPECT_EQ(utf8(search.find(IString(u"a1"))), path("root/a/a1"));
    EXPECT_EQ(utf8(search.find(IString(u"b1"))), path("root/b/b1"));
    EXPECT_EQ(utf8(search.findDirectory(IString(u"b1"))), path("root/b"));
    // root/f1 exists, but root is not in the list and its subdirectories do not lead to it.
    EXPECT_TRUE(search.find(IString(u"f1")).isEmpty());

    EXPECT_TRUE(search.insertFront(wpath("root")));
    EXPECT_EQ(utf8(search.joinedText()),
              path("root") + ":" + path("root/a") + ":" + path("root/b"));
    EXPECT_TRUE(search.remove(wpath("root/a")));
    EXPECT_FALSE(search.remove(wpath("root/a")));
    EXPECT_EQ(utf8(search.joinedText()), path("root") + ":" + path("root/b"));

    // The text is added to the list and does not replace it, so root/b now appears twice. The
    // separator given here is also the one that joinedText() uses afterwards.
    search.setFromText(text(path("root/a") + ";" + path("root/b")), u';');
    EXPECT_EQ(utf8(search.joinedText()),
              path("root") + ";" + path("root/b") + ";" + path("root/a") + ";" + path("root/b"));

    search.clear();
    EXPECT_FALSE(search.isLoaded());
    EXPECT_TRUE(search.directories().empty());
}

TEST_F(ktOSDirectoryIteratorTest, SearchPathTriesNamesWithADirectoryAsTheyStand) {
    SearchPath search;
    search.setFromText(text(path("root/a")));
    // An absolute name is found without the list.
    EXPECT_EQ(utf8(search.find(wpath("root/f1"))), path("root/f1"));
    EXPECT_TRUE(search.find(wpath("root/none")).isEmpty());

    // A relative name with a directory is taken from the current directory
    // while relative names are allowed, else looked for in the list.
    char cwd[4096];
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(path("root").c_str()), 0);
    EXPECT_EQ(utf8(search.find(IString(u"b/b1"))), "b/b1");
    // The file exists below root/a, which is in the list, but the list is not consulted for such a
    // name while relative names are allowed.
    EXPECT_EQ(utf8(search.find(IString(u"deep/d1"))), "");
    // With relative names off, the two results swap: b/b1 is not below root/a, while deep/d1 is
    // and comes back as a full path.
    search.setAllowRelative(false);
    EXPECT_FALSE(search.allowRelative());
    EXPECT_TRUE(search.find(IString(u"b/b1")).isEmpty());
    EXPECT_EQ(utf8(search.find(IString(u"deep/d1"))), path("root/a/deep/d1"));
    ASSERT_EQ(::chdir(cwd), 0);
}
