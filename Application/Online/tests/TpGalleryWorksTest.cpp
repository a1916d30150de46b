/*
 * Checks the grid of saved works, from the place of one thumbnail to lines of five cells and the
 * group that stacks them, then the info texts, the window's opening rectangle and the notification
 * queue. Work paths go into a line or a group, and the tests read back which cells are visible,
 * which lines are kept and how high the result is. The geometry tests are tables with worked
 * results, and the queue test is the one that uses a second thread.
 */
#include "Application/Online/TpGalleryNotificationQueue.h"
#include "Application/Online/TpGalleryWindow.h"
#include "Application/Online/TpWorksItemInfoLayout.h"
#include "Application/Online/TpWorksItemLayout.h"
#include "Application/Online/TpWorksLineGroupLayout.h"
#include "Application/Online/TpWorksLineLayout.h"
#include "Application/Panes/TpPanTextItem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using ktString::IString;

namespace {

// Gives the paths /vault/work0.png up to number count - 1, so a test can tell from the number
// which line and cell a work belongs in. A count of 0 gives an empty list.
ktDynArrayOf<IString> worksNamed(int count) {
    ktDynArrayOf<IString> names;
    for (int i = 0; i < count; ++i) {
        IString name;
        name.format(u"/vault/work%d.png", i);
        names.pushBack(name);
    }
    return names;
}

int visibleCells(TpWorksLineLayout* line) {
    int n = 0;
    for (TpWorksItemLayout* cell : line->items())
        n += cell->isVisible();
    return n;
}

} // namespace

TEST(TpWorksItemLayout, ThumbnailIsCentredWithItsFrame) {
    // The size is divided by the scale, 24 is added for the frame, and the result is centred in a
    // square of 152. For 256 x 192 at 2.0 that is 128 + 24 = 152 wide and 96 + 24 = 120 high, with
    // y = (152 - 120) / 2 = 16. The one-pixel column is 25 wide, and (152 - 25) / 2 = 63.5 is cut
    // to 63.
    struct {
        int w, h;
        float s;
        int width, height, x, y;
    } cases[] = {
        {128, 96, 1.0f, 152, 120, 0, 16},  // landscape
        {256, 192, 2.0f, 152, 120, 0, 16}, // the same at double resolution
        {96, 128, 1.0f, 120, 152, 16, 0},  // portrait
        {192, 256, 2.0f, 120, 152, 16, 0},
        {128, 128, 1.0f, 152, 152, 0, 0},
        {1, 128, 1.0f, 25, 152, 63, 0}, // a one-pixel column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.s));
        int width = 0, height = 0, x = 0, y = 0;
        TpWorksItemLayout::thumbnailPlace(c.w, c.h, c.s, width, height, x, y);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(TpWorksItemLayout, EmptyCellsArePlaceholders) {
    kt::RefPtr<TpWorksItemLayout> cell(new TpWorksItemLayout("WorksItem", IString(u"/v/a.png")));
    EXPECT_FALSE(cell->isPlaceholder());
    EXPECT_TRUE(cell->isInteractive());
    EXPECT_FALSE(cell->thumbnailItem()->isInteractive());
    EXPECT_EQ(cell->thumbnailItem()->name(), ktString::CString("ThumbnailItem"));
    // No look yet: nothing to change.
    EXPECT_FALSE(cell->setLook(1));
    cell->clear();
    EXPECT_TRUE(cell->isPlaceholder());
    EXPECT_EQ(cell->name(), IString(u"Placeholder"));
}

TEST(TpWorksLineLayout, FiveCellsTheRestHidden) {
    kt::RefPtr<TpWorksLineLayout> line(new TpWorksLineLayout("WorksLine.0", worksNamed(2)));
    // Five cells exist even for two works; cells 2 to 4 are then hidden placeholders.
    ASSERT_EQ(line->items().size(), 5);
    EXPECT_EQ(visibleCells(line.get()), 2);
    EXPECT_FALSE(line->isFull());
    EXPECT_TRUE(line->items()[4]->isPlaceholder());
    EXPECT_TRUE(line->hasItem(IString(u"/vault/work1.png")));
    EXPECT_EQ(line->findItem(IString(u"/vault/work1.png")), line->items()[1]);
    line->setItems(worksNamed(5));
    EXPECT_TRUE(line->isFull());
    int w = 0, h = 0;
    line->update();
    ASSERT_TRUE(line->getSize(w, h));
    EXPECT_EQ(w, worksLineWidth());
    // Five cells at 154 each, the same 154 that the group counts per line in height.
    EXPECT_EQ(worksLineWidth(), 770);
    line->clearItems();
    EXPECT_EQ(visibleCells(line.get()), 0);
    EXPECT_TRUE(line->items()[0]->isPlaceholder());
}

TEST(TpWorksLineGroupLayout, LinesOfFiveAndTheFiller) {
    // Works fill lines of five, and the filler makes up what the lines lack of the minimum height.
    // Ten works take 2 * 154 = 308, so the filler is 429 - 308 = 121; twelve take 3 * 154 = 462,
    // which is past the minimum, so the filler is 0.
    struct {
        int works, minimum;
        int lines, lastCells, filler, height;
    } cases[] = {
        {12, 429, 3, 2, 0, 462},   {10, 429, 2, 5, 121, 429}, {7, 500, 2, 2, 192, 500},
        {20, 500, 4, 5, 0, 616},   {0, 500, 0, 0, 500, 500},  {1, 100, 1, 1, 0, 154},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.works) + " works, minimum " + std::to_string(c.minimum));
        kt::RefPtr<TpWorksLineGroupLayout> group(
            new TpWorksLineGroupLayout("WorksLineGroup", worksNamed(c.works), c.minimum));
        ASSERT_EQ(group->lines().size(), c.lines);
        EXPECT_EQ(group->visibleLineCount(), c.lines);
        if (c.lines > 0) {
            EXPECT_EQ(visibleCells(group->lines()[c.lines - 1]), c.lastCells);
        }
        EXPECT_EQ(group->fillerHeight(), c.filler);
        EXPECT_EQ(group->height(), c.height);
        EXPECT_EQ(group->contentHeight(), c.lines * 154);
        if (c.works > 0) {
            EXPECT_NE(group->findItem(IString(u"/vault/work0.png")), nullptr);
        }
    }
}

TEST(TpWorksLineGroupLayout, FewerWorksLeaveLinesUntilCleared) {
    kt::RefPtr<TpWorksLineGroupLayout> group(
        new TpWorksLineGroupLayout("WorksLineGroup", worksNamed(12), 429));
    group->setItems(worksNamed(3));
    EXPECT_EQ(group->visibleLineCount(), 3) << "the surplus lines stay";
    EXPECT_EQ(visibleCells(group->lines()[0]), 3);
    group->clearAll();
    EXPECT_EQ(group->visibleLineCount(), 0);
    EXPECT_EQ(group->fillerHeight(), 429);
    group->setItems(worksNamed(6));
    EXPECT_EQ(group->visibleLineCount(), 2);
    EXPECT_EQ(group->lines().size(), 3) << "lines are kept and reused";
    // Work 5 is the sixth one, so it opens the second line: 5 / 5 = 1 and 5 % 5 = 0.
    EXPECT_EQ(group->findItem(IString(u"/vault/work5.png")), group->lines()[1]->items()[0]);
    EXPECT_EQ(group->findItem(IString(u"/vault/none.png")), nullptr);
}

TEST(TpWorksItemInfoLayout, SizeLineAndNoSizeNoText) {
    EXPECT_EQ(TpWorksItemInfoLayout::sizeLine(4000, 3000, 6), IString(u"4000 x 3000, 6 layer(s)"));
    kt::RefPtr<TpWorksItemInfoLayout> info(new TpWorksItemInfoLayout("WorksInfo"));
    EXPECT_FALSE(info->fileNameText()->isVisible());
    EXPECT_FALSE(info->sizeText()->isVisible());
    // No such work: the name is remembered, the texts stay hidden.
    info->show(IString(u"/vault/none.png"));
    EXPECT_EQ(info->shownWork(), IString(u"/vault/none.png"));
    EXPECT_FALSE(info->fileNameText()->isVisible());
    info->clear();
    EXPECT_TRUE(info->shownWork().isEmpty());
}

TEST(TpGalleryWindow, CentredOnItsHost) {
    // The window is placed at the host's corner plus half the difference in size: (1680 - 820) / 2
    // = 430 and (1050 - 620) / 2 = 215. A host smaller than the window gives (620 - 820) / 2 =
    // -100, which is kept and not raised to 0.
    struct {
        ktUI::Rectangle host;
        double x, y;
    } cases[] = {
        {ktUI::Rectangle(0, 0, 1680, 1050), 430, 215},
        {ktUI::Rectangle(100, 40, 820, 620), 100, 40},
        {ktUI::Rectangle(0, 0, 620, 420), -100, -100},
    };
    for (const auto& c : cases) {
        const ktUI::Rectangle g = TpGalleryWindow::initialRect(c.host);
        EXPECT_EQ(g.x(), c.x);
        EXPECT_EQ(g.y(), c.y);
        EXPECT_EQ(g.width(), 820);
        EXPECT_EQ(g.height(), 620);
    }
}

// The window's timer takes the queue before it refreshes; a provider's
// thread keeps reporting meanwhile. Whatever arrives during a refresh is
// in the next take: nothing is lost, nothing applied twice, order kept.
TEST(TpGalleryNotificationQueue, ReportsDuringARefreshWaitForTheNext) {
    TpGalleryNotificationQueue queue;
    queue.push(IString(u"/v/before.png"), 0);
    std::vector<TpGalleryNotificationQueue::Notification> first = queue.take();
    ASSERT_EQ(first.size(), 1u);
    // Reported while the refresh runs.
    queue.push(IString(u"/v/during.png"), 1);
    EXPECT_EQ(queue.size(), 1);
    std::vector<TpGalleryNotificationQueue::Notification> next = queue.take();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].path, IString(u"/v/during.png"));
    EXPECT_EQ(next[0].kind, 1);
    EXPECT_EQ(queue.size(), 0);

    // The kind carries a running number here, so comparing each one with last + 1 shows a lost,
    // repeated or swapped report.
    constexpr int kReports = 5000;
    std::thread provider([&] {
        for (int i = 0; i < kReports; ++i)
            queue.push(IString(u"/v/w.png"), i);
    });
    int seen = 0;
    int last = -1;
    bool ordered = true;
    while (seen < kReports) {
        for (const auto& n : queue.take()) {
            ordered = ordered && n.kind == last + 1;
            last = n.kind;
            ++seen;
        }
        std::this_thread::yield();
    }
    // The thread uses locals of this test by reference, so it must be joined before they go;
    // destroying a std::thread that is still joinable ends the program.
    provider.join();
    EXPECT_EQ(seen, kReports);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(queue.size(), 0);
}
