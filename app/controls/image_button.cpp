/*
 * Turns the parent's pen messages into clicks for buttons that have no window of their own, and
 * paints those buttons from bitmaps. Pen keeps the pressed flag in step with the mouse capture,
 * and the drawing side reads that flag, joined with the open flag, through ShowsPressed. Draw
 * first gathers the button's state into an ImageButtonLook and paints from that alone, so
 * comparing two looks tells whether a repaint would differ. Build has to supply the descriptor
 * before pen messages or drawing can have any effect.
 */
#include "app/controls/image_button.h"

#include "app/resources/ui_messages.h"
#include "platform/sys/debug.h"

namespace {

constexpr int CAPTION_PIXEL_HEIGHT = 14;
constexpr int CAPTION_WEIGHT = 400;
constexpr COLORREF CAPTION_COLOR = RGB(0, 0, 0);
constexpr COLORREF CAPTION_PRESSED_COLOR = RGB(255, 255, 255);

// PtInRect counts the left and top edges as inside and the right and bottom ones as outside: {10,
// 0, 60, 20} is hit at x = 10 but not at x = 60. An empty rectangle is never hit.
bool Inside(const RECT& rc, int x, int y) {
  POINT pt = {x, y};
  return PtInRect(&rc, pt) != FALSE;
}

// The bitmap's own size at (x, y); an empty rectangle there when it cannot be loaded.
RECT BitmapRect(HINSTANCE hInstance, UINT uBitmapId, POINT pt) {
  RECT rc = {pt.x, pt.y, pt.x, pt.y};
  HBITMAP hBitmap = LoadBitmapW(hInstance, MAKEINTRESOURCEW(uBitmapId));
  if (hBitmap == nullptr) return rc;
  BITMAP bm = {};
  if (GetObjectW(hBitmap, sizeof(bm), &bm) == int(sizeof(bm))) {
    rc.right = pt.x + bm.bmWidth;
    rc.bottom = pt.y + bm.bmHeight;
  }
  // Each LoadBitmapW call makes a new GDI object that the caller owns, so measuring without this
  // would leak one per call.
  DeleteObject(hBitmap);
  return rc;
}

}  // namespace

void DrawImageButton(HDC hdc, const ImageButtonLook& look) {
  const int x = look.ptOrigin.x;
  const int y = look.ptOrigin.y;
  if (look.bAlpha) {
    DrawBitmapAlpha(hdc, x, y, look.uFace, look.hInstance);
    if (look.uOverlay != 0) DrawBitmapAlpha(hdc, x, y, look.uOverlay, look.hInstance);
  } else {
    DrawBitmap(hdc, x, y, look.uFace, look.hInstance);
    if (look.uOverlay != 0) DrawBitmap(hdc, x, y, look.uOverlay, look.hInstance);
  }
  if (look.pFonts == nullptr) return;
  RECT rcCaption = look.rcCaption;
  DrawTableText(*look.pFonts, hdc, look.strCaption.c_str(), -1, &rcCaption, DT_WORD_ELLIPSIS,
                look.crCaption, CAPTION_PIXEL_HEIGHT, CAPTION_WEIGHT);
}

bool ImageButtonLook::operator==(const ImageButtonLook& other) const {
  return hInstance == other.hInstance && ptOrigin.x == other.ptOrigin.x &&
         ptOrigin.y == other.ptOrigin.y && uFace == other.uFace && uOverlay == other.uOverlay &&
         bAlpha == other.bAlpha && pFonts == other.pFonts && hCaptionFont == other.hCaptionFont &&
         crCaption == other.crCaption && EqualRect(&rcCaption, &other.rcCaption) &&
         strCaption == other.strCaption;
}

RECT ImageButtonDrawnRect(const ImageButtonLook& look) {
  RECT rc = BitmapRect(look.hInstance, look.uFace, look.ptOrigin);
  if (look.uOverlay != 0) {
    RECT rcOverlay = BitmapRect(look.hInstance, look.uOverlay, look.ptOrigin);
    // UnionRect ignores an empty rectangle, so a bitmap that could not be loaded adds nothing to
    // the result.
    UnionRect(&rc, &rc, &rcOverlay);
  }
  if (look.pFonts != nullptr) UnionRect(&rc, &rc, &look.rcCaption);
  return rc;
}

void CImageButton::Build(const ImageButtonDescriptor& desc) {
  OutputDebugStringW(L"[Call Logs button] createbutton in..\r\n");
  m_desc = desc;
  if (m_desc.strCaption.size() > BUTTON_CAPTION_CHARS)
    m_desc.strCaption.resize(BUTTON_CAPTION_CHARS);
  OutputDebugStringW(L"[Call Logs button] createbutton out..\r\n");
}

void CImageButton::Pen(UINT uMsg, int x, int y) {
  switch (uMsg) {
    case WM_LBUTTONDOWN:
      m_bPressed = Inside(m_desc.rc, x, y);
      // With the capture, moves and the release reach the parent even when the pen slides off its
      // window.
      if (m_bPressed) SetCapture(m_desc.hWndParent);
      break;
    case WM_MOUSEMOVE:
      // Leaving the button ends the press for good: coming back does not press it again.
      if (m_bPressed && !Inside(m_desc.rc, x, y)) {
        ReleaseCapture();
        m_bPressed = false;
      }
      break;
    case WM_LBUTTONUP:
      // A release that ends no press of this button must not release a capture it does not hold.
      if (!m_bPressed) break;
      ReleaseCapture();
      m_bPressed = false;
      // Tested again because the pen may lift at a point that no move message reported. The click
      // is posted, not sent, so its handler runs after Pen has returned.
      if (Inside(m_desc.rc, x, y))
        PostMessageW(m_desc.hWndParent, UM_BUTTON_CLICKED, static_cast<WPARAM>(m_desc.nIndex), 0);
      break;
  }
}

void CTextButton::SetCaption(const std::wstring& strCaption) {
  m_desc.strCaption = strCaption.substr(0, BUTTON_CAPTION_CHARS);
}

void CTextButton::Draw(HDC hdc, const FontTable& fonts) const {
  DrawImageButton(hdc, Look(fonts));
}

// The look keeps a pointer to the caller's font table, so it must not be drawn after that table is
// gone.
ImageButtonLook CTextButton::Look(const FontTable& fonts) const {
  ImageButtonLook look;
  look.hInstance = m_desc.hInstance;
  look.ptOrigin = {m_desc.rc.left, m_desc.rc.top};
  look.uFace = m_bLandscape ? IDB_TEXT_BUTTON_WIDE : IDB_TEXT_BUTTON;
  if (ShowsPressed())
    look.uOverlay = m_bLandscape ? IDB_TEXT_BUTTON_WIDE_PRESSED : IDB_TEXT_BUTTON_PRESSED;
  look.bAlpha = TRUE;
  look.pFonts = &fonts;
  look.hCaptionFont = fonts.hFonts[FontTableIndex(CAPTION_WEIGHT, CAPTION_PIXEL_HEIGHT)];
  look.strCaption = m_desc.strCaption;
  look.rcCaption = m_desc.rcCaption;
  look.crCaption = ShowsPressed() ? CAPTION_PRESSED_COLOR : CAPTION_COLOR;
  return look;
}

// bAlpha and pFonts keep their defaults, so DrawImageButton takes the DrawBitmap branch and
// returns before the caption.
ImageButtonLook CIconButton::Look() const {
  ImageButtonLook look;
  look.hInstance = m_desc.hInstance;
  look.ptOrigin = {m_desc.rc.left, m_desc.rc.top};
  look.uFace = m_bLandscape ? IDB_ICON_BUTTON_WIDE : IDB_ICON_BUTTON;
  if (ShowsPressed())
    look.uOverlay = m_bLandscape ? IDB_ICON_BUTTON_WIDE_OVERLAY : IDB_ICON_BUTTON_OVERLAY;
  return look;
}

void CIconButton::Draw(HDC hdc) const {
  DrawImageButton(hdc, Look());
}
