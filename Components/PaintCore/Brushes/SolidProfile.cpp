#include "Components/PaintCore/Brushes/SolidProfile.h"

SolidProfile::SolidProfile(float hardness) : GenericFunction(kSolidProfile), h_(hardness) {
    const float soft = 1.0f - hardness;
    k_ = hardness == 1.0f ? 0.0f : 1.0f / (soft * soft);
}

float SolidProfile::value(float r) const {
    if (r <= h_)
        return 1.0f;
    const float d = r - h_;
    return 1.0f - k_ * (d * d);
}

GenericFunction* SolidProfile::clone() const {
    return new SolidProfile(h_);
}

bool SolidProfile::equals(const GenericFunction* other) const {
    return other && other->classId() == classId() &&
           static_cast<const SolidProfile*>(other)->h_ == h_;
}
