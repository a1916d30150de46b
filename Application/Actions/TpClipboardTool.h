#pragma once

class TpSelectionTool;

/// The selection tool the clipboard commands act through: the rectangle
/// selection tool when it has a selection, else the lasso tool (with or
/// without one); null when neither is there.
/// Threads: UI thread.
TpSelectionTool* clipboardSelectionTool();
