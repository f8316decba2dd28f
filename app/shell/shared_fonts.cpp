/*
 * Holds one font table in a function-local static, filled by the first CreateSharedFontTable call
 * and deleted at program end only if it was filled.
 */
#include "app/shell/shared_fonts.h"

namespace {

struct SharedFonts {
  FontTable table = {};
  bool bCreated = false;
  ~SharedFonts() {
    if (bCreated) DeleteFontTable(table);
  }
};

SharedFonts& Fonts() {
  static SharedFonts fonts;
  return fonts;
}

}  // namespace

FontTable& SharedFontTable() {
  return Fonts().table;
}

void CreateSharedFontTable() {
  SharedFonts& fonts = Fonts();
  if (fonts.bCreated) return;
  CreateFontTable(fonts.table);
  fonts.bCreated = true;
}
