// Fonts: LOGFONT to pango font descriptions through fontconfig. The Tahoma-compatible font
// of the platform lives outside fontconfig's folders, so its folder is added at first use.
#include "platform/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/gdi/gdi_internal.h"

using namespace gdi;

namespace gdi {
namespace {

constexpr const char* kWineFontDir = "/usr/share/wine/fonts";
constexpr double kMeasureSize = 1000.0;

struct TextSystem {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  std::map<std::string, double> cellPerEm;  // by family and weight

  TextSystem() {
    FcConfigAppFontAddDir(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kWineFontDir));
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
};

TextSystem*& TextInstance() {
  static TextSystem* text = nullptr;
  return text;
}

TextSystem& Text() {
  if (TextInstance() == nullptr) TextInstance() = new TextSystem();
  return *TextInstance();
}

std::mutex& FontLock() {
  static std::mutex lock;
  return lock;
}

// Cell height (ascent + descent) per pixel of character height, for the face and weight.
double CellPerEm(const std::string& family, int weight) {
  std::string key = family + "/" + std::to_string(weight);
  auto found = Text().cellPerEm.find(key);
  if (found != Text().cellPerEm.end()) return found->second;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, PangoWeight(weight));
  pango_font_description_set_absolute_size(desc, kMeasureSize * PANGO_SCALE);
  double ratio = 1.2;
  if (PangoFont* font = pango_font_map_load_font(Text().fontMap, Text().context, desc)) {
    PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
    double cell =
        double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
        PANGO_SCALE;
    if (cell > 0) ratio = cell / kMeasureSize;
    pango_font_metrics_unref(metrics);
    g_object_unref(font);
  }
  pango_font_description_free(desc);
  Text().cellPerEm[key] = ratio;
  return ratio;
}

std::string FamilyOf(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n] != 0) ++n;
  std::string face = Utf8FromWide(lf.lfFaceName, n);
  if (face.empty()) face = "Tahoma";
  // A comma would split the face into a list of families.
  for (char& c : face)
    if (c == ',') c = ' ';
  return face + ",sans-serif";
}

}  // namespace

void ReleaseTextSystem() {
  if (TextSystem* text = TextInstance()) {
    g_object_unref(text->context);
    g_object_unref(text->fontMap);
    delete text;
    TextInstance() = nullptr;
  }
  // The thread's default font map, which other parts of the platform may have laid out
  // text with, goes too. (Fontconfig keeps its own data; its caches stay reachable.)
  pango_cairo_font_map_set_default(nullptr);
}

PangoContext* TextContext() {
  return Text().context;
}
PangoFontMap* TextFontMap() {
  return Text().fontMap;
}

double CharacterHeight(const LOGFONTW& lf) {
  if (lf.lfHeight < 0) return -double(lf.lfHeight);
  int weight = lf.lfWeight == 0 ? FW_NORMAL : int(lf.lfWeight);
  if (lf.lfHeight > 0) return lf.lfHeight / CellPerEm(FamilyOf(lf), weight);
  return 12.0 * PlatformScreenDpi() / 96.0;
}

PangoFontDescription* FontDescription(GdiFont* font) {
  std::lock_guard<std::mutex> guard(FontLock());
  int dpi = PlatformScreenDpi();
  if (font->desc != nullptr && (!font->bSystemFont || font->nResolvedDpi == dpi)) return font->desc;
  LOGFONTW lf = LogFontOf(font);
  int weight = lf.lfWeight == 0 ? FW_NORMAL : std::min<int>(1000, std::max<int>(100, lf.lfWeight));
  PangoFontDescription* desc = pango_font_description_new();
  std::string family = FamilyOf(lf);
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, PangoWeight(weight));
  pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double em = lf.lfHeight < 0   ? -double(lf.lfHeight)
              : lf.lfHeight > 0 ? lf.lfHeight / CellPerEm(family, weight)
                                : 12.0 * dpi / 96.0;
  pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
  if (font->desc != nullptr) pango_font_description_free(font->desc);
  font->desc = desc;
  font->nResolvedDpi = dpi;
  if (font->bSystemFont) font->serial = 0x8000000000000000ull | uint64_t(dpi);
  return desc;
}

}  // namespace gdi

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (logFont == nullptr) return nullptr;
  static std::atomic<uint64_t> serial{1};
  auto* font = new GdiFont();
  font->logFont = *logFont;
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  font->serial = serial++;
  return Register(font);
}
