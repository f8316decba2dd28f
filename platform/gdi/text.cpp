// Text: DrawTextW, ExtTextOutW, text extents and metrics over pango. A text drawn once is
// kept as an alpha mask (its glyphs rendered by pango into an 8-bit surface) keyed by font,
// text, box and format, so repainting an unchanged list costs a blend per text.
#include "platform/sys/text.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_internal.h"

using namespace gdi;

namespace {

constexpr size_t kCacheEntries = 512;
// Format bits that change the layout (the others only place it).
constexpr UINT kLayoutFlags = DT_CENTER | DT_RIGHT | DT_WORDBREAK | DT_SINGLELINE | DT_NOPREFIX |
                              DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_EXPANDTABS;

struct LayoutKey {
  uint64_t fontSerial;
  std::wstring text;
  int width;   // box width, or -1 when the layout does not depend on it
  int height;  // box height, or -1
  UINT flags;
  bool operator==(const LayoutKey& o) const {
    return fontSerial == o.fontSerial && width == o.width && height == o.height &&
           flags == o.flags && text == o.text;
  }
};

struct LayoutKeyHash {
  size_t operator()(const LayoutKey& k) const {
    size_t h = std::hash<std::wstring>()(k.text);
    h ^= std::hash<uint64_t>()(k.fontSerial) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= size_t(k.width) * 1000003u ^ size_t(k.height) * 10007u ^ size_t(k.flags) * 131u;
    return h;
  }
};

// A laid-out text: its logical size and its glyphs as an alpha mask.
struct TextRun {
  int logicalWidth = 0;
  int logicalHeight = 0;
  int logicalX = 0;  // left of the logical box relative to the layout origin
  int maskX = 0;     // mask position relative to the layout origin
  int maskY = 0;
  cairo_surface_t* mask = nullptr;  // A8, null when nothing is inked
  // The inked part of each mask row, [first, last) columns.
  std::vector<std::pair<int, int>> rowInk;
  // A text with colour glyphs (emoji) drawn twice more, in black and in white, premultiplied
  // pixels the size of the mask: what differs between the two follows the text colour, what
  // does not is the glyphs' own colour. Empty for a text of plain glyphs.
  std::vector<uint32_t> onBlack, onWhite;
  // The mask in the colour it was last drawn in, premultiplied pixels row by row. Runs are
  // shared by every thread that draws the same text, so the copy is made and read under its
  // own lock.
  std::mutex colouredLock;
  COLORREF colouredFor = CLR_INVALID;
  std::vector<uint32_t> coloured;
  ~TextRun() {
    if (mask != nullptr) cairo_surface_destroy(mask);
  }
};

struct TextCache {
  std::mutex lock;
  std::list<LayoutKey> order;  // most recent first
  struct Slot {
    std::shared_ptr<TextRun> run;
    std::list<LayoutKey>::iterator position;
  };
  std::unordered_map<LayoutKey, Slot, LayoutKeyHash> runs;
};

TextCache& Cache() {
  static auto* cache = new TextCache();
  return *cache;
}

// "&x" marks a mnemonic on the phone; the mark is not drawn and "&&" is one "&".
std::wstring WithoutPrefixes(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

bool BreaksOrSpaces(wchar_t c) {
  return c == L'\r' || c == L'\n' || c == L'\t' || c == L'\v' || c == L'\f' || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

bool IsControl(wchar_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Control characters have no glyph of their own, and texts from outside (a sender, a
// subject, a folder's name) may hold any of them. A text laid out on one line - single-line,
// or not wrapped - shows its line breaks and tabs as spaces, so that it stays on its line, and
// every other control as U+FFFD; a wrapped text keeps its breaks and tabs, and a text asking
// for DT_EXPANDTABS its tabs. One character stands for one, so measured and drawn parts of a
// text agree.
void ReplaceControls(std::wstring& s, bool oneLine, bool expandTabs) {
  for (wchar_t& c : s) {
    if (!IsControl(c)) continue;
    if (BreaksOrSpaces(c)) {
      if (oneLine && !(c == L'\t' && expandTabs)) c = L' ';
    } else {
      c = 0xFFFD;
    }
  }
}

std::wstring Prepare(const std::wstring& text, UINT flags) {
  std::wstring s = (flags & DT_NOPREFIX) ? text : WithoutPrefixes(text);
  ReplaceControls(s, (flags & DT_SINGLELINE) || !(flags & DT_WORDBREAK),
                  (flags & DT_EXPANDTABS) != 0);
  return s;
}

void FindRowInk(TextRun* run) {
  int w = cairo_image_surface_get_width(run->mask), h = cairo_image_surface_get_height(run->mask);
  int stride = cairo_image_surface_get_stride(run->mask);
  const uint8_t* mask = cairo_image_surface_get_data(run->mask);
  run->rowInk.resize(size_t(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = mask + size_t(y) * stride;
    int first = 0, last = w;
    while (first < w && row[first] == 0) ++first;
    while (last > first && row[last - 1] == 0) --last;
    run->rowInk[size_t(y)] = {first, last};
  }
}

// Emoji and other colour glyphs lie at U+203C and above; a text without such characters
// needs no look at its fonts.
bool MayHoldColourGlyphs(const std::wstring& text) {
  for (wchar_t c : text)
    if (c >= 0x203C) return true;
  return false;
}

bool IsColourFace(PangoFont* font) {
  hb_font_t* hb = font != nullptr ? pango_font_get_hb_font(font) : nullptr;
  if (hb == nullptr) return false;
  hb_face_t* face = hb_font_get_face(hb);
  return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// True when the layout draws some of its glyphs from a colour font (fontconfig's fallback
// picks one for emoji).
bool UsesColourFont(PangoLayout* layout) {
  bool colour = false;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (run != nullptr && IsColourFace(run->item->analysis.font)) colour = true;
  } while (!colour && pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return colour;
}

// The layout drawn on a clear surface the size of the run's mask, with its plain glyphs in
// one grey level; premultiplied ARGB row by row.
std::vector<uint32_t> DrawnInColour(PangoLayout* layout, const TextRun& run, int shift,
                                    double level) {
  int w = cairo_image_surface_get_width(run.mask), h = cairo_image_surface_get_height(run.mask);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -run.maskX, -(run.maskY - shift));
  cairo_set_source_rgba(cr, level, level, level, 1);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> pixels;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&pixels[size_t(y) * w], data + size_t(y) * stride, size_t(w) * 4);
  }
  cairo_surface_destroy(surface);
  return pixels;
}

std::shared_ptr<TextRun> MakeRun(GdiFont* font, const LayoutKey& key) {
  PangoLayout* layout = pango_layout_new(TextContext());
  pango_layout_set_font_description(layout, FontDescription(font));
  // Lines are as tall as the phone's cell of the face, which may differ from the height
  // the layout engine would give them.
  const FaceMetrics& metrics = MetricsOf(LogFontOf(font));
  pango_layout_set_line_spacing(layout, float(metrics.CellPerEm() / metrics.layoutPerEm));
  std::string utf8 = Utf8FromWide(key.text.data(), key.text.size());
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  UINT flags = key.flags;
  bool ellipsis = (flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  if (key.width >= 0) pango_layout_set_width(layout, key.width * PANGO_SCALE);
  if (flags & DT_WORDBREAK && !(flags & DT_SINGLELINE)) {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  if (ellipsis) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (key.height >= 0)
      pango_layout_set_height(layout, key.height * PANGO_SCALE);
    else
      pango_layout_set_height(layout, -1);
  }
  if (key.width >= 0) {
    pango_layout_set_alignment(layout, (flags & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (flags & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
  }
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  auto run = std::make_shared<TextRun>();
  run->logicalWidth = logical.width;
  run->logicalX = logical.x;
  // Each line is one cell of the phone's font tall, its baseline an ascent below its top.
  double em = CharacterHeight(LogFontOf(font));
  int ascent = int(std::lround(metrics.ascentPerEm * em));
  int cell = ascent + int(std::lround(metrics.descentPerEm * em));
  int lines = std::max(1, pango_layout_get_line_count(layout));
  run->logicalHeight = lines * cell;
  int shift = ascent - PANGO_PIXELS(pango_layout_get_baseline(layout));
  if (ink.width > 0 && ink.height > 0) {
    run->maskX = ink.x - 1;
    run->maskY = ink.y - 1;
    run->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width + 2, ink.height + 2);
    cairo_t* cr = cairo_create(run->mask);
    cairo_translate(cr, -run->maskX, -run->maskY);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(run->mask);
    run->maskY += shift;
    FindRowInk(run.get());
    if (MayHoldColourGlyphs(key.text) && UsesColourFont(layout)) {
      run->onBlack = DrawnInColour(layout, *run, shift, 0.0);
      run->onWhite = DrawnInColour(layout, *run, shift, 1.0);
      if (run->onBlack.size() != run->onWhite.size()) run->onBlack.clear(), run->onWhite.clear();
    }
  }
  g_object_unref(layout);
  return run;
}

// Sets the key's font serial, then finds or makes the run.
std::shared_ptr<TextRun> FindRun(GdiFont* font, LayoutKey& key) {
  FontDescription(font);  // resolves the system font's serial for the current dpi
  key.fontSerial = font->serial;
  TextCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  auto found = cache.runs.find(key);
  if (found != cache.runs.end()) {
    cache.order.splice(cache.order.begin(), cache.order, found->second.position);
    return found->second.run;
  }
  std::shared_ptr<TextRun> run = MakeRun(font, key);
  cache.order.push_front(key);
  cache.runs[key] = {run, cache.order.begin()};
  if (cache.runs.size() > kCacheEntries) {
    cache.runs.erase(cache.order.back());
    cache.order.pop_back();
  }
  return run;
}

// The colour premultiplied by each coverage value; the table of the last colour is kept.
const uint32_t* CoverageTable(COLORREF color) {
  thread_local COLORREF cached = CLR_INVALID;
  thread_local uint32_t table[256];
  if (cached != color) {
    uint32_t cr = GetRValue(color), cg = GetGValue(color), cb = GetBValue(color);
    for (uint32_t a = 0; a < 256; ++a) {
      auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
      table[a] = (a << 24) | (scale(cr) << 16) | (scale(cg) << 8) | scale(cb);
    }
    cached = color;
  }
  return table;
}

// Blends the run's mask in colour at the layout origin (device coordinates) within clip.
// The run's mask turned into premultiplied pixels of the colour (kept for the next draw).
const uint32_t* ColouredMask(TextRun& run, COLORREF color) {
  if (run.colouredFor != color) {
    int w = cairo_image_surface_get_width(run.mask), h = cairo_image_surface_get_height(run.mask);
    int stride = cairo_image_surface_get_stride(run.mask);
    const uint8_t* mask = cairo_image_surface_get_data(run.mask);
    run.coloured.resize(size_t(w) * h);
    if (!run.onWhite.empty()) {
      // Each channel from black towards white by the text colour's share of it.
      const uint32_t shares[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
      for (size_t i = 0; i < run.coloured.size(); ++i) {
        uint32_t dark = run.onBlack[i], light = run.onWhite[i];
        uint32_t out = light & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
          uint32_t lo = (dark >> (8 * c)) & 0xFF, hi = (light >> (8 * c)) & 0xFF;
          uint32_t v = hi > lo ? lo + ((hi - lo) * shares[c] + 127) / 255 : lo;
          out |= v << (8 * c);
        }
        run.coloured[i] = out;
      }
    } else {
      const uint32_t* lut = CoverageTable(color);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          run.coloured[size_t(y) * w + x] = lut[mask[size_t(y) * stride + x]];
    }
    run.colouredFor = color;
  }
  return run.coloured.data();
}

// Blends the run in colour at the layout origin (device coordinates) within clip, row by
// row over the inked part of each row.
void BlendRun(const Target& t, TextRun& run, int x0, int y0, COLORREF color, RECT clip) {
  if (run.mask == nullptr) return;
  int mw = cairo_image_surface_get_width(run.mask), mh = cairo_image_surface_get_height(run.mask);
  RECT r{x0 + run.maskX, y0 + run.maskY, x0 + run.maskX + mw, y0 + run.maskY + mh};
  if (!Intersect(&r, r, clip) || !ClipToTarget(t, &r)) return;
  std::lock_guard<std::mutex> guard(run.colouredLock);
  const uint32_t* coloured = ColouredMask(run, color);
  int left = x0 + run.maskX, top = y0 + run.maskY;
  BlendRows rows = RowsOver(t, r, coloured, mw, left, top);
  // Each row's inked columns, counted from the clipped rectangle's left.
  rows.spans = run.rowInk.data() + (r.top - top);
  rows.nSpanShift = left - r.left;
  BlendRect(rows);
  EndWrite(t, r);
}

void FillOpaque(const Target& t, RECT r, COLORREF color) {
  if (!ClipToTarget(t, &r)) return;
  uint32_t argb = ArgbFromColorRef(color);
  for (int y = r.top; y < r.bottom; ++y) {
    FillSpan(t.pixels + size_t(y) * t.stride + r.left, argb, size_t(r.right - r.left));
  }
  EndWrite(t, r);
}

std::wstring TextOf(LPCWSTR text, int count) {
  if (text == nullptr) return std::wstring();
  if (count < 0) return std::wstring(text);
  // A terminator inside the count ends the text.
  size_t n = 0;
  while (n < size_t(count) && text[n] != 0) ++n;
  return std::wstring(text, n);
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!IsDc(hdc) || rect == nullptr || text == nullptr) return 0;
  GdiFont* font = CurrentFont(hdc);
  int boxW = std::max<LONG>(0, rect->right - rect->left);
  int boxH = std::max<LONG>(0, rect->bottom - rect->top);
  bool single = (format & DT_SINGLELINE) != 0;
  bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  bool wrap = (format & DT_WORDBREAK) && !single;
  LayoutKey key;
  key.fontSerial = 0;
  key.text = Prepare(TextOf(text, count), format);
  key.flags = format & kLayoutFlags;
  // Alignment inside the box is done by placing the run; the box width matters only when
  // the text wraps, is ellipsised, or several lines are aligned against each other.
  bool multiAligned = !single && (format & (DT_CENTER | DT_RIGHT));
  if ((format & DT_CALCRECT) && !wrap) {
    // Measuring a line: its whole extent, not the box.
    ellipsis = multiAligned = false;
    key.flags &= ~UINT(DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
  }
  key.width = (wrap || ellipsis || multiAligned) ? boxW : -1;
  key.height = ellipsis && wrap ? boxH : -1;
  if (key.width < 0) key.flags &= ~UINT(DT_CENTER | DT_RIGHT);
  std::shared_ptr<TextRun> run = FindRun(font, key);

  if (format & DT_CALCRECT) {
    rect->right = rect->left + (wrap ? std::min(boxW, run->logicalWidth) : run->logicalWidth);
    rect->bottom = rect->top + run->logicalHeight;
    return run->logicalHeight;
  }

  int x0 = rect->left + hdc->origin.x, y0 = rect->top + hdc->origin.y;
  if (key.width < 0) {
    if (format & DT_CENTER)
      x0 += (boxW - run->logicalWidth) / 2;
    else if (format & DT_RIGHT)
      x0 += boxW - run->logicalWidth;
    x0 -= run->logicalX;
  }
  if (single && (format & DT_VCENTER))
    y0 += (boxH - run->logicalHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    y0 += boxH - run->logicalHeight;

  Target t;
  if (!BeginWrite(hdc, &t)) return 0;
  RECT clip = (format & DT_NOCLIP)
                  ? t.clip
                  : RECT{rect->left + hdc->origin.x, rect->top + hdc->origin.y,
                         rect->right + hdc->origin.x, rect->bottom + hdc->origin.y};
  if (hdc->bkMode == OPAQUE) {
    RECT back{x0 + run->logicalX, y0, x0 + run->logicalX + run->logicalWidth,
              y0 + run->logicalHeight};
    if (Intersect(&back, back, clip)) FillOpaque(t, back, hdc->bkColor);
  }
  BlendRun(t, *run, x0, y0, hdc->textColor, clip);
  // Placed lower in its box, the text answers where it ends below the box's top.
  if (single && (format & (DT_VCENTER | DT_BOTTOM)))
    return y0 - (rect->top + hdc->origin.y) + run->logicalHeight;
  return run->logicalHeight;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx) {
  if (!IsDc(hdc)) return FALSE;
  Target t;
  if (!BeginWrite(hdc, &t)) return FALSE;
  RECT clip = t.clip;
  if (rect != nullptr) {
    RECT r{rect->left + hdc->origin.x, rect->top + hdc->origin.y, rect->right + hdc->origin.x,
           rect->bottom + hdc->origin.y};
    if (options & ETO_OPAQUE) FillOpaque(t, r, hdc->bkColor);
    if (options & ETO_CLIPPED) Intersect(&clip, clip, r);
  }
  if (text == nullptr || count == 0) return TRUE;
  LayoutKey key{0, Prepare(std::wstring(text, count), DT_NOPREFIX | DT_SINGLELINE), -1, -1,
                DT_NOPREFIX | DT_SINGLELINE};
  std::shared_ptr<TextRun> run = FindRun(CurrentFont(hdc), key);
  int x0 = x + hdc->origin.x - run->logicalX, y0 = y + hdc->origin.y;
  if (hdc->bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    RECT back{x0 + run->logicalX, y0, x0 + run->logicalX + run->logicalWidth,
              y0 + run->logicalHeight};
    if (Intersect(&back, back, clip)) FillOpaque(t, back, hdc->bkColor);
  }
  BlendRun(t, *run, x0, y0, hdc->textColor, clip);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  if (!IsDc(hdc) || size == nullptr || (text == nullptr && count > 0) || count < 0) return FALSE;
  LayoutKey key{0,
                Prepare(std::wstring(text != nullptr ? text : L"", size_t(count)),
                        DT_NOPREFIX | DT_SINGLELINE),
                -1, -1, DT_NOPREFIX | DT_SINGLELINE};
  std::shared_ptr<TextRun> run = FindRun(CurrentFont(hdc), key);
  size->cx = count == 0 ? 0 : run->logicalWidth;
  size->cy = run->logicalHeight;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  if (!IsDc(hdc) || metrics == nullptr) return FALSE;
  GdiFont* font = CurrentFont(hdc);
  PangoFontDescription* desc = FontDescription(font);
  LOGFONTW lf = LogFontOf(font);
  const FaceMetrics& face = MetricsOf(lf);
  double em = CharacterHeight(lf);
  PangoFontMetrics* m = pango_context_get_metrics(TextContext(), desc, nullptr);
  if (m == nullptr) return FALSE;
  *metrics = TEXTMETRICW{};
  metrics->tmAscent = LONG(std::lround(face.ascentPerEm * em));
  metrics->tmDescent = LONG(std::lround(face.descentPerEm * em));
  metrics->tmHeight = metrics->tmAscent + metrics->tmDescent;
  metrics->tmInternalLeading = std::max<LONG>(0, metrics->tmHeight - LONG(std::lround(em)));
  metrics->tmAveCharWidth = pango_font_metrics_get_approximate_char_width(m) / PANGO_SCALE;
  metrics->tmMaxCharWidth = metrics->tmAveCharWidth * 2;
  metrics->tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  pango_font_metrics_unref(m);
  return TRUE;
}

namespace gdi {

void FlushTextCache() {
  TextCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  cache.runs.clear();
  cache.order.clear();
}

std::string Utf8FromWide(const wchar_t* text, size_t count) {
  return WideToUtf8(std::wstring(text, count));
}

}  // namespace gdi
