// Internal to platform/gdi: the pango side of fonts.
#pragma once

#include <pango/pango.h>

#include "platform/gdi/gdi.h"

namespace gdi {

PangoContext* TextContext();
PangoFontMap* TextFontMap();
// Gives back the font maps and fontconfig's data (at exit, so leak checkers see them freed).
void ReleaseTextSystem();
// The character (em) height in pixels that a LOGFONT asks for.
double CharacterHeight(const LOGFONTW& lf);

}  // namespace gdi
