// The flood fill's work memory made ready ahead, with the paint core's
// memory manager installed as the program's global allocator, as in the
// drawing program.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

class StartTheManager : public testing::Environment {
public:
    void SetUp() override { PaintCoreMemoryManager::start(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new StartTheManager);

/// How many pages of each of the manager's big blocks the process holds in
/// memory, by the block's address; blocks that small pools take their
/// chunks from are left out (small records come and go there).
std::map<const void*, size_t> residentPagesOfBlocks() {
    MemoryManager& manager = *PaintCoreMemoryManager::instance();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::map<const void*, size_t> resident;
    for (int32_t slot = 0; slot < manager.slotsInUse(); ++slot) {
        const PCoreMemBlockAllocator* block = manager.blockAt(slot);
        if (!block || block->chunkPool())
            continue;
        std::vector<unsigned char> in((block->size() + page - 1) / page);
        if (mincore(block->data(), block->size(), in.data()) != 0) {
            ADD_FAILURE() << "mincore refused a block of " << block->size() << " bytes";
            continue;
        }
        size_t count = 0;
        for (unsigned char c : in)
            count += c & 1u;
        resident[block->data()] = count;
    }
    return resident;
}

size_t totalOf(const std::map<const void*, size_t>& pages) {
    size_t total = 0;
    for (const auto& [block, count] : pages)
        total += count;
    return total;
}

} // namespace

// Once the work memory is made ready for the canvas, a fill of a layer that
// covers it finds every buffer of its search in memory the process already
// holds: no page of the manager's blocks is touched for the first time (on
// a virtual machine each such page costs microseconds). The canvases grow
// from case to case, so that each fill asks for more than the ones before
// it touched; the largest one's search box, a column and a row past the
// canvas, needs reached bits just over 2 MB.
TEST(SketchFloodFillWorkMemory, AFillAfterThePreparationTouchesNoFreshBlockMemory) {
#if defined(KT_ASAN_BUILD)
    GTEST_SKIP() << "the sanitized build's global operators stay on the C heap";
#endif
    struct Case {
        const char* name;
        ImageBox canvas;
        bool basic;
    };
    const Case cases[] = {
        {"3000 x 2000 away from the origin, the soft edge", ImageBox(64, 32, 0, 3000, 2000, 1),
         false},
        {"4000 x 3000, the basic fill", ImageBox(0, 0, 0, 4000, 3000, 1), true},
        {"4096 x 4096, the soft edge", ImageBox(0, 0, 0, 4096, 4096, 1), false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A layer of one colour over the canvas (its pages kept as one
        // value each, so that the layer itself takes no page memory).
        ilImageRef layer(new ilSmartImage(zeroPixelRGBA));
        const uint8_t colour[4] = {0x40, 0x60, 0x80, 0xFF};
        ASSERT_EQ(layer->fillRegion(c.canvas.x, c.canvas.y, 0, c.canvas.nx, c.canvas.ny, 1, colour,
                                    nullptr, nullptr),
                  0);
        const size_t before = totalOf(residentPagesOfBlocks());
        SketchFloodFillOperation::prepareWorkMemory(c.canvas);
        const std::map<const void*, size_t> prepared = residentPagesOfBlocks();
        if (first) {
            // The preparation itself is what brought the memory in.
            EXPECT_GT(totalOf(prepared), before);
            first = false;
        }
        SketchFloodFillOperation fill(c.canvas, c.canvas, 0, 0, false, false, c.basic);
        fill.fill(c.canvas.x + c.canvas.nx / 2, c.canvas.y + c.canvas.ny / 2, 0.1f, layer.get());
        ASSERT_EQ(fill.usedBasicFill(), c.basic);
        ASSERT_GT(fill.getBounds().nx, c.canvas.nx / 2);
        for (const auto& [block, count] : residentPagesOfBlocks()) {
            const auto was = prepared.find(block);
            const size_t had = was == prepared.end() ? 0 : was->second;
            EXPECT_LE(count, had) << "a block of the manager's gained " << count - had
                                  << " pages in memory during the fill";
        }
    }
}
