// The process-wide Tahoma font table, created when the main window is created and kept
// until the program ends.
#pragma once

#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"

FontTable& SharedFontTable();
// Creates the fonts once; later calls do nothing.
void CreateSharedFontTable();
