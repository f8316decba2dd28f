// Fonts: LOGFONT to pango font descriptions through fontconfig. The Tahoma-compatible font
// of the platform lives outside fontconfig's folders, so its folder is added at first use.
#include "platform/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/gdi/gdi_internal.h"
#include "platform/sys/debug.h"
#include "platform/sys/text.h"

using namespace gdi;

namespace gdi {
namespace {

constexpr const char* kWineFontDir = "/usr/share/wine/fonts";
constexpr double kMeasureSize = 1000.0;
constexpr const char* kEmboldenWineBold =
    "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
    "<match target=\"font\"><test name=\"file\"><string>/usr/share/wine/fonts/tahomabd.ttf"
    "</string></test><edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit></match>"
    "</fontconfig>";

struct TextSystem {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  std::map<std::string, FaceMetrics> metrics;  // by family and weight

  TextSystem() {
    FcConfig* config = FcConfigGetCurrent();
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(kWineFontDir));
    // The bold Tahoma-compatible face has bold widths but strokes as thin as the regular
    // face's: its glyphs are emboldened so that bold text looks bold.
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kEmboldenWineBold),
                                   FcFalse);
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

uint16_t BigEndian16(const char* p) {
  return uint16_t((uint8_t(p[0]) << 8) | uint8_t(p[1]));
}

// The face's cell as the phone measures it: the ascent and descent of its OS/2 table's
// "Windows" metrics, per unit of character height. False when the face has no such table.
bool WindowsCell(PangoFont* font, double* ascent, double* descent) {
  hb_font_t* hb = pango_font_get_hb_font(font);
  if (hb == nullptr) return false;
  hb_face_t* face = hb_font_get_face(hb);
  unsigned int upem = hb_face_get_upem(face);
  hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
  unsigned int length = 0;
  const char* data = hb_blob_get_data(os2, &length);
  bool ok = data != nullptr && length >= 78 && upem > 0;
  if (ok) {
    *ascent = double(BigEndian16(data + 74)) / upem;
    *descent = double(BigEndian16(data + 76)) / upem;
    ok = *ascent + *descent > 0;
  }
  hb_blob_destroy(os2);
  return ok;
}

// The family fontconfig resolves a font to.
std::string ResolvedFamily(PangoFont* font) {
  PangoFontDescription* got = pango_font_describe(font);
  const char* name = pango_font_description_get_family(got);
  std::string family = name ? name : "";
  pango_font_description_free(got);
  return family;
}

// A face the system lacks is drawn with the sans-serif fallback; the user learns it once per
// face ("Face,sans-serif" is the family list asked for).
void TellFallback(const std::string& familyList, PangoFont* font) {
  static std::string sansSerif = [] {
    PangoFontDescription* desc = pango_font_description_from_string("sans-serif");
    PangoFont* fallback = pango_font_map_load_font(Text().fontMap, Text().context, desc);
    std::string family = fallback ? ResolvedFamily(fallback) : "";
    if (fallback) g_object_unref(fallback);
    pango_font_description_free(desc);
    return family;
  }();
  static std::set<std::string> told;
  std::string face = familyList.substr(0, familyList.find(','));
  std::string got = ResolvedFamily(font);
  if (got.empty() || got != sansSerif || strcasecmp(got.c_str(), face.c_str()) == 0) return;
  if (!told.insert(face).second) return;
  std::wstring line = L"Font: " + Utf8ToWide(face) + L" is missing; drawn with " + Utf8ToWide(got);
  PlatformTellUser(line.c_str());
}

// Measured once per family and weight at a large size.
const FaceMetrics& MetricsOf(const std::string& family, int weight) {
  std::string key = family + "/" + std::to_string(weight);
  auto found = Text().metrics.find(key);
  if (found != Text().metrics.end()) return found->second;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, PangoWeight(weight));
  pango_font_description_set_absolute_size(desc, kMeasureSize * PANGO_SCALE);
  FaceMetrics m;
  if (PangoFont* font = pango_font_map_load_font(Text().fontMap, Text().context, desc)) {
    TellFallback(family, font);
    PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
    double ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE / kMeasureSize;
    double descent = double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE / kMeasureSize;
    pango_font_metrics_unref(metrics);
    if (ascent + descent > 0) {
      m.layoutPerEm = ascent + descent;
      m.ascentPerEm = ascent;
      m.descentPerEm = descent;
    }
    double winAscent = 0, winDescent = 0;
    if (WindowsCell(font, &winAscent, &winDescent)) {
      m.ascentPerEm = winAscent;
      m.descentPerEm = winDescent;
    }
    g_object_unref(font);
  }
  pango_font_description_free(desc);
  return Text().metrics[key] = m;
}

int WeightOf(const LOGFONTW& lf) {
  return lf.lfWeight == 0 ? FW_NORMAL : std::min<int>(1000, std::max<int>(100, lf.lfWeight));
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

const FaceMetrics& MetricsOf(const LOGFONTW& lf) {
  return MetricsOf(FamilyOf(lf), WeightOf(lf));
}

double CharacterHeight(const LOGFONTW& lf) {
  if (lf.lfHeight < 0) return -double(lf.lfHeight);
  if (lf.lfHeight > 0) return lf.lfHeight / MetricsOf(lf).CellPerEm();
  return 12.0 * PlatformScreenDpi() / 96.0;
}

PangoFontDescription* FontDescription(GdiFont* font) {
  std::lock_guard<std::mutex> guard(FontLock());
  int dpi = PlatformScreenDpi();
  if (font->desc != nullptr && (!font->bSystemFont || font->nResolvedDpi == dpi)) return font->desc;
  LOGFONTW lf = LogFontOf(font);
  int weight = WeightOf(lf);
  PangoFontDescription* desc = pango_font_description_new();
  std::string family = FamilyOf(lf);
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, PangoWeight(weight));
  pango_font_description_set_style(desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double em = lf.lfHeight < 0   ? -double(lf.lfHeight)
              : lf.lfHeight > 0 ? lf.lfHeight / MetricsOf(family, weight).CellPerEm()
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
