#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Resource.h"

class GenericFunction;

/// A brush profile sampled for the stamp images: 25 rows of 4097 coverage
/// values 0..255, one row per opacity scale of the stamp tables. Entry i
/// (0..4095) of a row is the profile at i / 4095 (centre to rim) times the
/// row's scale; entry 4096 is 0 and stands for a point outside the stamp.
///
/// Stamp images of equal profiles share one table: acquireProfileLut keeps
/// the last table built as the current one and hands it out again while
/// the profile asked for equals the one it was built from.
/// Ownership: reference counted (Resource); it holds a clone of its
/// profile. Threads: the painting thread.
class ProfileLut : public Resource {
public:
    static constexpr int32_t kRowLength = 4097;
    static constexpr int32_t kRows = 25;

    /// Samples the profile (built from a clone of it).
    explicit ProfileLut(const GenericFunction* profile);
    ~ProfileLut() override;

    const uint16_t* rows() const { return rows_; }
    const GenericFunction* profile() const { return profile_; }

private:
    GenericFunction* profile_;
    uint16_t* rows_;
};

/// A table for the profile with one reference for the caller: the current
/// one when its profile equals this one, else a new one that becomes
/// current (the previous current table lives on while others hold it).
ProfileLut* acquireProfileLut(const GenericFunction* profile);

/// The current table, or null; not counted.
ProfileLut* currentProfileLut();
