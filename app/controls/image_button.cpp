#include "app/controls/image_button.h"

#include "app/resources/ui_messages.h"
#include "platform/sys/debug.h"

namespace {

constexpr int CAPTION_PIXEL_HEIGHT = 14;
constexpr int CAPTION_WEIGHT = 400;
constexpr COLORREF CAPTION_COLOR = RGB(0, 0, 0);
constexpr COLORREF CAPTION_PRESSED_COLOR = RGB(255, 255, 255);

bool Inside(const RECT& rc, int x, int y) {
  POINT pt = {x, y};
  return PtInRect(&rc, pt) != FALSE;
}

}  // namespace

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
      if (!m_bPressed) break;
      ReleaseCapture();
      m_bPressed = false;
      if (Inside(m_desc.rc, x, y))
        PostMessageW(m_desc.hWndParent, UM_BUTTON_CLICKED, static_cast<WPARAM>(m_desc.nIndex), 0);
      break;
  }
}

void CTextButton::SetCaption(const std::wstring& strCaption) {
  m_desc.strCaption = strCaption.substr(0, BUTTON_CAPTION_CHARS);
}

void CTextButton::Draw(HDC hdc, const FontTable& fonts) const {
  const int x = m_desc.rc.left;
  const int y = m_desc.rc.top;
  DrawBitmapAlpha(hdc, x, y, m_bLandscape ? IDB_TEXT_BUTTON_WIDE : IDB_TEXT_BUTTON,
                  m_desc.hInstance);
  if (ShowsPressed())
    DrawBitmapAlpha(hdc, x, y,
                    m_bLandscape ? IDB_TEXT_BUTTON_WIDE_PRESSED : IDB_TEXT_BUTTON_PRESSED,
                    m_desc.hInstance);
  RECT rcCaption = m_desc.rcCaption;
  DrawTableText(fonts, hdc, m_desc.strCaption.c_str(), -1, &rcCaption, DT_WORD_ELLIPSIS,
                ShowsPressed() ? CAPTION_PRESSED_COLOR : CAPTION_COLOR, CAPTION_PIXEL_HEIGHT,
                CAPTION_WEIGHT);
}

void CIconButton::Draw(HDC hdc) const {
  const int x = m_desc.rc.left;
  const int y = m_desc.rc.top;
  DrawBitmap(hdc, x, y, m_bLandscape ? IDB_ICON_BUTTON_WIDE : IDB_ICON_BUTTON, m_desc.hInstance);
  if (ShowsPressed())
    DrawBitmap(hdc, x, y, m_bLandscape ? IDB_ICON_BUTTON_WIDE_OVERLAY : IDB_ICON_BUTTON_OVERLAY,
               m_desc.hInstance);
}
