#pragma once

/// Whether the canvas may use the OpenGL driver for rotation: a hardware
/// driver must exist and must not have faulted in this run. The record is
/// made on first use (the driver is tested then) and lives until exit.
/// Threads: UI thread.
struct TpGLDriverCheck {
    /// Set once when the record is made, by `detectHardwareOpenGL`.
    bool hardwareDriver = false;
    /// Set by the canvas view when an OpenGL call of the canvas faulted.
    bool crashedInDriver = false;

    static TpGLDriverCheck& instance();
    /// hardwareDriver and not crashedInDriver.
    bool isUsable() const { return hardwareDriver && !crashedInDriver; }
};

/// True when "KLV_DISABLE_ICD_CHECK" is set (to anything). Otherwise the
/// screen's pixel format would be asked whether it is a hardware one; until
/// the program has an OpenGL layer there is none, and the answer is false.
bool detectHardwareOpenGL();
