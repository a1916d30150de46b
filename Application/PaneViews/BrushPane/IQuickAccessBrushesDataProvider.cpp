/*
 * Gives the interface's virtual destructor its one definition.
 */
#include "Application/PaneViews/BrushPane/IQuickAccessBrushesDataProvider.h"

IQuickAccessBrushesDataProvider::~IQuickAccessBrushesDataProvider() = default;
