/*
 * Adds up item positions along a path; each helper only picks the starting index and leaves the
 * range check and the sum to pathOffset.
 */
#include "Components/UI/ktUIVisitPath.h"

#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {

// The starting entry's own position is left out: with positions (5, 5), (10, 20) and (1, 2), index
// 0 gives (11, 22).
bool pathOffset(const VisitPath& path, int index, ktLinear::Point2d& offset) {
    if (index < 0 || index + 1 >= path.size())
        return false;
    ktLinear::Point2d sum{0.0, 0.0};
    for (int i = index + 1; i < path.size(); ++i) {
        sum.x += path[i]->position().x;
        sum.y += path[i]->position().y;
    }
    offset = sum;
    return true;
}

bool pathOffsetFromRoot(const VisitPath& path, ktLinear::Point2d& offset) {
    return pathOffset(path, 0, offset);
}

// A path of one entry gives index -1, which pathOffset refuses; an empty one gives -2.
bool pathOffsetOfLastItem(const VisitPath& path, ktLinear::Point2d& offset) {
    return pathOffset(path, path.size() - 2, offset);
}

// The search skips the last entry, so an item that is itself a layout is measured from its
// encloser.
bool pathOffsetFromInnermostLayout(const VisitPath& path, ktLinear::Point2d& offset) {
    for (int i = path.size() - 2; i >= 0; --i) {
        if (path[i]->isLayout())
            return pathOffset(path, i, offset);
    }
    return false;
}

bool pathOffsetFromItem(const VisitPath& path, const WindowLayoutItem* ancestor,
                        ktLinear::Point2d& offset) {
    for (int i = 0; i < path.size(); ++i) {
        if (path[i] == ancestor)
            return pathOffset(path, i, offset);
    }
    return false;
}

// The search stops at the first match, even when that is the last entry and the answer is
// therefore false.
bool pathOffsetFromName(const VisitPath& path, const ktString::CString& name,
                        ktLinear::Point2d& offset) {
    for (int i = 0; i < path.size(); ++i) {
        if (path[i]->name() == name)
            return pathOffset(path, i, offset);
    }
    return false;
}

} // namespace ktUI
