#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agCplList.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Objects/agPlate.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The tool manager is a process singleton: a child process shows that the
// paint core's "current layer changed" entry is what makes it.
TEST(TpProgramHooks, ALayerChangeMakesTheToolManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installProgramHooks();
            installPaintHostCallbacks();
            const bool before = TpSketchToolManager::exists();
            thePaintManager().hostCallbacks().stackChangedForTools();
            std::_Exit(!before && TpSketchToolManager::exists() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

namespace {

// True when the object writes to memory and reads back as an equal object
// of the same class.
bool readsBack(void* ob) {
    AG_MEM_IMAGE* image = ag_write_to_memory(ob);
    void* back = ag_read_from_memory(image);
    const bool same =
        back != nullptr && ag_class_id(back) == ag_class_id(ob) && ag_compare(ob, back) == 0;
    ag_free(&back);
    ag_mem_image_free(&image);
    ag_free(&ob);
    return same;
}

// An object of each geometry class that needs no surface algorithm,
// stored by a stream, reads back equal.
bool geometryObjectsReadBack() {
    const double P[3] = {0, 0, 0}, Q[3] = {1, 2, 3};
    AG_POINT* point = ag_point_new(3, nullptr);
    point->array[2] = 4.0;
    AG_CP_LIST* cps = ag_cp_list_new(nullptr, nullptr, 2, 3);
    auto* cpls = static_cast<AG_CPL_LIST*>(ag_create(AG_CPL_LIST_ID));
    ag_cpl_list_append(cpls, ag_cp_list_new(nullptr, nullptr, 3, 2));
    AG_CRVS_LIST* curves = ag_crvs_list_new(ag_curve_line(P, Q, 3));
    auto* list = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
    ag_list_add(list, ag_curve_line(Q, P, 3), 1);
    auto* plate = static_cast<AG_PLATE*>(ag_create(AG_PLATE_ID));
    plate->P10[0] = plate->P01[1] = plate->thickness = 1.0;
    const unsigned char types[] = {1, 1, 1};
    const double corners[] = {0, 0, 1, 0, 0, 1};
    plate->boundary = static_cast<AG_PLATE_BOUNDARY**>(ag_alloc(sizeof(AG_PLATE_BOUNDARY*)));
    plate->boundary[0] = ag_plate_boundary_new(3, types, corners);
    plate->boundary_count = 1;
    return readsBack(point) && readsBack(cps) && readsBack(cpls) && readsBack(curves) &&
           readsBack(list) && readsBack(plate) &&
           ag_class_by_name("AG_SP_ARRAY") == AG_SP_ARRAY_ID &&
           ag_class_by_name("AG_XCC_HEADER") == AG_XCC_HEADER_ID;
}

} // namespace

// The program's start-up installs the geometry object classes before the
// library starts.
TEST(TpProgramHooks, GeometryObjectsReadBackAfterStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installProgramHooks();
            std::_Exit(geometryObjectsReadBack() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// "ChangeBrush" resolves its id through the preset source the program
// installs: the process's library. The brush keeps its own copy, so a
// deleted preset leaves it painting with what it had; choosing a deleted
// preset chooses preset 0.
TEST(TpProgramHooks, ChangeBrushTakesThePresetFromTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installProgramHooks();
            TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
            library.buildDefaultLibrary();
            bool ok = TpChangeBrushAction(104).perform();
            const TpBrushParameters& brush = currentBrushParameters();
            ok = ok && brush.cmdId == 104 && brush.maxRadius == 57.2f &&
                 brush.customBrushName == ktString::IString(u"Web.tif");
            ok = ok && library.deletePreset(104) && currentBrushParameters().cmdId == 104;
            // An id the library does not know paints with its default set.
            // Choosing the deleted id again chooses preset 0 instead.
            ok = ok && TpChangeBrushAction(104).perform() && currentBrushId() == 0 &&
                 currentBrushParameters().cmdId == 0;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
