// Internal to platform/gdi: the pango side of fonts.
#pragma once

#include <pango/pango.h>

#include "platform/gdi/gdi.h"

namespace gdi {

// A face's vertical measures per pixel of character height: the cell of the phone (ascent
// and descent) and the line height the layout engine gives its lines.
struct FaceMetrics {
  double ascentPerEm = 1.0;
  double descentPerEm = 0.2;
  double layoutPerEm = 1.2;
  double CellPerEm() const { return ascentPerEm + descentPerEm; }
};
const FaceMetrics& MetricsOf(const LOGFONTW& lf);

PangoContext* TextContext();
PangoFontMap* TextFontMap();
// Gives back the font maps and fontconfig's data (at exit, so leak checkers see them freed).
void ReleaseTextSystem();
// The character (em) height in pixels that a LOGFONT asks for.
double CharacterHeight(const LOGFONTW& lf);

}  // namespace gdi
