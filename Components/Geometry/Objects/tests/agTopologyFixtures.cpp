/*
 * Builds small faces and shells through the kernel's own makers, so that the tests get linked
 * topology. Each square gets a bilinear surface and then a loop of edges with matching parameter
 * and 3-D lines. Two squares can afterwards be joined along an edge, and faces are strung into a
 * ring for a shell.
 */
#include "Components/Geometry/Objects/tests/agTopologyFixtures.h"

#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

namespace agobjtest {

SquareFace squareFace(double x0, bool clockwise) {
    FlatSurface f;
    f.uk = {0, 1};
    f.vk = {0, 1};
    f.P = {x0, 0, 0, x0 + 1, 0, 0, x0, 1, 0, x0 + 1, 1, 0};
    AG_SURFACE* srf = buildSurface(f);
    double uv[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    // Swapping u and v mirrors the loop, so the edges then run left, top, right, bottom instead of
    // the named order.
    if (clockwise)
        for (int i = 0; i < 5; ++i)
            std::swap(uv[i][0], uv[i][1]);
    AG_BOUNDARY* b = ag_boundary_make(nullptr, 0, nullptr);
    SquareFace out{};
    for (int k = 0; k < 4; ++k) {
        const double P[3] = {x0 + uv[k][0], uv[k][1], 0},
                     Q[3] = {x0 + uv[k + 1][0], uv[k + 1][1], 0};
        AG_CURVE* pedge = ag_curve_line_on(0, 1, uv[k], uv[k + 1], 2);
        AG_CURVE* edge = ag_curve_line_on(0, 1, P, Q, 3);
        AG_TEDGE* te = ag_tedge_make(nullptr, edge, pedge);
        te->mono = 1;
        te->e_tol = te->pe_tol = 1e-7;
        ag_boundary_append_tedge(b, te);
        out.edges[static_cast<size_t>(k)] = te;
    }
    out.face = ag_face_make(srf, b);
    return out;
}

void shareEdge(SquareFace& a, SquareFace& b) {
    AG_TEDGE* right = a.edges[1];
    AG_TEDGE* left = b.edges[3];
    ag_free(&left->edge);
    ag_free(&left->pedge);
    // At parameter s the left edge is the shared curve at -s: s = -1 gives t = 1, the top corner.
    const double from[2] = {0, 1}, to[2] = {0, 0};
    left->pedge = ag_curve_line_on(-1, 0, from, to, 2);
    left->revedge = 1;
    right->twin = left;
    left->twin = right;
}

AG_SHELL* shellOf(std::initializer_list<AG_FACE*> faces) {
    AG_FACE* head = nullptr;
    for (AG_FACE* f : faces) {
        if (head == nullptr) {
            head = f;
            f->next = f->prev = f;
            continue;
        }
        // head->prev is the last face, so appending needs no walk.
        AG_FACE* last = head->prev;
        f->prev = last;
        f->next = head;
        last->next = f;
        head->prev = f;
    }
    return ag_shell_make(head);
}

} // namespace agobjtest
