// skingen: draws the inbox's skin from code.
//   skingen --out DIR        the PNG files, into DIR/inbox and DIR/inbox/inbox_icon
//   skingen --resources FILE the compiled-in bitmaps and icon, as a C++ source file
//   skingen --sheet FILE     every image on one contact sheet with its name
//   skingen --icons DIR      the program's icon at the desktop's sizes, DIR/NxN.png
//   skingen --list           the file names, one a line
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/skingen/catalogue.h"
#include "tools/skingen/output.h"

namespace {

int Usage(FILE* out, int code) {
  std::fprintf(
      out,
      "usage: skingen [--out DIR] [--resources FILE] [--sheet FILE] [--icons DIR] [--list]\n"
      "Draws the inbox's skin: the PNG files of inbox/ and inbox/inbox_icon/, the\n"
      "compiled-in bitmaps and icon as C++ source, a contact sheet for review, and the\n"
      "program's icon at the desktop's icon sizes.\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr, 2);
  std::vector<skingen::Art> catalogue = skingen::Catalogue();
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") return Usage(stdout, 0);
    if (option == "--list") {
      for (const skingen::Art& art : catalogue)
        if (!art.folder.empty()) std::printf("%s/%s\n", art.folder.c_str(), art.name.c_str());
      continue;
    }
    if (i + 1 >= argc) return Usage(stderr, 2);
    std::string value = argv[++i];
    bool ok = false;
    if (option == "--out") {
      ok = skingen::WriteSkinFiles(catalogue, value);
    } else if (option == "--resources") {
      ok = skingen::WriteResourceSource(catalogue, value);
    } else if (option == "--icons") {
      ok = skingen::WriteDesktopIcons(catalogue, value);
    } else if (option == "--sheet") {
      ok = skingen::WriteContactSheet(catalogue, value);
    } else {
      return Usage(stderr, 2);
    }
    if (!ok) return 1;
  }
  return 0;
}
