#include "Components/UI/tests/ktUITestSupport.h"

#include <cstdio>

#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIEntity.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUITimer.h"
#include "Components/Platform/Window/Monitors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace UITest {

// The writer is in place before logging is switched on, and the destructor undoes the steps in
// reverse. Captures must not overlap, since the end of one switches logging off and removes the
// writer. The channel name is kept as a pointer and must outlive the capture.
LogCapture::LogCapture(const char* channel) : channel_(channel) {
    setConsoleLogWriter(this);
    ktLog::enableLogging();
    ktLog::enableChannel(channel_);
}

LogCapture::~LogCapture() {
    ktLog::disableChannel(channel_);
    ktLog::disableLogging();
    setConsoleLogWriter(nullptr);
}

void LogCapture::write(const char*, const char* format, va_list arguments) {
    // A longer line is cut to 1023 characters.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    lines.push_back(text);
}

namespace {

/// Every test ends with no toolkit entity and no implementation object
/// alive: a leak of a reference shows here, in the test that made it.
class LiveObjectCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        EXPECT_EQ(ktUI::Entity::liveCount(), 0) << "toolkit entities outlived the test";
        EXPECT_EQ(ktUI::ToolkitImpl::liveCount(), 0) << "toolkit implementations outlived the test";
    }
};

// Runs during static initialization, before main, so no test has to ask for the check. The
// listener list takes ownership of the object.
const bool gLiveObjectCheckInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LiveObjectCheck);
    return true;
}();

} // namespace

template <class Base, class PortableWindow>
void RecordingWindowImpl<Base, PortableWindow>::note(const char* word) {
    factory_->log.push_back(word);
}

template <class Base, class PortableWindow>
void RecordingWindowImpl<Base, PortableWindow>::workArea(ktUI::Rectangle& area) {
    ktUI::Rectangle frame;
    this->window()->frame(frame);
    // The monitor is looked up by the middle of the frame's width with y left at 0: a frame at x
    // 100 that is 400 wide asks for the point (300, 0). A point off every monitor gets the nearest
    // one.
    const POINT middle = {LONG(frame.x() + frame.width() / 2), 0};
    MONITORINFO info;
    if (!GetMonitorInfoW(MonitorFromPoint(middle, MONITOR_DEFAULTTONEAREST), &info)) {
        area.set(0, 0, 0, 0);
        return;
    }
    // rcWork holds edges, while the rectangle wants a corner and a size.
    area.set(info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
             info.rcWork.bottom - info.rcWork.top);
}

// The header only declares note and workArea, so their code for the two window kinds has to be
// generated here; a further kind needs its own line.
template class RecordingWindowImpl<ktUI::ToolkitPanelWindowImpl, ktUI::PanelWindow>;
template class RecordingWindowImpl<ktUI::ToolkitWindowImpl, ktUI::Window>;

ThreadTimerImpl::ThreadTimerImpl(ktUI::Timer* timer, RecordingFactory* factory)
    : ktUI::ToolkitTimerImpl(timer), factory_(factory) {}

// Disconnects before the native timer goes, so that no tick can reach an object being destroyed.
ThreadTimerImpl::~ThreadTimerImpl() {
    tracking_.disconnectAll();
    native_.reset();
}

// Notes the interval on each call, even when the timer already runs and nothing else happens.
void ThreadTimerImpl::start() {
    const int ms = intervalMilliseconds();
    factory_->timerMilliseconds.push_back(ms);
    if (native_ && native_->isRunning())
        return;
    // Made and connected once, at the first start. Later starts use the same timer, so ticked is
    // not connected twice.
    if (!native_) {
        native_ = std::make_unique<ktTimer>(ms, nullptr, true);
        ktRTB::connect(native_->fired,
                       ktRTB::makeFunction<ThreadTimerImpl>(this, &ThreadTimerImpl::ticked),
                       tracking_);
    }
    native_->start();
}

void ThreadTimerImpl::stop() {
    if (native_)
        native_->stop();
}

void ThreadTimerImpl::ticked() {
    expire();
}

RecordingCursorImpl::RecordingCursorImpl(ktUI::Cursor* cursor, RecordingFactory* factory)
    : ktUI::ToolkitCursorImpl(cursor), factory_(factory) {}

bool RecordingCursorImpl::load() {
    factory_->log.push_back("load");
    return factory_->cursorsLoad;
}
void RecordingCursorImpl::apply() {
    factory_->log.push_back("apply");
}
void RecordingCursorImpl::restore() {
    factory_->log.push_back("restoreCursor");
}

RecordingFactory::RecordingFactory() : ktUI::Factory(true) {}

RecordingFactory::~RecordingFactory() {
    panels_.clear();
    hosts_.clear();
}

// The implementation must be attached before open, which needs it to realize the window. The
// returned pointer stays valid until the factory is destroyed.
RecordingHostImpl* RecordingFactory::attachHost(ktUI::Window* window) {
    hosts_.push_back(std::make_unique<RecordingHostImpl>(window, this));
    window->attachImplementation(hosts_.back().get());
    window->open();
    return hosts_.back().get();
}

// The factory keeps ownership, and the pointer is good until destroyPanelImpl or the factory's
// end. Timer and cursor implementations below are different: the factory keeps no hold on them.
ktUI::ToolkitPanelWindowImpl* RecordingFactory::createPanelWindowImpl(ktUI::PanelWindow* panel) {
    if (!makesPanels)
        return nullptr;
    panels_.push_back(std::make_unique<RecordingPanelImpl>(panel, this));
    return panels_.back().get();
}

ktUI::ToolkitTimerImpl* RecordingFactory::createTimerImpl(ktUI::Timer* timer) {
    if (!makesTimers)
        return nullptr;
    ++createdTimers;
    return new ThreadTimerImpl(timer, this);
}

ktUI::ToolkitCursorImpl* RecordingFactory::createCursorImpl(ktUI::Cursor* cursor) {
    if (!makesCursors)
        return nullptr;
    ++createdCursors;
    return new RecordingCursorImpl(cursor, this);
}

void RecordingFactory::setMainWindow(ktUI::FakeMainWindow* window) {
    mainWindow_ = window;
}

ktUI::Window* RecordingFactory::mainWindow() {
    return mainWindow_;
}

// A pointer that is not in the list, such as one already destroyed, changes nothing.
void RecordingFactory::destroyPanelImpl(RecordingPanelImpl* impl) {
    auto it = std::find_if(
        panels_.begin(), panels_.end(),
        [impl](const std::unique_ptr<RecordingPanelImpl>& p) { return p.get() == impl; });
    if (it != panels_.end())
        panels_.erase(it);
}

// The newest panel implementation still alive, or null when there is none.
RecordingPanelImpl* RecordingFactory::lastPanelImpl() const {
    return panels_.empty() ? nullptr : panels_.back().get();
}

ScopedFactory::ScopedFactory() : factory_(new RecordingFactory) {}

ScopedFactory::~ScopedFactory() {
    factory_.reset();
}

} // namespace UITest
