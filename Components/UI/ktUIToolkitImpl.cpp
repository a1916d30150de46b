/*
 * Keeps the shared base of the native-side objects, with a live count and a destruction signal,
 * and the timer logic that turns a native expiry into the timer's own signal.
 */
#include "Components/UI/ktUIToolkitImpl.h"

#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUITimer.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace ktUI {

namespace {

int32_t gLiveToolkitImpls = 0;

} // namespace

ToolkitImpl::ToolkitImpl() {
    ++gLiveToolkitImpls;
}

ToolkitImpl::~ToolkitImpl() {
    // Emitted before the count drops, so a handler still finds this object in liveCount; the
    // derived parts are already destroyed by then.
    destroyed.emit(this);
    --gLiveToolkitImpls;
    connections.disconnectAll();
    destroyed.disconnectAll();
}

void ToolkitImpl::dump(DumpFile& file, int indent, const char*) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    const ktString::CString address = DumpFile::addressText(this);
    file.print(indent, "ToolkitImpl %s (ptr = %s)\n",
               status == 0 && readable ? readable : typeid(*this).name(), address.asChar());
    // __cxa_demangle allocates its result with malloc, so it is released with free, which accepts
    // null.
    std::free(readable);
}

int32_t ToolkitImpl::liveCount() {
    return gLiveToolkitImpls;
}

ToolkitPanelWindowImpl::ToolkitPanelWindowImpl(PanelWindow* panel) : ToolkitWindowImpl(panel) {}

PanelWindow* ToolkitPanelWindowImpl::panel() const {
    return static_cast<PanelWindow*>(window());
}

int ToolkitTimerImpl::intervalMilliseconds() const {
    return truncateHalfUp(timer_->interval() * 1000.0);
}

void ToolkitTimerImpl::expire() {
    Timer* timer = timer_;
    // Stopping must come before fire: a handler may restart the timer, and a later stop would
    // cancel that.
    if (!timer->isRepeating())
        stop();
    timer->fire();
}

} // namespace ktUI
