#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

#include <cstdint>

/// The order in which a rectangle copy without scaling visits pages: the
/// target's pages under the rectangle, and in each the pieces of it that
/// each page of the source covers. SoftPaintOps' copy locks and blends the
/// pieces as it walks; the layers' block composite writes the same pieces
/// down to blend them later on several threads. Both walk this plan, so the
/// pixels they make are alike by construction.
/// Threads: any (plain functions).
namespace PageWalkPlan {

/// v rounded down to a multiple of page (page > 0), also below 0.
inline int32_t pageOrigin(int32_t v, int32_t page) {
    const int64_t q = v >= 0 ? int64_t(v) / page : -((-int64_t(v) + page - 1) / page);
    return int32_t(q * page);
}

/// Calls visit(tx, ty, k) for each page of a pageW x pageH grid under the
/// box r, a row of pages at a time from the top, each row from the left:
/// (tx, ty) is the page's origin and k the part of r on it. Stops when
/// visit answers false, and answers false then.
template <class F> bool forEachPage(const ImageBox& r, int32_t pageW, int32_t pageH, F&& visit) {
    const int32_t right = r.x + r.nx - 1, bottom = r.y + r.ny - 1;
    for (int32_t ty = pageOrigin(r.y, pageH); ty <= bottom; ty += pageH)
        for (int32_t tx = pageOrigin(r.x, pageW); tx <= right; tx += pageW)
            if (!visit(tx, ty, ImageBox::intersect(r, ImageBox(tx, ty, 0, pageW, pageH, 1))))
                return false;
    return true;
}

/// Calls visit(u, v, b) for each page of the source's pageW x pageH grid
/// under the target box l, where the source pixel (u, v) lands on the target
/// at (u + dx, v + dy): (u, v) is the source page's origin and b the part of
/// l it covers, in target coordinates. Same order and stop as forEachPage.
template <class F>
bool forEachSourcePiece(const ImageBox& l, int32_t dx, int32_t dy, int32_t pageW, int32_t pageH,
                        F&& visit) {
    return forEachPage(ImageBox(l.x - dx, l.y - dy, 0, l.nx, l.ny, 1), pageW, pageH,
                       [&](int32_t u, int32_t v, const ImageBox& s) {
                           return visit(u, v, ImageBox(s.x + dx, s.y + dy, 0, s.nx, s.ny, 1));
                       });
}

/// Calls visit(piece) for each non-empty piece of the target part k that
/// the source's data (landing at covered) leaves uncovered: what is blended
/// with the source's fill value.
template <class F>
void forEachUncoveredPiece(const ImageBox& k, const ImageBox& covered, F&& visit) {
    BoxDifferenceIterator pieces(k, covered);
    while (pieces.next())
        if (pieces.piece.nx > 0 && pieces.piece.ny > 0)
            visit(pieces.piece);
}

} // namespace PageWalkPlan
