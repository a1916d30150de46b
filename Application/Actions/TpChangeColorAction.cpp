/*
 * Pushes one colour into the brush, the paint manager and the views that display it. perform sets
 * the brush and paint colours first, then tells the views one after another, passing source along
 * each time so that the asker can be recognised. Only the colour is written to the parameters;
 * source is not.
 */
#include "Application/Actions/TpChangeColorAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"

#include "Components/PaintCore/Manager/PaintManager.h"

using namespace TpActionParameters;

TpChangeColorAction::TpChangeColorAction() = default;
TpChangeColorAction::TpChangeColorAction(const ktColor& c, const void* from)
    : color(c), source(from) {}
TpChangeColorAction::~TpChangeColorAction() = default;

bool TpChangeColorAction::perform() {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.setBrushColor)
        hooks.setBrushColor(color);
    thePaintManager().setPaintColor(color, true);
    if (hooks.brushColorChanged)
        hooks.brushColorChanged();
    auto tell = [&](TpColorView view) {
        if (hooks.setViewColor)
            hooks.setViewColor(view, color, source);
    };
    tell(TpColorView::ColorPad);
    // Without a lagoon the colour pad is the last view told; the editors, palette, pane and marker
    // library are skipped.
    if (!hooks.hasLagoon || !hooks.hasLagoon())
        return true;
    if (hooks.setLagoonColor)
        hooks.setLagoonColor(color);
    tell(TpColorView::ColorEditor);
    tell(TpColorView::BrushEditor);
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled())
        tell(TpColorView::BrushPalette);
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled())
        tell(TpColorView::BrushPane);
    tell(TpColorView::MarkerLibrary);
    return true;
}

ktDictionary* TpChangeColorAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeColor(*parameters, u"color", color);
    return parameters;
}

void TpChangeColorAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    // A failed read resets the colour instead of keeping the action's earlier one.
    if (!readColor(*parameters, u"color", color))
        color = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
}
