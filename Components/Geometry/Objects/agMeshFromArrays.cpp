#include "Components/Geometry/Objects/agMesh.h"

#include "Components/Geometry/Kernel/agLibrary.h"

namespace {

// The edge joining x and y for a face: found (either direction) or made
// from x to y with the next label. reverse tells whether the face runs a
// found edge backwards (it starts at y).
AG_MESHEDGE* faceEdge(AG_MESHVERTEX* x, AG_MESHVERTEX* y, AG_MESH* mesh, int* counter,
                      bool* reverse) {
    AG_MESHEDGE* e = ag_meshedge_find(x, y);
    if (e != nullptr) {
        *reverse = e->vertex[0] == y && e->vertex[0] != x;
        return e;
    }
    *reverse = false;
    e = ag_meshedge_new(x, y);
    if (e != nullptr)
        ag_mesh_add_edge(e, ++*counter, mesh);
    return e;
}

bool inRange(int k, int n) {
    return k >= 1 && k <= n;
}

} // namespace

AG_MESH* ag_mesh_from_arrays(int nverts, int nedges, int nfaces, double* const* coords,
                             const int (*pairs)[2], const int (*triples)[3]) {
    if (nverts < 0)
        nverts = 0;
    // The vertex table by number: on the stack for small meshes.
    constexpr int kStack = 1024;
    AG_MESHVERTEX* stackTable[kStack];
    AG_MESHVERTEX** table = stackTable;
    const size_t bytes = static_cast<size_t>(nverts + 1) * sizeof(AG_MESHVERTEX*);
    if (nverts >= kStack) {
        table = static_cast<AG_MESHVERTEX**>(ag_alloc(bytes));
        if (table == nullptr)
            return nullptr;
    }
    auto* mesh = static_cast<AG_MESH*>(ag_create(AG_MESH_ID));
    bool ok = mesh != nullptr;
    for (int i = 1; ok && i <= nverts; ++i) {
        AG_MESHVERTEX* v = ag_meshvertex_new(coords != nullptr ? coords[i - 1] : nullptr);
        ok = v != nullptr;
        if (ok)
            ag_mesh_add_vertex(v, i, mesh);
        table[i] = v;
    }
    for (int k = 1; ok && pairs != nullptr && k <= nedges; ++k) {
        const int a = pairs[k - 1][0], b = pairs[k - 1][1];
        if (!inRange(a, nverts) || !inRange(b, nverts) || a == b)
            continue;
        AG_MESHEDGE* e = ag_meshedge_new(table[a], table[b]);
        ok = e != nullptr;
        if (ok)
            ag_mesh_add_edge(e, k, mesh);
    }
    int counter = nedges > 0 ? nedges : 0;
    for (int k = 1; ok && triples != nullptr && k <= nfaces; ++k) {
        const int a = triples[k - 1][0], b = triples[k - 1][1], c = triples[k - 1][2];
        if (!inRange(a, nverts) || !inRange(b, nverts) || !inRange(c, nverts) || a == b || b == c ||
            a == c)
            continue;
        bool r[3];
        AG_MESHEDGE* e0 = faceEdge(table[b], table[c], mesh, &counter, &r[0]);
        AG_MESHEDGE* e1 =
            e0 == nullptr ? nullptr : faceEdge(table[c], table[a], mesh, &counter, &r[1]);
        AG_MESHEDGE* e2 =
            e1 == nullptr ? nullptr : faceEdge(table[a], table[b], mesh, &counter, &r[2]);
        AG_MESHFACE* f = e2 == nullptr ? nullptr : ag_meshface_new(e0, r[0], e1, r[1], e2, r[2]);
        ok = f != nullptr;
        if (ok)
            ag_mesh_add_face(f, k, mesh);
    }
    if (table != stackTable)
        ag_dealloc(&table, bytes);
    // Storage ran out: no partial mesh is handed back.
    if (!ok)
        ag_free(&mesh);
    return mesh;
}
