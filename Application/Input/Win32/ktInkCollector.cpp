/*
 * Builds and tears down a window's ink collector. start attaches the sink, connects it to a new
 * collector, configures that and enables it last, so that collecting begins with the settings in
 * place. A step that fails leaves what was made so far to the destructor, which uses advised_ to
 * know whether to disconnect.
 */
#include "Application/Input/Win32/ktInkCollector.h"

#include <cstdio>

ktInkCollector::ktInkCollector() = default;

ktInkCollector::~ktInkCollector() {
    if (!collector_)
        return;
    if (advised_)
        (void)collector_->unadvise();
    (void)collector_->putEnabled(false);
    // Members are destroyed in reverse order, events_ before collector_, so the collector is
    // released here while its sink still exists.
    collector_.reset();
}

HRESULT ktInkCollector::start(HWND window) {
    HRESULT hr = events_.attach(window);
    if (FAILED(hr))
        return hr;
    const ktInkObjectFactory& factory = ktInkObjectFactory::current();
    // Preset for a factory without a collector maker; a null result with a success code becomes
    // E_FAIL.
    hr = REGDB_E_CLASSNOTREG;
    collector_ = factory.collector ? factory.collector(&hr) : nullptr;
    if (!collector_)
        return FAILED(hr) ? hr : E_FAIL;
    hr = collector_->advise(&events_);
    if (FAILED(hr))
        return hr;
    advised_ = true;
    hr = collector_->putWindow(window);
    if (FAILED(hr))
        return hr;
    // The program draws the ink itself.
    bool on = true;
    if (FAILED(collector_->putDynamicRendering(false)))
        std::printf("Failed m_pIInkCollector->put_DynamicRendering( FALSE )\n");
    if (FAILED(collector_->getDynamicRendering(&on)))
        std::printf("Failed the other too...\n");
    hr = collector_->putAutoRedraw(false);
    if (FAILED(hr))
        return hr;
    if (FAILED(collector_->getAutoRedraw(&on)))
        std::printf("Failed get_AutoRedraw other too...\n");
    hr = collector_->putNoMousePointer();
    if (FAILED(hr))
        return hr;
    using E = ktInkEventInterest;
    const std::pair<E, bool> interests[] = {
        {E::Stroke, true},         {E::CursorDown, true},      {E::CursorOutOfRange, true},
        {E::CursorButtonUp, true}, {E::MouseMove, false},      {E::DblClick, false},
        {E::NewPackets, true},     {E::NewInAirPackets, true},
    };
    for (const auto& [event, wanted] : interests) {
        hr = collector_->setEventInterest(event, wanted);
        if (FAILED(hr))
            return hr;
    }
    return collector_->putEnabled(true);
}
