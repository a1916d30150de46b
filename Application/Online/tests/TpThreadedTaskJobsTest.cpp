#include "Application/Online/TpThreadedTaskOpenFile.h"
#include "Application/Online/TpThreadedTaskRotateCanvas.h"
#include "Application/Online/TpThreadedTaskSaveFile.h"
#include "Application/Online/TpThreadedTaskScaleCanvas.h"

#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ktString::IString;

namespace {

IString u8(const fs::path& path) {
    return IString(path.c_str(), ktString::UTF8);
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A 4 x 3 opaque red picture.
ilImageRef redPicture() {
    auto* image =
        new ilDKMemoryImg(ilSize(4, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef ref(image);
    EXPECT_EQ(image->validate(), 0);
    auto* pixels = static_cast<uint8_t*>(image->getBuffer());
    for (int i = 0; i < 4 * 3; ++i) {
        pixels[i * 4 + 0] = 0;   // blue
        pixels[i * 4 + 1] = 0;   // green
        pixels[i * 4 + 2] = 255; // red
        pixels[i * 4 + 3] = 255;
    }
    return ref;
}

class TpThreadedTaskSaveFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        folder = fs::path(testing::TempDir()) / ("savejob_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "picture.png";
        std::ofstream(target, std::ios::binary) << "the earlier file";
        fs::permissions(target,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    void TearDown() override {
        fs::remove_all(folder);
        gdiplusShutdown();
    }
    std::unique_ptr<TpThreadedTaskSaveFile> flatJob(ilImage* image, const ktOS::Filename& temp) {
        return std::make_unique<TpThreadedTaskSaveFile>(image, -2, nullptr, temp, u8(target),
                                                        ktString::CString("PNG"), false, true);
    }

    fs::path folder;
    fs::path target;
};

} // namespace

// What each job asks of the dialog: the open's side is 6000, the others'
// 4000, a scale or turn needs two layers; only open and save may be
// cancelled.
TEST(TpThreadedTaskJobs, DialogRuleCancelAndLabelOfEachJob) {
    TpThreadedTaskOpenFile open(u"x.png", 0, ktString::CString(), false, nullptr);
    TpThreadedTaskSaveFile save(nullptr, 0, nullptr, ktOS::Filename(), u"x.png",
                                ktString::CString(), false);
    TpThreadedTaskScaleCanvas scale(2.0f, 2.0f, -2);
    TpThreadedTaskRotateCanvas rotate(true);
    struct Job {
        const TpThreadedTaskWithProgress* job;
        const char16_t* label;
        bool cancellable;
    };
    const Job jobs[] = {{&open, u"Opening...", true},
                        {&save, u"Saving...", true},
                        {&scale, u"Scaling...", false},
                        {&rotate, u"Rotating...", false}};
    struct Range {
        ktUtil::ProgressRange range;
        bool open, save, scaleOrRotate;
    };
    const Range ranges[] = {
        {{6000, 6000, 1}, true, true, false},   {{5999, 6000, 1}, false, true, false},
        {{3000, 3000, 4}, true, true, true},    {{4000, 4000, 1}, false, true, false},
        {{3999, 4000, 1}, false, false, false}, {{2829, 2829, 2}, false, true, true},
        {{2828, 2828, 2}, false, false, false}, {{100, 100, 1}, false, false, false},
    };
    for (const Job& j : jobs) {
        IString label;
        j.job->label(label);
        SCOPED_TRACE(label.asUTF8());
        EXPECT_EQ(label, IString(j.label));
        EXPECT_EQ(j.job->isCancellable(), j.cancellable);
        for (const Range& r : ranges) {
            SCOPED_TRACE(testing::Message()
                         << r.range.width << " x " << r.range.height << " x " << r.range.count);
            const bool expected = j.job == &open   ? r.open
                                  : j.job == &save ? r.save
                                                   : r.scaleOrRotate;
            EXPECT_EQ(j.job->wantsProgressDialog(r.range), expected);
        }
    }
}

// A save writes a new file beside the target and moves it over the target:
// the target holds the new picture with its earlier permissions, nothing
// else is left in the folder, and the job ends done.
TEST_F(TpThreadedTaskSaveFileTest, WritesBesideTheTargetAndMovesItIntoPlace) {
    const ilImageRef picture = redPicture();
    const ktOS::Filename temp = TpThreadedTaskSaveFile::makeTemporaryPath(u8(target));
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(fs::path(temp.string().asUTF8()).parent_path(), folder);
    EXPECT_EQ(fs::path(temp.string().asUTF8()).extension(), ".tmp");
    EXPECT_FALSE(fs::exists(temp.string().asUTF8()));
    auto job = flatJob(picture.get(), temp);
    EXPECT_EQ(job->execute(), 0);
    EXPECT_TRUE(job->succeeded());
    EXPECT_EQ(slurp(target).substr(0, 4), "\x89PNG");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"picture.png"});

    // Written back, the picture is the one saved.
    ilImageRef read;
    ktString::CString format;
    ktGdiplusFileIO reader;
    (void)reader.readImage(read, u8(target), format, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(format, ktString::CString("PNG"));
    EXPECT_EQ(read->getWidth(), 4);
    EXPECT_EQ(read->getHeight(), 3);
}

// A write that fails, or a save the user cancelled before the move, leaves
// the earlier file byte for byte and no temporary file.
TEST_F(TpThreadedTaskSaveFileTest, FailedOrCancelledWriteLeavesTheEarlierFile) {
    const ilImageRef picture = redPicture();
    struct Case {
        const char* name;
        bool withPicture;
        bool cancelFirst;
        int32_t state;
    };
    const Case cases[] = {{"nothing to write", false, false, 3}, {"cancelled", true, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ktOS::Filename temp = TpThreadedTaskSaveFile::makeTemporaryPath(u8(target));
        auto job = flatJob(c.withPicture ? picture.get() : nullptr, temp);
        ktUtil::TaskProgress progress;
        if (c.cancelFirst)
            progress.cancel();
        job->run(&progress);
        EXPECT_EQ(progress.state(), c.state);
        if (!c.withPicture) {
            EXPECT_FALSE(job->succeeded());
        }
        EXPECT_EQ(slurp(target), "the earlier file");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"picture.png"});
    }
}

// A save that ends part-way (the file size limit kills it while it writes,
// or after the picture is complete but before the move) leaves the earlier
// file and at most one temporary, whose name carries no picture extension;
// the next save into the folder, of any file, or the next open from it
// removes it.
TEST_F(TpThreadedTaskSaveFileTest, InterruptedSaveLeavesOneTemporaryThatTheNextSaveRemoves) {
    const ilImageRef picture = redPicture();
    struct Case {
        const char* name;
        rlim_t sizeLimit; // 0: the save completes and the process ends before the move
        bool thenOpen;    // removed by an open from the folder instead of a save
    };
    const Case cases[] = {
        {"killed while writing, then a save", 16, false},
        {"ended before the move, then a save", 0, false},
        {"killed while writing, then an open", 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            if (c.sizeLimit) {
                const rlimit limit = {c.sizeLimit, c.sizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            const ktOS::Filename temp = TpThreadedTaskSaveFile::makeTemporaryPath(u8(target));
            if (c.sizeLimit) {
                auto job = flatJob(picture.get(), temp);
                ktUtil::TaskProgress progress; // on this thread: the child has no workers
                job->run(&progress);
                _exit(3);
            }
            // The picture complete under the temporary name; the process
            // ends there.
            ktGdiplusFileIO writer;
            _exit(
                writer.writeImage(picture.get(), temp.string(), ktString::CString("PNG"), false, 90)
                    ? 0
                    : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.sizeLimit)
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        else
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        EXPECT_EQ(slurp(target), "the earlier file");
        const std::vector<std::string> left = namesIn(folder);
        ASSERT_EQ(left.size(), 2u);
        const std::string temporary = left[0] == "picture.png" ? left[1] : left[0];
        EXPECT_EQ(fs::path(temporary).extension(), ".tmp") << temporary;

        if (c.thenOpen) {
            TpThreadedTaskOpenFile open(u8(target), -2, ktString::CString(), false, nullptr);
            (void)open.execute();
        } else {
            const fs::path other = folder / "other.png";
            auto job = std::make_unique<TpThreadedTaskSaveFile>(
                picture.get(), -2, nullptr, TpThreadedTaskSaveFile::makeTemporaryPath(u8(other)),
                u8(other), ktString::CString("PNG"), false, true);
            EXPECT_EQ(job->execute(), 0);
            fs::remove(other);
        }
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"picture.png"});
    }
}

// A target that cannot be replaced (here a folder of the name) fails the
// save in state 1 and keeps the complete picture under its temporary name.
TEST_F(TpThreadedTaskSaveFileTest, FailedMoveKeepsTheCompletePicture) {
    fs::remove(target);
    fs::create_directories(target / "inside");
    const ilImageRef picture = redPicture();
    const ktOS::Filename temp = TpThreadedTaskSaveFile::makeTemporaryPath(u8(target));
    auto job = flatJob(picture.get(), temp);
    EXPECT_EQ(job->execute(), 1);
    EXPECT_FALSE(job->succeeded());
    EXPECT_EQ(slurp(temp.string().asUTF8()).substr(0, 4), "\x89PNG");
}

// Two saves of one name at once get temporary files of their own; a folder
// that does not exist gets none; a temporary path that is the target
// itself writes the target directly.
TEST_F(TpThreadedTaskSaveFileTest, TemporaryNamesAndDirectWrites) {
    const ktOS::Filename first = TpThreadedTaskSaveFile::makeTemporaryPath(u8(target));
    const ktOS::Filename second = TpThreadedTaskSaveFile::makeTemporaryPath(u8(target));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first.string(), second.string());
    EXPECT_TRUE(
        TpThreadedTaskSaveFile::makeTemporaryPath(u8(folder / "missing" / "x.png")).isEmpty());
    fs::remove(first.string().asUTF8());
    fs::remove(second.string().asUTF8());

    const ilImageRef picture = redPicture();
    auto job = flatJob(picture.get(), ktOS::Filename(u8(target)));
    EXPECT_EQ(job->execute(), 0);
    EXPECT_TRUE(job->succeeded());
    EXPECT_EQ(slurp(target).substr(0, 4), "\x89PNG");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"picture.png"});
}
