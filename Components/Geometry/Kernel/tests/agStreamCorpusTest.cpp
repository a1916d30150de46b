#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// The seed inputs of the stream fuzz harness, read the way the harness
// reads them: each reads as an object or as nothing, without leaks, and a
// clean object writes and reads back equal.
TEST(AgStreamCorpus, SeedInputsReadSafely) {
    agtest::init();
    namespace fs = std::filesystem;
    fs::path root = fs::path(KT_TEST_DATA_DIR);
    for (int i = 0; i < 5; ++i)
        root = root.parent_path();
    const fs::path dir = root / "fuzz" / "geometry_streams" / "corpus";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int objects = 0, files = 0;
    agtest::CountingAlloc alloc;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        ++files;
        AG_MEM_IMAGE image{bytes.size(), bytes.data()};
        void* ob = ag_read_from_memory(&image);
        if (ob == nullptr)
            continue;
        ++objects;
        if (ag_check(ob) == 0) {
            AG_MEM_IMAGE* again = ag_write_to_memory(ob);
            ASSERT_NE(again, nullptr);
            void* back = ag_read_from_memory(again);
            EXPECT_EQ(ag_compare(ob, back), 0);
            ag_free(&back);
            ag_mem_image_free(&again);
        }
        ag_free(&ob);
    }
    EXPECT_GE(files, 8);
    EXPECT_GE(objects, 4);
    EXPECT_EQ(alloc.live(), 0);
}
