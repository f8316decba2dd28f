// The compiled-in bitmaps (201-225) and the program icon (128), as PNG images drawn by
// tools/skingen.
#pragma once

#include "platform/gdi/gdi.h"

struct BitmapResourceEntry {
  UINT uId;
  BitmapResource resource;
};

extern const BitmapResourceEntry kBitmapResources[];
extern const int kBitmapResourceCount;
extern const BitmapResourceEntry kIconResource;
