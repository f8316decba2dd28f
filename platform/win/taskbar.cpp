// The taskbar: a dark bar with the active window's title on the left, the clock on the
// right and, when a full-screen dialog asks for it, an "ok" or "done" button at the right
// edge.
#include "platform/win/taskbar.h"

#include <pango/pangocairo.h>

#include <ctime>
#include <string>

#include "platform/backend/clock.h"
#include "platform/backend/headless.h"
#include "platform/sys/text.h"
#include "platform/win/screen.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

HWND gButtonOwner = nullptr;
int gButtonKind = TASKBAR_BUTTON_NONE;
bool gButtonPressed = false;
const int kButtonWidth = 38;
// The bar is drawn into a picture of its own only when what it shows changes; the fonts
// used for that are given back at once, so nothing of fontconfig stays referenced.
cairo_surface_t* gPicture = nullptr;
std::string gPictureKey;

bool ButtonShown() {
  return gButtonKind != TASKBAR_BUTTON_NONE && Find(gButtonOwner);
}

// Headless screens show a clock that follows the virtual clock from 12:00, so frames are
// the same on every run.
std::string ClockText() {
  int hour, minute;
  if (GetHeadlessBackend()) {
    uint64_t minutes = PlatformClockNowMs() / 60000;
    hour = int((12 + minutes / 60) % 24);
    minute = int(minutes % 60);
  } else {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    hour = local.tm_hour;
    minute = local.tm_min;
  }
  char text[8];
  snprintf(text, sizeof text, "%d:%02d", hour, minute);
  return text;
}

std::wstring Title() {
  Window* w = Find(GetActiveWindow());
  if (!w) return L"";
  if (w->text.empty() && w->owner)
    if (Window* owner = Find(w->owner)) return owner->text;
  return w->text;
}

PangoContext* gFonts = nullptr;  // while the bar's picture is drawn

void DrawText(cairo_t* cr, const std::string& text, const char* font, double x, double width,
              PangoAlignment align) {
  pango_cairo_update_context(cr, gFonts);
  PangoLayout* layout = pango_layout_new(gFonts);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text.c_str(), -1);
  pango_layout_set_width(layout, int(width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(layout, align);
  int w, h;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_move_to(cr, x, (PLATFORM_TASKBAR_HEIGHT - h) / 2.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

void RenderTaskbar(cairo_t* cr, int width, const std::string& title, const std::string& clock,
                   bool button) {
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, PLATFORM_TASKBAR_HEIGHT);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0.20, 0.33, 0.60);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.07, 0.15, 0.35);
  cairo_set_source(cr, shade);
  cairo_rectangle(cr, 0, 0, width, PLATFORM_TASKBAR_HEIGHT);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  double right = width;
  if (button) {
    RECT b = PlatformTaskbarButtonRect();
    cairo_set_source_rgb(cr, gButtonPressed ? 0.55 : 0.30, gButtonPressed ? 0.65 : 0.45, 0.75);
    cairo_rectangle(cr, b.left + 2, b.top + 3, b.right - b.left - 4, b.bottom - b.top - 6);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    DrawText(cr, gButtonKind == TASKBAR_BUTTON_OK ? "ok" : "done", "Tahoma Bold 8", b.left,
             b.right - b.left, PANGO_ALIGN_CENTER);
    right = b.left;
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  DrawText(cr, clock, "Tahoma 8", right - 44, 40, PANGO_ALIGN_RIGHT);
  DrawText(cr, title, "Tahoma Bold 9", 6, right - 56, PANGO_ALIGN_LEFT);
}

void ReleaseTaskbarFonts() {
  if (gPicture) cairo_surface_destroy(gPicture);
  gPicture = nullptr;
  gPictureKey.clear();
}

void DrawTaskbar(cairo_t* cr, int width) {
  bool button = ButtonShown();
  std::string title = WideToUtf8(Title()), clock = ClockText();
  std::string key = std::to_string(width) + "|" + clock + "|" +
                    std::to_string(button ? gButtonKind : 0) + std::to_string(gButtonPressed) +
                    "|" + title;
  if (!gPicture || key != gPictureKey) {
    ReleaseTaskbarFonts();
    gPicture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, PLATFORM_TASKBAR_HEIGHT);
    cairo_t* pc = cairo_create(gPicture);
    PangoFontMap* fonts = pango_cairo_font_map_new();
    gFonts = pango_font_map_create_context(fonts);
    RenderTaskbar(pc, width, title, clock, button);
    g_object_unref(gFonts);
    gFonts = nullptr;
    g_object_unref(fonts);
    cairo_destroy(pc);
    gPictureKey = key;
  }
  cairo_set_source_surface(cr, gPicture, 0, 0);
  cairo_paint(cr);
}

bool TaskbarPen(InputEvent::Kind kind, POINT p) {
  RECT b = PlatformTaskbarButtonRect();
  bool inside = ButtonShown() && PtInRect(&b, p);
  if (kind == InputEvent::PenDown) gButtonPressed = inside;
  if (kind == InputEvent::PenUp) {
    bool clicked = gButtonPressed && inside;
    gButtonPressed = false;
    MarkScreenDirty();
    if (clicked) SendMessageW(gButtonOwner, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    return true;
  }
  MarkScreenDirty();
  return true;
}

void ResetTaskbar() {
  ReleaseTaskbarFonts();
  gButtonOwner = nullptr;
  gButtonKind = TASKBAR_BUTTON_NONE;
  gButtonPressed = false;
}

}  // namespace win

// Fontconfig (and the desktop bus library, which SDL uses for its input methods) keep some of what
// it allocates while reading its configuration until the process ends, unreachable; leak checking
// of sanitizer builds passes over it (weak: the drawing layer or a test may name the same
// suppression).
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

using namespace win;

void PlatformSetTaskbarDoneButton(HWND owner, int kind) {
  gButtonOwner = kind == TASKBAR_BUTTON_NONE ? nullptr : owner;
  gButtonKind = owner ? kind : TASKBAR_BUTTON_NONE;
  MarkScreenDirty();
}

int PlatformGetTaskbarDoneButton(HWND* owner) {
  bool shown = ButtonShown();
  if (owner) *owner = shown ? gButtonOwner : nullptr;
  return shown ? gButtonKind : TASKBAR_BUTTON_NONE;
}

RECT PlatformTaskbarButtonRect() {
  RECT s = PlatformScreenRect();
  return RECT{s.right - kButtonWidth, 0, s.right, PLATFORM_TASKBAR_HEIGHT};
}
