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
/// screen's pixel format (the first one when the screen has none set) is
/// asked whether it is a hardware one: false for a software rasteriser or
/// when OpenGL cannot be had at all.
bool detectHardwareOpenGL();
