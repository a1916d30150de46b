/*
 * Tests the gallery from its size fitting and date order, through the providers that report a
 * folder's works to observers, to the window controller's name questions and the choice between
 * gallery and system dialog. The folder tests write real PNG files, let a provider pick them up in
 * the background and poll a recorder until the expected events have come. The date records, the
 * installed service manager, the automatic dialog answers and the gallery factory are shared by
 * the whole process, so the tests clear or reset them around their checks.
 */
#include "Application/Document/Win32/TpFileBrowserController.h"
#include "Application/Document/Win32/TpFileBrowserControllerImpl.h"
#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Online/IGalleryDataProviderObserver.h"
#include "Application/Online/TpCloudGalleryDataProvider.h"
#include "Application/Online/TpFolderCloudService.h"
#include "Application/Online/TpGalleryDataProvider.h"
#include "Application/Online/TpGalleryWindowController.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/Win32/ktWinFileDialog.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Dialogs/MessageBox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ktString::IString;

namespace {

IString galleryPath(const fs::path& path) {
    return IString(path.c_str(), ktString::UTF8);
}

// Makes an opaque picture of one colour, four interleaved bytes a pixel: red, 40, 200, 255. The
// reference is taken straight after the allocation, before the checks and the fill.
ilImageRef galleryPicture(int w, int h, uint8_t red) {
    auto* image = new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef ref(image);
    EXPECT_EQ(image->validate(), 0);
    auto* p = static_cast<uint8_t*>(image->getBuffer());
    for (int i = 0; i < w * h; ++i) {
        p[4 * i] = red;
        p[4 * i + 1] = 40;
        p[4 * i + 2] = 200;
        p[4 * i + 3] = 255;
    }
    return ref;
}

// Looks among the registered plug-ins for the ktGdiplusFileIO one and writes the PNG with it;
// false when none is registered or the write reports failure. The temporary picture lives until
// the end of the full return expression, so the raw pointer holds for the whole call.
bool writeGalleryPicture(const fs::path& path, int w, int h, uint8_t red = 200) {
    for (const auto& plugin : ktImageFileManager::instance()->plugins())
        if (auto* flat = dynamic_cast<ktGdiplusFileIO*>(plugin.get()))
            return flat->writeImage(galleryPicture(w, h, red).get(), galleryPath(path), ktString::CString("PNG"),
                                    false, 0);
    return false;
}

// Polls every 20 ms against a steady clock, which changes of the system time do not move. The last
// call of done() after the deadline catches a condition that became true during the final sleep.
bool galleryWaitFor(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Notes each event as file name and kind, in order of arrival: 0 added, 1 changed or thumbnail
// ready, 2 removed. Events can come from a provider's worker while the test reads, hence the lock.
// has() searches a copy, and must not take the lock itself because copy() already does and the
// mutex is not recursive.
struct Recorder : IGalleryDataProviderObserver {
    virtual ~Recorder() = default;
    std::mutex lock;
    std::vector<std::pair<std::string, int>> seen;
    void onItemChanged(const IString& path, int kind) override {
        std::lock_guard<std::mutex> hold(lock);
        seen.emplace_back(fs::path(IString(path).asUTF8()).filename().string(), kind);
    }
    std::vector<std::pair<std::string, int>> copy() {
        std::lock_guard<std::mutex> hold(lock);
        return seen;
    }
    bool has(const std::string& name, int kind) {
        for (const auto& s : copy())
            if (s.first == name && s.second == kind)
                return true;
        return false;
    }
};

// A provider driven by hand: events go straight to the base's rules.
class HandProvider : public TpGalleryDataProvider {
public:
    // The worker is stopped here, while this class's overrides are still in place; once the base
    // destructor runs, virtual calls no longer reach them.
    ~HandProvider() override { stopWorker(); }
    int checkName(const IString&) override { return 0; }
    IString pathForName(const IString& name) override { return name; }
    bool deleteItem(const IString&) override { return false; }
    // Hands the event to applyEvent on the calling thread, so its effects can be checked right
    // after the call without waiting. The day sets the works' dates apart.
    void report(const char16_t* path, int kind, int day = 1) {
        TpGalleryItemInfo info;
        info.modified = ktDateTime(2024, 5, day, 12, 0, 0);
        applyEvent(IString(path), info, kind);
    }
};

class GalleryFolder : public testing::Test {
protected:
    // GDI+ must be up before a picture is written. The process id in the folder name keeps
    // parallel runs apart, remove_all drops what an earlier run with the same id left, and the
    // dates are cleared because they outlive a single test.
    void SetUp() override {
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        folder = fs::path(testing::TempDir()) / ("gallery_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        TpGalleryDates::clear();
    }
    // The locals of a test body, providers and pictures among them, are gone by now, so GDI+ shuts
    // down after its last user.
    void TearDown() override {
        fs::remove_all(folder);
        gdiplusShutdown();
    }
    fs::path folder;
};

} // namespace

// The longer side becomes 256 and the other follows in proportion, rounded down: 300 x 100 gives
// 100 * 256 / 300 = 85. A side never falls below 1, as 1 x 10000 shows, where the proportion alone
// would give 0. A picture that already fits keeps its size.
TEST(TpGalleryFit, SizesFollowTheFittingRule) {
    struct {
        int w, h, side, fw, fh;
    } cases[] = {
        {300, 100, 256, 256, 85}, {100, 300, 256, 85, 256}, {256, 256, 256, 256, 256},
        {1, 10000, 256, 1, 256},  {10000, 1, 256, 256, 1},  {4000, 3000, 256, 256, 192},
        {128, 96, 128, 128, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        int w = 0, h = 0;
        galleryFitSize(c.w, c.h, c.side, w, h);
        EXPECT_EQ(w, c.fw);
        EXPECT_EQ(h, c.fh);
    }
}

TEST(TpGalleryFit, FitImageReducesOrKeepsThePicture) {
    const ilImageRef same = galleryPicture(256, 256, 10);
    // A picture that fits comes back as the same object, not as a copy.
    EXPECT_EQ(fitImage(same.get(), 256).get(), same.get());
    const ilImageRef wide = galleryPicture(300, 100, 10);
    const ilImageRef fitted = fitImage(wide.get(), 256);
    ASSERT_TRUE(fitted);
    EXPECT_NE(fitted.get(), wide.get());
    EXPECT_EQ(fitted->getWidth(), 256);
    EXPECT_EQ(fitted->getHeight(), 85);
    // The reduced pixels keep the picture's colour.
    auto* p = static_cast<uint8_t*>(static_cast<ilDKMemoryImg*>(fitted.get())->getBuffer());
    ASSERT_NE(p, nullptr);
    // Samples row 40, column 100 of the 256 wide result at four bytes a pixel; offset 0 is the red
    // of 10 and offset 2 the constant 200. The tolerance of 2 leaves room for rounding in the
    // resampling.
    EXPECT_NEAR(p[4 * (40 * 256 + 100)], 10, 2);
    EXPECT_NEAR(p[4 * (40 * 256 + 100) + 2], 200, 2);
    const ilImageRef column = galleryPicture(1, 10000, 10);
    const ilImageRef thin = fitImage(column.get(), 256);
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->getWidth(), 1);
    EXPECT_EQ(thin->getHeight(), 256);
}

TEST(TpGalleryDates, NewestFirstEqualDatesKeepReportOrderUndatedLast) {
    TpGalleryDates::clear();
    TpGalleryDates::record(IString(u"b"), ktDateTime(2024, 1, 2), false);
    TpGalleryDates::record(IString(u"a"), ktDateTime(2024, 1, 2), false);
    TpGalleryDates::record(IString(u"new"), ktDateTime(2025, 1, 1), false);
    TpGalleryDates::record(IString(u"c"), ktDateTime(2024, 1, 2), false);
    // A second add keeps the first date; a change replaces it; a change of
    // an unknown path records nothing.
    TpGalleryDates::record(IString(u"c"), ktDateTime(2026, 1, 1), false);
    TpGalleryDates::record(IString(u"old"), ktDateTime(2020, 1, 1), false);
    TpGalleryDates::record(IString(u"ghost"), ktDateTime(2030, 1, 1), true);
    std::list<IString> paths = {IString(u"none"), IString(u"b"), IString(u"old"),
                                IString(u"a"),    IString(u"c"), IString(u"new")};
    TpGalleryDates::sortNewestFirst(paths);
    std::vector<std::string> order;
    for (const IString& p : paths)
        order.push_back(IString(p).asUTF8());
    // "c" stays among the works of 2 January 2024; had its second add with the 2026 date counted,
    // it would come first.
    EXPECT_EQ(order, (std::vector<std::string>{"new", "b", "a", "c", "old", "none"}));
    // The five are b, a, new, c and old: the change of "ghost" made no record, and sorting "none"
    // did not add one.
    EXPECT_EQ(TpGalleryDates::count(), 5u);
    TpGalleryDates::clear();
}

TEST(TpGalleryDataProvider, PendingAndDeletionRules) {
    TpGalleryDates::clear();
    HandProvider provider;
    Recorder recorder;
    provider.addObserver(&recorder);
    provider.report(u"/w/one.png", 0, 1);
    provider.report(u"/w/two.png", 0, 2);
    // A change of a work the provider does not have: queued, not added,
    // nobody told.
    provider.report(u"/w/ghost.png", 1);
    EXPECT_FALSE(provider.hasItem(IString(u"/w/ghost.png")));
    // Both added works and the unknown one wait here: an add queues a path just as a change does.
    EXPECT_EQ(provider.pendingPaths().size(), 3);
    // Deleting a work still waiting for its thumbnail takes it off the list.
    provider.report(u"/w/one.png", 2);
    const ktDynArrayOf<IString> pending = provider.pendingPaths();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0], IString(u"/w/two.png"));
    // Deleting an unknown work tells nobody.
    provider.report(u"/w/never.png", 2);
    // The list holds no event of kind 1, since the provider was never started and no thumbnail was
    // made.
    EXPECT_EQ(recorder.copy(), (std::vector<std::pair<std::string, int>>{
                                   {"one.png", 0}, {"two.png", 0}, {"one.png", 2}}));
    const ktDynArrayOf<IString> items = provider.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0], IString(u"/w/two.png"));
    // Clearing the items takes their date records along, so the count falls to 0 without a call to
    // TpGalleryDates::clear().
    provider.clearItems();
    EXPECT_EQ(provider.items().size(), 0);
    EXPECT_EQ(TpGalleryDates::count(), 0u);
    // Stopping a provider that never started returns at once.
    provider.stopWatching();
    EXPECT_FALSE(provider.isRunning());
}

// Works beyond 256 are reduced, 600 x 200 to 256 x 85, while small.png is not enlarged. The column
// of 1 x 700 is expected at its full height, unlike the 1 x 10000 picture that fitImage brings
// down to 256. The info must still give the work's own size, not the thumbnail's.
TEST_F(GalleryFolder, ThumbnailsOfTheFoldersWorksAtTheirSizes) {
    struct {
        const char* name;
        int w, h, tw, th;
    } cases[] = {
        {"wide.png", 600, 200, 256, 85},  {"tall.png", 200, 600, 85, 256},
        {"square.png", 300, 300, 256, 256}, {"column.png", 1, 700, 1, 700},
        {"limit.png", 256, 256, 256, 256}, {"small.png", 40, 30, 40, 30},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(writeGalleryPicture(folder / c.name, c.w, c.h)) << c.name;
    TpFolderCloudService service(galleryPath(folder));
    {
        // The provider gets a plain pointer to the service, so the service is declared outside
        // this scope and outlives it. The observer is added before watching starts, or the first
        // reports could be missed.
        TpCloudGalleryDataProvider provider;
        provider.setService(&service);
        provider.initialize();
        Recorder recorder;
        provider.addObserver(&recorder);
        provider.startWatching();
        ASSERT_TRUE(galleryWaitFor([&] {
            for (const auto& c : cases)
                if (!recorder.has(c.name, 1))
                    return false;
            return true;
        }));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TpGalleryItem item;
            ASSERT_TRUE(provider.itemInfo(galleryPath(folder / c.name), item));
            ASSERT_TRUE(item.thumbnail);
            EXPECT_EQ(item.thumbnail->getWidth(), c.tw);
            EXPECT_EQ(item.thumbnail->getHeight(), c.th);
            EXPECT_EQ(item.info.width, c.w);
            EXPECT_EQ(item.info.height, c.h);
            EXPECT_EQ(item.info.layers, 1);
            // Each work was reported added before its thumbnail was ready.
            const auto seen = recorder.copy();
            // The size of the list stands for "not found", and comparing with it keeps the first
            // match of each kind. The wait above has already seen the ready event, so a missing
            // add leaves added at the size and fails the comparison.
            size_t added = seen.size(), ready = seen.size();
            for (size_t i = 0; i < seen.size(); ++i) {
                if (seen[i].first == c.name && seen[i].second == 0 && added == seen.size())
                    added = i;
                if (seen[i].first == c.name && seen[i].second == 1 && ready == seen.size())
                    ready = i;
            }
            EXPECT_LT(added, ready);
            // The stored thumbnail keeps the work's full name and adds an extension, as in
            // "wide.png.png".
            EXPECT_TRUE(fs::exists(folder / ".thumbnails" / (std::string(c.name) + ".png")));
        }
        EXPECT_EQ(service.storedThumbnails(), int(std::size(cases)));
        // The recorder is destroyed before the provider at the end of this scope, so watching has
        // to stop while the recorder still exists.
        provider.stopWatching();
        EXPECT_FALSE(provider.isRunning());
        // A stopped cloud provider keeps no works.
        EXPECT_EQ(provider.items().size(), 0);
    }
}

TEST_F(GalleryFolder, AddedChangedAndDeletedWorksReachObserversInOrder) {
    ASSERT_TRUE(writeGalleryPicture(folder / "first.png", 20, 10));
    TpFolderCloudService service(galleryPath(folder));
    TpCloudGalleryDataProvider provider;
    provider.setService(&service);
    provider.initialize();
    Recorder recorder;
    provider.addObserver(&recorder);
    provider.startWatching();
    ASSERT_TRUE(galleryWaitFor([&] { return recorder.has("first.png", 1); }));

    ASSERT_TRUE(writeGalleryPicture(folder / "second.png", 30, 20));
    ASSERT_TRUE(galleryWaitFor([&] { return recorder.has("second.png", 1); }));
    // A change: the new size arrives with the new thumbnail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(writeGalleryPicture(folder / "first.png", 50, 40, 90));
    // Waiting on the recorder would not do here: it already holds a ready event for first.png from
    // the first version. The thumbnail's width of 50 can come from the new picture alone, the old
    // one being 20 wide.
    ASSERT_TRUE(galleryWaitFor([&] {
        TpGalleryItem item;
        return provider.itemInfo(galleryPath(folder / "first.png"), item) && item.thumbnail &&
               item.thumbnail->getWidth() == 50;
    }));
    fs::remove(folder / "second.png");
    ASSERT_TRUE(galleryWaitFor([&] { return recorder.has("second.png", 2); }));
    EXPECT_FALSE(provider.hasItem(galleryPath(folder / "second.png")));

    // Delete through the provider: the work goes at once, told as removed.
    EXPECT_TRUE(provider.deleteItem(galleryPath(folder / "first.png")));
    // Checked without waiting: the observers must have been told by the time deleteItem returns.
    EXPECT_TRUE(recorder.has("first.png", 2));
    EXPECT_FALSE(fs::exists(folder / "first.png"));
    // A refused delete changes nothing.
    EXPECT_FALSE(provider.deleteItem(galleryPath(folder / "first.png")));

    const auto seen = recorder.copy();
    // Events of both works are mixed in the record, so those of second.png are picked out. The
    // exact comparison also fails on a repeated event, which has() would let pass.
    std::vector<std::pair<std::string, int>> second;
    for (const auto& s : seen)
        if (s.first == "second.png")
            second.push_back(s);
    EXPECT_EQ(second, (std::vector<std::pair<std::string, int>>{
                          {"second.png", 0}, {"second.png", 1}, {"second.png", 2}}));
    provider.stopWatching();
}

// No stopWatching call is made on purpose of the check: the destructor alone has to end the
// worker. The eight works are larger than 256, so each needs reducing.
TEST_F(GalleryFolder, DestroyingARunningProviderJoinsItsWorker) {
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(writeGalleryPicture(folder / ("w" + std::to_string(i) + ".png"), 400, 300));
    TpFolderCloudService service(galleryPath(folder));
    for (int round = 0; round < 3; ++round) {
        auto provider = std::make_unique<TpCloudGalleryDataProvider>();
        provider->setService(&service);
        provider->startWatching();
        // Rounds of 0, 30 and 60 ms destroy the provider at different moments, from right after
        // the start to some way into the work.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 * round));
        provider.reset(); // must not leave a worker reading a freed provider
    }
}

TEST(TpGalleryWindowController, ExtensionRulesAreCaseSensitive) {
    fs::path folder = fs::path(testing::TempDir()) / ("gallerynames_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TpFolderCloudServiceManager manager(galleryPath(folder));
    TpCloudServiceManager::install(&manager);
    TpGalleryWindowController* controller = TpGalleryWindowController::instance();
    // The controller is a single shared instance and may hold providers from an earlier test; they
    // are dropped so that createProviders works with the manager installed just above.
    controller->releaseProviders();
    controller->createProviders();
    // Appending leaves a name alone when it already ends in an extension of the format, so
    // "Sketch.tiff" stays for TIFF. The capitals of "Sketch.TIF" are not recognised and a second
    // extension follows. Replacing cuts at the last dot whatever stands after it, so "a.b.jpeg"
    // becomes "a.b.jpg".
    struct {
        const char16_t* key;
        const char16_t* name;
        const char16_t* appended;
        const char16_t* replaced;
    } cases[] = {
        {u"TIFF", u"Sketch", u"Sketch.tif", u"Sketch.tif"},
        {u"TIFF", u"Sketch.TIF", u"Sketch.TIF.tif", u"Sketch.tif"},
        {u"TIFF", u"Sketch.tiff", u"Sketch.tiff", u"Sketch.tif"},
        {u"PNG", u"Sketch.tif", u"Sketch.tif.png", u"Sketch.png"},
        {u"JPEG", u"a.b.jpeg", u"a.b.jpeg", u"a.b.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        IString name(c.name);
        EXPECT_TRUE(controller->appendFormatExtension(IString(c.key), name));
        EXPECT_EQ(name, IString(c.appended));
        name = IString(c.name);
        EXPECT_TRUE(controller->replaceFormatExtension(IString(c.key), name));
        EXPECT_EQ(name, IString(c.replaced));
    }
    IString empty;
    // An empty name is refused and left empty, rather than turned into a bare ".png".
    EXPECT_FALSE(controller->replaceFormatExtension(IString(u"PNG"), empty));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(TpGalleryWindowController::fileNameOf(IString(u"/a/b/Sketch.png")),
              IString(u"Sketch.png"));
    // The providers go before the manager they were created from, which is a local of this test.
    controller->releaseProviders();
    TpCloudServiceManager::install(nullptr);
    fs::remove_all(folder);
}

TEST(TpGalleryWindowController, NameQuestionsAndAnswers) {
    fs::path folder = fs::path(testing::TempDir()) / ("galleryask_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // One byte of text is enough here: the replace question depends on the name being taken, not
    // on a readable picture.
    std::ofstream(folder / "Taken.png") << "x";
    TpFolderCloudServiceManager manager(galleryPath(folder));
    TpCloudServiceManager::install(&manager);
    TpGalleryWindowController* controller = TpGalleryWindowController::instance();
    controller->releaseProviders();
    controller->createProviders();

    // With no rules set, a message box gets its default answer, which is how the defaults are
    // tested below.
    ASSERT_TRUE(platSetAutoAnswerRulesText(""));
    EXPECT_TRUE(controller->confirmName(IString(u"Fresh.png")));

    EXPECT_FALSE(controller->confirmName(IString(u"bad/name.png")));
    // The first 34 characters end inside the sentence, at "is no", so the rest of the wording is
    // left open.
    EXPECT_EQ(platLastMessageBox().text.substr(0, 34),
              std::u16string(u"The file name \"bad/name.png\" is no"));

    // The replace question: Cancel is the default, OK replaces.
    EXPECT_FALSE(controller->confirmName(IString(u"Taken.png")));
    PlatMessageBoxRecord asked = platLastMessageBox();
    EXPECT_NE(asked.text.find(u"\"Taken.png\" already exists. Do you want to replace it?"),
              std::u16string::npos);
    EXPECT_NE(asked.text.find(u"Replacing it will overwrite its current contents."),
              std::u16string::npos);
    // The rule answers OK to a box whose text matches the pattern, so the same question now lets
    // the name through.
    ASSERT_TRUE(platSetAutoAnswerRulesText("messagebox \"*already exists*\" ok\n"));
    EXPECT_TRUE(controller->confirmName(IString(u"Taken.png")));

    // Delete asks first; OK is the default.
    ASSERT_TRUE(platSetAutoAnswerRulesText("messagebox \"Are you sure*\" cancel\n"));
    EXPECT_FALSE(controller->deleteItem(galleryPath(folder / "Taken.png")));
    EXPECT_TRUE(fs::exists(folder / "Taken.png"));
    ASSERT_TRUE(platSetAutoAnswerRulesText(""));
    EXPECT_TRUE(controller->deleteItem(galleryPath(folder / "Taken.png")));
    EXPECT_FALSE(fs::exists(folder / "Taken.png"));

    // The native format's question depends on "Save for iOS Resolution";
    // without a sketch window nobody is asked.
    int32_t& resolution = userPreferenceInt(IString(u"Save for iOS Resolution"), 4);
    for (int value : {4, 3, 0}) {
        resolution = value;
        EXPECT_TRUE(controller->confirmSaveFormat(IString(u"KLV")));
    }
    resolution = 4;
    EXPECT_TRUE(controller->confirmSaveFormat(IString(u"PNG")));

    // A missing drive is told, once per run.
    fs::remove_all(folder);
    controller->warnIfUnavailable();
    EXPECT_NE(platLastMessageBox().text.find(u"Verniq Vault drive is not available"),
              std::u16string::npos);
    controller->releaseProviders();
    TpCloudServiceManager::install(nullptr);
}

namespace {

// A gallery that hands the request over to the system browser.
struct HandOverGallery : TpFileBrowserControllerImpl {
    // Static because each browser may get a gallery object of its own; the count has to add up
    // across them, and the test sets it to 0 first.
    static inline int runs = 0;
    int browseForOpen() override {
        ++runs;
        return UseSystemBrowser;
    }
    int browseForSave(bool, TpSaveOptionController*) override {
        ++runs;
        // The typed name is left in path_ before the hand-over, and the system dialog's proposal
        // is expected to follow it.
        path_ = IString(u"/vault/Typed Name.png");
        return UseSystemBrowser;
    }
};

TpFileBrowserControllerImpl* makeHandOver() {
    return new HandOverGallery;
}

} // namespace

TEST(TpFileBrowserController, TheGalleryServesOnlyWhenAServiceIsTheDefault) {
    fs::path folder = fs::path(testing::TempDir()) / ("gallerychoice_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TpFileBrowserController::setGalleryFactory(&makeHandOver);
    {
        // No service manager is installed at this point, so the gallery stays out of use although
        // its factory is set.
        TpFileBrowserController browser;
        EXPECT_EQ(browser.current(), browser.implementation(0));
        EXPECT_EQ(browser.choice(), 0);
    }
    TpFolderCloudServiceManager manager(galleryPath(folder));
    TpCloudServiceManager::install(&manager);
    {
        TpFileBrowserController browser;
        EXPECT_TRUE(TpFileBrowserController::galleryIsDefault());
        EXPECT_EQ(browser.current(), browser.implementation(1));
        EXPECT_EQ(browser.implementation(2), nullptr);
    }
    // "Go to Local Browser" in a save: the system dialog proposes the typed
    // name with its extension.
    platClearFileDialogLog();
    // Both system dialogs are cancelled by rule, so the browse calls below return false after the
    // dialog has been logged.
    ASSERT_TRUE(platSetFileDialogRulesText("savefile * cancel\nopenfile * cancel\n"));
    HandOverGallery::runs = 0;
    {
        TpFileBrowserController browser;
        browser.setFileName(IString(u"Untitled"));
        EXPECT_FALSE(browser.browseForSave(true));
        // The hand-over moves the choice from the gallery to implementation 0, the system browser.
        EXPECT_EQ(browser.choice(), 0);
    }
    {
        TpFileBrowserController browser;
        EXPECT_FALSE(browser.browseForOpen());
    }
    // One save and one open: the gallery was asked first each time, and the two log entries
    // checked below come from the dialogs that followed.
    EXPECT_EQ(HandOverGallery::runs, 2);
    const std::vector<std::string> log = platFileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("Save a Copy As"), std::string::npos) << log[0];
    // The typed name's extension chose the dialog's filter.
    const int png = ktWinFileDialog::filterIndexFor(TpFileBrowserController::saveFilter(),
                                                    IString(u"png"));
    // The closing bracket belongs to the search text; without it, index 1 would also match an
    // entry with index 12.
    EXPECT_NE(log[0].find("index " + std::to_string(png) + ")"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("open file dialog"), std::string::npos) << log[1];
    ASSERT_TRUE(platSetFileDialogRulesText(""));
    // The manager is a local and the factory a shared setting, so both are taken out before the
    // test ends.
    TpCloudServiceManager::install(nullptr);
    TpFileBrowserController::setGalleryFactory(nullptr);
    fs::remove_all(folder);
}
