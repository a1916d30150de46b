/*
 * Turns brush profile descriptions into function objects. A selection holds either an index into a
 * fixed table or a custom record; both end up as a ProfileRecord, whose kind decides which class
 * is built and how its values are read. Bad indices, unknown kinds and counts out of range give
 * null. The mean radius affects solid profiles only.
 */
#include "Components/PaintCore/Brushes/BrushProfiles.h"

#include <initializer_list>

#include "Components/PaintCore/Brushes/LinearProfile.h"
#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Brushes/SolidProfile.h"
#include "Components/PaintCore/Brushes/SplineProfile.h"

namespace {

// These numbers are what a record's kind field holds, so renumbering them changes the meaning of
// custom records.
enum Kind : int32_t { kPolynomial = 0, kSolid = 1, kSpline = 2, kLinear = 3 };

/// Points a record can carry (62 values).
constexpr int32_t kMaxRecordPoints = 31;
// Equals the number of coefficients the Poly1D constructor is given below.
constexpr int32_t kMaxCoefficients = 8;

// The count is stored as given and not derived from the list: it means coefficients for a
// polynomial but x, y pairs for a spline or linear profile, so 6 spline points need 12 floats. The
// list must fit the record's values array.
ProfileRecord makeRecord(int32_t kind, int32_t count, std::initializer_list<float> values) {
    ProfileRecord r;
    r.kind = kind;
    r.count = count;
    int i = 0;
    for (float v : values)
        r.values[i++] = v;
    return r;
}

struct BuiltInTable {
    ProfileRecord records[8];
    BuiltInTable() {
        records[0] = makeRecord(kPolynomial, 5, {1.0f, 0.0f, 1.42525f, -7.01f, 4.587f});
        records[1] = makeRecord(kSpline, 6,
                                {0.0f, 1.0f, 0.2f, 0.786628f, 0.4f, 0.382893f, 0.6f, 0.115325f,
                                 0.8f, 0.021494f, 1.0f, 0.002479f});
        records[2] = makeRecord(kSolid, 1, {0.9f});
        records[3] = makeRecord(kSolid, 1, {0.95f});
        records[4] = makeRecord(kSolid, 1, {0.99f});
        records[5] = makeRecord(kLinear, 11,
                                {0.0f,      1.0f,     0.115306f, 0.88608f, 0.181868f, 0.49504f,
                                 0.3f,      1.0f,     0.381546f, 0.50336f, 0.498026f, 0.73632f,
                                 0.614506f, 0.50336f, 0.681066f, 0.8528f,  0.797546f, 0.50336f,
                                 0.897386f, 0.75296f, 1.0f,      0.0f});
        records[6] = makeRecord(kLinear, 11,
                                {0.0f,      0.0416f,  0.115306f, 0.88608f, 0.198508f, 0.0f,
                                 0.3f,      1.0f,     0.398186f, 0.0f,     0.498026f, 0.73632f,
                                 0.614506f, 0.0416f,  0.681066f, 0.8528f,  0.814186f, 0.0f,
                                 0.897386f, 0.75296f, 1.0f,      0.0f});
        // A comb: 0 and 1 in turn every 0.05, the x values as written.
        records[7] = makeRecord(
            kLinear, 21,
            {0.0f,  0.0f, 0.05f, 1.0f, 0.1f,  0.0f, 0.15f, 1.0f, 0.2f,  0.0f, 0.25f,
             1.0f,  0.3f, 0.0f,  0.35f, 1.0f, 0.4f, 0.0f,  0.45f, 1.0f, 0.5f,  0.0f,
             0.55f, 1.0f, 0.6f,  0.0f, 0.65f, 1.0f, 0.7f,  0.0f, 0.75f, 1.0f, 0.8f,
             0.0f,  0.85f, 1.0f, 0.9f, 0.0f,  0.95f, 1.0f, 1.0f, 0.0f});
    }
};

// Built on the first call and shared, read-only, by later ones.
const BuiltInTable& builtInTable() {
    static const BuiltInTable table;
    return table;
}

// Scales the hardness v by e = 1 - (1 - m/255)/c, so a smaller radius softens the edge and e
// reaches 1 at m = 255. With v = 0.9 and m = 127.5, c is 5, e is 0.9 and the result 0.81. Above
// 0.98, c stays at 8, so e is still 0.875 at radius 0.
float solidHardness(float v, float meanRadius) {
    const float m = meanRadius;
    const float c = v > 0.98f ? 8.0f : m / 255.0f * 6.0f + 2.0f;
    const float e = m / (c * 255.0f) + (1.0f - 1.0f / c);
    return v * e;
}

} // namespace

ProfileRecord builtInProfile(int32_t index) {
    if (index < 0 || index > 7)
        return ProfileRecord();
    return builtInTable().records[index];
}

// The caller receives a new object, or null if the record is refused. Counts are checked before
// any values are copied or passed on, since they come from the record itself.
GenericFunction* createProfile(const ProfileRecord& record, float meanRadius) {
    const int32_t n = record.count;
    if (n < 0)
        return nullptr;
    const float* v = record.values;
    switch (record.kind) {
    case kPolynomial: {
        if (n > kMaxCoefficients)
            return nullptr;
        // Coefficients past n stay zero, so a record with 5 leaves c[5] to c[7] at 0.
        float c[kMaxCoefficients] = {};
        for (int32_t i = 0; i < n; ++i)
            c[i] = v[i];
        return new Poly1D(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    case kSolid:
        if (n > 1)
            return nullptr;
        return new SolidProfile(solidHardness(v[0], meanRadius));
    case kSpline:
        if (n > kMaxRecordPoints)
            return nullptr;
        return new SplineProfile(n, v);
    case kLinear:
        if (n > kMaxRecordPoints)
            return nullptr;
        return new LinearProfile(n, v);
    default:
        return nullptr;
    }
}

// Index 8 selects the custom record and 0 to 7 a built-in one. Other indices stop here with null,
// so the default record that builtInProfile returns for them never reaches createProfile.
GenericFunction* createProfileFromSelection(const ProfileSelection& selection, float meanRadius) {
    if (selection.index == 8)
        return createProfile(selection.custom, meanRadius);
    if (selection.index < 0 || selection.index > 7)
        return nullptr;
    return createProfile(builtInProfile(selection.index), meanRadius);
}
