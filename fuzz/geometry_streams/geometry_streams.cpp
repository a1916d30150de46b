// Geometry object streams over outside input: every input is read as the
// binary image of one object. Properties: reading never crashes or leaks;
// an object that reads back passes through the structural check, and when
// it checks clean it writes out and reads back again as an equal object
// (for classes that cannot be compared, as the same bytes). A face that
// reads is then classified: the parity of a few fixed parameter points
// against each boundary, the crossings of a few iso-lines, an interior
// point, each boundary's orientation, the class of the fixed points by
// boundary distance, and the same again once its parameter curves are
// made monotone; none of it may crash, leak or hang.
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agBoundaryRings.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agPointLists.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void geometryStreamsFail(const char* what) {
    std::fprintf(stderr, "geometry streams harness: %s\n", what);
    std::abort();
}

// Parity, crossings and an interior point of a face read from outside.
void classifyFace(AG_FACE* face) {
    static const double fixed[][2] = {{0.5, 0.5}, {0.25, 0.75}, {0.0, 0.0}, {1.0, 0.5}, {-3, 7}};
    for (int round = 0; round < 2; ++round) {
        AG_BOUNDARY* b = face->ob;
        for (int guard = 0; b != nullptr && guard < 64; ++guard) {
            for (const auto& uv : fixed) {
                int tangential = 0;
                (void)ag_boundary_uv_parity(uv[0], uv[1], b->te0, b->btype == 0 ? 1 : 0,
                                            &tangential);
            }
            int err = 0;
            (void)ag_boundary_orientation_probe(b, &err);
            b = b->next;
            if (b == face->ob)
                break;
        }
        for (const auto& uv : fixed) {
            for (int k = 0; k < 2; ++k) {
                AG_CP_LIST* cross = nullptr;
                AG_CP_LIST* touch = nullptr;
                int status = 0;
                (void)(k == 0 ? ag_face_cross_u(uv[0], face->ob, &cross, &touch, &status)
                              : ag_face_cross_v(uv[1], face->ob, &cross, &touch, &status));
                ag_cp_list_free(&cross);
                ag_cp_list_free(&touch);
            }
        }
        double u = 0, v = 0;
        int tangential = 0;
        (void)ag_face_interior_uv(face, &u, &v, 0.0, &tangential);
        for (const auto& uv : fixed) {
            (void)ag_face_uv_inside(uv[0], uv[1], face->ob, &tangential);
            int cls = 0, flag = 0;
            double dist = 0, point[3], t = 0, tt = 0;
            AG_TEDGE* edge = nullptr;
            ag_face_classify_uv(face, uv, 1e-6, &cls, point, &edge, &t, &tt, &dist, &flag);
        }
        int status = 0;
        if (round == 0)
            (void)ag_face_make_mono(face, &status);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The object classes are installed before start-up, as the program
    // does, so that every class of the library can be read.
    static const int started =
        (ag_objects_install(), ag_library_init(), ag_algorithms_register_services(), 0);
    (void)started;
    if (size == 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(std::malloc(size));
    if (bytes == nullptr)
        return 0;
    std::memcpy(bytes, data, size);
    AG_MEM_IMAGE image{size, bytes};
    void* ob = ag_read_from_memory(&image);
    std::free(bytes);
    if (ob == nullptr)
        return 0;
    if (ag_check(ob) == 0) {
        AG_MEM_IMAGE* again = ag_write_to_memory(ob);
        if (again == nullptr)
            geometryStreamsFail("a clean object does not write");
        void* back = ag_read_from_memory(again);
        if (back == nullptr)
            geometryStreamsFail("a written object does not read back");
        const int same = ag_compare(ob, back);
        if (same == -5) {
            // A class without a comparison: what it writes must read back
            // to the same bytes.
            AG_MEM_IMAGE* third = ag_write_to_memory(back);
            if (third == nullptr || third->count != again->count ||
                std::memcmp(third->bytes, again->bytes, again->count) != 0)
                geometryStreamsFail("an object without comparison does not stream back alike");
            ag_mem_image_free(&third);
        } else if (same != 0) {
            geometryStreamsFail("a written object does not read back equal");
        }
        ag_free(&back);
        ag_mem_image_free(&again);
    }
    if (ag_class_id(ob) == AG_FACE_ID)
        classifyFace(static_cast<AG_FACE*>(ob));
    ag_free(&ob);
    return 0;
}
