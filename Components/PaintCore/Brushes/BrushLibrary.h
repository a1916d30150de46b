#pragma once

/// Fills the paint operations' brush table (BrushResourceHooks) with this
/// library's stamps and image paint sources (their reference counts and
/// what the paint operations read of a stamp), its three stamp renderers,
/// the stamp image cache and the separate renderer's stamp image. The program calls it once at
/// start-up, before any paint operation gets a stamp; tests of the brush
/// library call it too.
/// Threads: start-up, before any second thread exists.
void installBrushLibrary();
