#pragma once

#include "Components/Base/Utility/ktString.h"

/// How a number is shown in dialogs: plain, as a percentage, in degrees or
/// as a byte size, with the user's decimal separator.
///
/// The user's numeric locale (LC_ALL, LC_NUMERIC, LANG) is switched on for
/// the calling thread alone while the number is printed, and the thread's
/// own locale is back afterwards: other threads reading or writing numbers
/// meanwhile are not affected.
///
/// Threads: any.
struct ktNumberFormat {
    enum Kind { Plain = 0, Percent = 1, Degrees = 2, ByteSize = 3 };

    int kind = Plain;
    /// Digits after the decimal separator (kinds 0 to 2).
    int decimals = 0;
    /// Drop trailing zeros of the decimals, and the separator when all
    /// were zeros.
    bool trimZeros = false;

    /// Kinds 0 to 2: the value with `decimals` digits, then "%" (percent)
    /// or the degree sign. Kind 3: the value rounded to whole bytes as the
    /// system writes byte sizes ("1.50 KB"); empty when it cannot be.
    ktString::IString format(double value) const;
};
