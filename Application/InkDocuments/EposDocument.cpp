/*
 * Each override hands its child to the region base, prepend to prependChild and extendBounds to
 * widenBounds, for points in strokes, strokes in layers and layers in documents.
 */
#include "Application/InkDocuments/EposDocument.h"

namespace Epos {

void Stroke::prepend(const Point& point) {
    prependChild(point);
}
void Stroke::extendBounds(const Point& point) {
    widenBounds(point);
}

void Layer::prepend(const Stroke& stroke) {
    prependChild(stroke);
}
void Layer::extendBounds(const Stroke& stroke) {
    widenBounds(stroke);
}

void Document::prepend(const Layer& layer) {
    prependChild(layer);
}
void Document::extendBounds(const Layer& layer) {
    widenBounds(layer);
}

} // namespace Epos
