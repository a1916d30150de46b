/*
 * Connects the ids of the library's object classes to their registration functions and gives the
 * class records two shared helpers. ag_objects_install copies the constant table into the kernel's
 * ag_class_registrars by id; when the library is already running, it also calls the registrars
 * itself, following ag_class_registration_order. The helpers are independent of that table:
 * readBytesNew loads a byte block from a stream in growing steps, and drawPointAt draws bare
 * coordinates through a temporary point object.
 */
#include "Components/Geometry/Objects/agObjects.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Objects/agAssembly.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Objects/agCompactHolders.h"
#include "Components/Geometry/Objects/agCpList.h"
#include "Components/Geometry/Objects/agCplList.h"
#include "Components/Geometry/Objects/agCrvsList.h"
#include "Components/Geometry/Objects/agFace.h"
#include "Components/Geometry/Objects/agIntersectionHeaders.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Objects/agMesh.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agPart.h"
#include "Components/Geometry/Objects/agPlate.h"
#include "Components/Geometry/Objects/agPoint.h"
#include "Components/Geometry/Objects/agShell.h"
#include "Components/Geometry/Objects/agSpArray.h"
#include "Components/Geometry/Objects/agSrfsList.h"
#include "Components/Geometry/Objects/agSurfaceClass.h"
#include "Components/Geometry/Objects/agTedge.h"
#include "Components/Geometry/Objects/agTribezier.h"
#include "Components/Geometry/Objects/agTssMesh.h"
#include "Components/Geometry/Objects/agXccHeader.h"

#include <cstring>

namespace {

struct Registration {
    int id;
    AG_CLASS_REGISTER registrar;
};

// The order of the rows does not matter: ag_objects_install stores by id and, in a late call,
// follows the kernel's order. An id belongs in one row only, since a second row would replace the
// first in ag_class_registrars, while a late call would run both.
constexpr Registration kRegistrations[] = {
    {AG_LIST_ID, ag_list_register},
    {AG_POINT_ID, ag_point_register},
    {AG_CP_LIST_ID, ag_cp_list_register},
    {AG_CPL_LIST_ID, ag_cpl_list_register},
    {AG_SP_ARRAY_ID, ag_sp_array_register},
    {AG_CRVS_LIST_ID, ag_crvs_list_register},
    {AG_XCC_HEADER_ID, ag_xcc_header_register},
    {AG_MESH_ID, ag_mesh_register},
    {AG_MESHVERTEX_ID, ag_meshvertex_register},
    {AG_MESHEDGE_ID, ag_meshedge_register},
    {AG_MESHFACE_ID, ag_meshface_register},
    {AG_TRIBEZIER_ID, ag_tribezier_register},
    {AG_SURFACE_ID, ag_surface_register},
    {AG_COMPACT_SURFACE_ID, ag_compact_surface_register},
    {AG_COMPACT_SPLINE_ID, ag_compact_spline_register},
    {AG_SRFS_LIST_ID, ag_srfs_list_register},
    {AG_XCS_HEADER_ID, ag_xcs_header_register},
    {AG_XSS_3D_HEADER_ID, ag_xss_3d_header_register},
    {AG_XSS_HEADER_ID, ag_xss_header_register},
    {AG_TEDGE_ID, ag_tedge_register},
    {AG_BOUNDARY_ID, ag_boundary_register},
    {AG_FACE_ID, ag_face_register},
    {AG_SHELL_ID, ag_shell_register},
    {AG_PART_ID, ag_part_register},
    {AG_ASSEMBLY_ID, ag_assembly_register},
    {AG_XFF_HEADER_ID, ag_xff_header_register},
    {AG_PLATE_ID, ag_plate_register},
    {AG_TSS_MESH_ID, ag_tss_mesh_register},
};

} // namespace

void ag_objects_install() {
    for (const Registration& r : kRegistrations)
        ag_class_registrars[r.id] = r.registrar;
    if (!ag_library_started())
        return;
    // Start-up has run already and will not run again: register now, in
    // start-up's order.
    for (int id : ag_class_registration_order)
        for (const Registration& r : kRegistrations)
            if (r.id == id)
                r.registrar(ag_class_table);
}

namespace agobj {

// The block starts at no more than 4096 bytes and at most doubles when it is full. For count =
// 10000 the capacities are 4096, 8192 and 10000, and the reads take 4096, 4096 and 1808 bytes. A
// count of 0 also answers null, just like a failure.
unsigned char* readBytesNew(size_t count, void* stream) {
    if (count == 0)
        return nullptr;
    constexpr size_t kChunk = 4096;
    size_t capacity = count < kChunk ? count : kChunk;
    auto* block = static_cast<unsigned char*>(ag_alloc(capacity));
    if (block == nullptr)
        return nullptr;
    size_t have = 0;
    while (have < count) {
        if (have == capacity) {
            size_t grown = capacity * 2 < count ? capacity * 2 : count;
            auto* bigger = static_cast<unsigned char*>(ag_alloc(grown));
            if (bigger == nullptr) {
                ag_dealloc(&block, capacity);
                return nullptr;
            }
            std::memcpy(bigger, block, have);
            ag_dealloc(&block, capacity);
            block = bigger;
            capacity = grown;
        }
        size_t want = capacity - have;
        if (ag_fread_raw(block + have, 1, want, stream) != want) {
            ag_dealloc(&block, capacity);
            return nullptr;
        }
        have += want;
    }
    // Growth is capped at count, so the finished block is exactly count bytes, and
    // ag_plate_boundary_free can give it back with n as its size.
    return block;
}

// The point object only borrows P, hence the const_cast; nothing is freed here.
int drawPointAt(const double* P, int dim) {
    AG_POINT pt{AG_POINT_ID, dim, nullptr, const_cast<double*>(P)};
    return ag_draw(&pt);
}

} // namespace agobj
