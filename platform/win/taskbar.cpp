// The taskbar: a dark bar with the active window's title on the left, the clock on the
// right and, when a full-screen dialog asks for it, an "ok" or "done" button at the right
// edge.
#include "platform/win/taskbar.h"

#include <cstring>
#include <string>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/win/screen.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Draws the taskbar from a cached picture and handles the pen on its optional button. DrawTaskbar
// gathers the title, clock and button state into a key, renders the picture again only when that
// key differs from the last one, and paints it to the screen. PlatformSetTaskbarDoneButton sets
// the button's owner and kind, and TaskbarPen sends that owner IDOK on a completed tap. The state
// lives in the globals here, which ResetTaskbar clears.
HWND gButtonOwner = nullptr;
int gButtonKind = TASKBAR_BUTTON_NONE;
bool gButtonPressed = false;
const int kButtonWidth = 38;
// The bar is drawn into a picture of its own (a drawing-layer bitmap, which the screen's
// composition reads as a surface) only when what it shows changes.
HBITMAP gPictureBitmap = nullptr;
cairo_surface_t* gPicture = nullptr;
std::wstring gPictureKey;

bool ButtonShown() {
  // Looking the owner up each time hides the button as soon as its window is gone, without the
  // owner having to withdraw it.
  return gButtonKind != TASKBAR_BUTTON_NONE && Find(gButtonOwner);
}

std::wstring ClockText() {
  int hour = 0, minute = 0;
  GetBackend()->TimeOfDay(&hour, &minute);
  wchar_t text[8];
  // Nine hours five gives "9:05"; "23:59" with its terminator fits in the 8 characters.
  swprintf(text, 8, L"%d:%02d", hour, minute);
  return text;
}

std::wstring Title() {
  Window* w = Find(GetActiveWindow());
  if (!w) return L"";
  // An owned window without a text, such as an untitled dialog, shows its owner's title. Only one
  // step up is tried.
  if (w->text.empty() && w->owner)
    if (Window* owner = Find(w->owner)) return owner->text;
  return w->text;
}

// Tahoma of `points` (at the screen's 96 dots per inch), white, in `box`, centred vertically
// half a pixel above the middle of the bar, where the bar has always placed its texts.
void DrawBarText(HDC dc, const std::wstring& text, int points, bool bold, RECT box, UINT align) {
  box.top -= 1;
  box.bottom -= 1;
  LOGFONTW lf{};
  // Adding 36 rounds to the nearest pixel: 8 points give -804 / 72 = -11, and 9 points give -900 /
  // 72 = -12. A negative height asks for the character height, not the cell height.
  lf.lfHeight = -(points * 96 + 36) / 72;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  wcscpy(lf.lfFaceName, L"Tahoma");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), int(text.size()), &box,
            align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The font has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
}

void RenderTaskbar(cairo_t* cr, HDC dc, int width, const std::wstring& title,
                   const std::wstring& clock, bool button) {
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, PLATFORM_TASKBAR_HEIGHT);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0.20, 0.33, 0.60);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.07, 0.15, 0.35);
  cairo_set_source(cr, shade);
  cairo_rectangle(cr, 0, 0, width, PLATFORM_TASKBAR_HEIGHT);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  RECT b = PlatformTaskbarButtonRect();
  if (button) {
    cairo_set_source_rgb(cr, gButtonPressed ? 0.55 : 0.30, gButtonPressed ? 0.65 : 0.45, 0.75);
    cairo_rectangle(cr, b.left + 2, b.top + 3, b.right - b.left - 4, b.bottom - b.top - 6);
    cairo_fill(cr);
  }
  // cr and dc draw into the same pixels, so cairo must finish its pending drawing before GDI puts
  // text on top.
  cairo_surface_flush(cairo_get_target(cr));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // The right limit for the texts. At width 240 the clock box is 196 to 236 and the title ends at
  // 190; with the button starting at 202 they become 158 to 198 and 152.
  int right = width;
  if (button) {
    DrawBarText(dc, gButtonKind == TASKBAR_BUTTON_OK ? L"ok" : L"done", 8, true,
                RECT{b.left + 1, 0, b.right + 1, PLATFORM_TASKBAR_HEIGHT}, DT_CENTER);
    right = b.left;
  }
  DrawBarText(dc, clock, 8, false, RECT{right - 44, 0, right - 4, PLATFORM_TASKBAR_HEIGHT},
              DT_RIGHT);
  DrawBarText(dc, title, 9, true, RECT{6, 0, right - 50, PLATFORM_TASKBAR_HEIGHT}, DT_LEFT);
  // Tells cairo that GDI changed the pixels behind its back, so it does not go on using older
  // contents.
  cairo_surface_mark_dirty(cairo_get_target(cr));
}

}  // namespace

void ReleaseTaskbarFonts() {
  // The surface reads the bitmap's memory without owning it, so it goes before the bitmap.
  if (gPicture) cairo_surface_destroy(gPicture);
  if (gPictureBitmap) DeleteObject(gPictureBitmap);
  gPicture = nullptr;
  gPictureBitmap = nullptr;
  gPictureKey.clear();
}

void DrawTaskbar(cairo_t* cr, int width) {
  bool button = ButtonShown();
  std::wstring title = Title(), clock = ClockText();
  // Holds everything the rendering depends on, for example "240|9:05|00|Inbox" with no button. The
  // title comes last, so a "|" inside it cannot be taken for a separator.
  std::wstring key = std::to_wstring(width) + L"|" + clock + L"|" +
                     std::to_wstring(button ? gButtonKind : 0) + std::to_wstring(gButtonPressed) +
                     L"|" + title;
  if (!gPicture || key != gPictureKey) {
    ReleaseTaskbarFonts();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, the row order that cairo expects.
    info.bmiHeader.biHeight = -PLATFORM_TASKBAR_HEIGHT;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    gPictureBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Nothing is drawn this time. The picture is still null, so the next call tries again.
    if (!gPictureBitmap || !bits) return;
    gPicture =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32,
                                            width, PLATFORM_TASKBAR_HEIGHT, width * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, gPictureBitmap);
    cairo_t* pc = cairo_create(gPicture);
    RenderTaskbar(pc, dc, width, title, clock, button);
    cairo_destroy(pc);
    SelectObject(dc, old);
    DeleteDC(dc);
    gPictureKey = key;
  }
  cairo_set_source_surface(cr, gPicture, 0, 0);
  cairo_paint(cr);
}

// Pen-down arms the button, and pen-up clicks it only if the pen is still inside. Each event is
// reported as handled, also outside the button.
bool TaskbarPen(InputEvent::Kind kind, POINT p) {
  RECT b = PlatformTaskbarButtonRect();
  bool inside = ButtonShown() && PtInRect(&b, p);
  if (kind == InputEvent::PenDown) gButtonPressed = inside;
  if (kind == InputEvent::PenUp) {
    bool clicked = gButtonPressed && inside;
    // Cleared before the message is sent, because the owner's handler runs inside SendMessageW and
    // may change or remove the button.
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

using namespace win;

void PlatformSetTaskbarDoneButton(HWND owner, int kind) {
  // Owner and kind are set or cleared together: a null owner or TASKBAR_BUTTON_NONE removes the
  // button.
  gButtonOwner = kind == TASKBAR_BUTTON_NONE ? nullptr : owner;
  gButtonKind = owner ? kind : TASKBAR_BUTTON_NONE;
  MarkScreenDirty();
}

int PlatformGetTaskbarDoneButton(HWND* owner) {
  // A button whose owner no longer exists is reported as none, with a null owner.
  bool shown = ButtonShown();
  if (owner) *owner = shown ? gButtonOwner : nullptr;
  return shown ? gButtonKind : TASKBAR_BUTTON_NONE;
}

RECT PlatformTaskbarButtonRect() {
  RECT s = PlatformScreenRect();
  // On a screen 240 wide the button covers x from 202 to 240 over the full height of the bar.
  return RECT{s.right - kButtonWidth, 0, s.right, PLATFORM_TASKBAR_HEIGHT};
}
