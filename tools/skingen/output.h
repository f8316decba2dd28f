// What the skin generator writes: the PNG files, the compiled-in images as C++ source, and
// the contact sheet for review.
#pragma once

#include <string>
#include <vector>

#include "tools/skingen/catalogue.h"

namespace skingen {

// Writes DIR/inbox/... and DIR/inbox/inbox_icon/...; false on the first failure.
bool WriteSkinFiles(const std::vector<Art>& catalogue, const std::string& dir);
// Writes the bitmaps and the icon as PNG byte arrays in a C++ source file.
bool WriteResourceSource(const std::vector<Art>& catalogue, const std::string& path);
// The program's icon (icon 128) drawn again at each desktop icon size, as DIR/NxN.png.
bool WriteDesktopIcons(const std::vector<Art>& catalogue, const std::string& dir);
// The sizes of the desktop's icon theme that WriteDesktopIcons draws.
const std::vector<int>& DesktopIconSizes();
// Every image on one sheet, each with its name.
bool WriteContactSheet(const std::vector<Art>& catalogue, const std::string& path);

}  // namespace skingen
