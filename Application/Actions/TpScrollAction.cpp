/*
 * Records scroll-bar input as events and replays it through the scrollView hook. recordScroll
 * filters by part before an event is made, and handleEvent passes the stored orientation, part and
 * position on unchanged.
 */
#include "Application/Actions/TpScrollAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpScrollEvent.h"

namespace {

// The scroll-bar parts whose events move the view (arrows, pages, thumb).
constexpr int32_t kFirstScrollingPart = 1;
constexpr int32_t kLastScrollingPart = 6;

} // namespace

TpScrollAction::TpScrollAction(bool addToPending) : ktPersistentAction(addToPending) {}

TpScrollAction::~TpScrollAction() = default;

ktPersistentAction* TpScrollAction::newInstance() {
    return new TpScrollAction(false);
}

void TpScrollAction::handleEvent(ktActionEvent* event) {
    auto* scroll = dynamic_cast<TpScrollEvent*>(event);
    const TpActionHooks& hooks = actionHooks();
    // Events of another type, or a null scrollView hook, are passed over silently.
    if (scroll && hooks.scrollView)
        (void)hooks.scrollView(scroll->orientation(), scroll->hitPart(), scroll->position());
}

void TpScrollAction::recordScroll(int32_t orientation, int32_t hitPart, float position) {
    // Both ends are included: parts 1 and 6 are recorded, while 0 and 7 leave no event behind.
    if (hitPart < kFirstScrollingPart || hitPart > kLastScrollingPart)
        return;
    recordEvent(new TpScrollEvent(orientation, hitPart, position));
}
