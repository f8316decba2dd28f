// The three buttons of the title area. They are not windows: the main window draws them into
// its frame and feeds them its pen messages; a completed click (press and release inside)
// posts UM_BUTTON_CLICKED with the button's index to the main window.
#pragma once

#include <string>

#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "platform/win/win.h"

// Button indices, the wParam of UM_BUTTON_CLICKED.
#define BUTTON_ACCOUNT 0
#define BUTTON_FOLDER 1
#define BUTTON_NEW_MESSAGE 2

// Bitmap resources of the faces and of the overlays drawn while pressed or open.
#define IDB_TEXT_BUTTON_PRESSED 216
#define IDB_TEXT_BUTTON 217
#define IDB_TEXT_BUTTON_WIDE 220
#define IDB_TEXT_BUTTON_WIDE_PRESSED 221
#define IDB_ICON_BUTTON 222
#define IDB_ICON_BUTTON_OVERLAY 223
#define IDB_ICON_BUTTON_WIDE 224
#define IDB_ICON_BUTTON_WIDE_OVERLAY 225

// Longest caption kept, in characters; a longer one is cut.
#define BUTTON_CAPTION_CHARS 259

// What the main window hands a button when it (re)builds it.
struct ImageButtonDescriptor {
  HINSTANCE hInstance = nullptr;  // module of the bitmap resources
  HWND hWndParent = nullptr;      // receives the click and the pen capture
  int nIndex = 0;
  RECT rc = {0, 0, 0, 0};  // parent client coordinates; the bitmaps go at its top-left
  // Text buttons only.
  std::wstring strCaption;
  RECT rcCaption = {0, 0, 0, 0};
};

// All that a button's pixels depend on: two buttons with equal looks draw the same pixels.
// The title area keeps what it composed while the looks of its buttons stay the same.
struct ImageButtonLook {
  HINSTANCE hInstance = nullptr;
  POINT ptOrigin = {0, 0};  // where the bitmaps go
  UINT uFace = 0;
  UINT uOverlay = 0;  // drawn over the face while pressed or open; 0 for none
  BOOL bAlpha = FALSE;
  // Text buttons only; pFonts null for none. The caption's font is compared too: a table
  // made anew in the same place holds other fonts.
  const FontTable* pFonts = nullptr;
  HFONT hCaptionFont = nullptr;
  std::wstring strCaption;
  RECT rcCaption = {0, 0, 0, 0};
  COLORREF crCaption = 0;
  bool operator==(const ImageButtonLook& other) const;
  bool operator!=(const ImageButtonLook& other) const { return !(*this == other); }
};

// Draws a button of that look: the face, the overlay over it, then the caption in the
// table's 14-pixel normal font.
void DrawImageButton(HDC hdc, const ImageButtonLook& look);
// The rectangle that drawing a button of that look can touch: its bitmaps at their natural
// size and its caption rectangle. Loads the bitmaps to learn their sizes.
RECT ImageButtonDrawnRect(const ImageButtonLook& look);

class CImageButton {
 public:
  CImageButton() = default;
  CImageButton(const CImageButton&) = delete;
  CImageButton& operator=(const CImageButton&) = delete;

  // Copies the descriptor (the caption cut to BUTTON_CAPTION_CHARS).
  void Build(const ImageButtonDescriptor& desc);
  // WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP at (x, y) in the parent's client area.
  void Pen(UINT uMsg, int x, int y);

  bool IsPressed() const { return m_bPressed; }
  // Drawn like pressed while the button's dropdown is shown.
  void SetOpen(bool bOpen) { m_bOpen = bOpen; }
  bool IsOpen() const { return m_bOpen; }
  void SetLandscape(int bLandscape) { m_bLandscape = bLandscape; }
  int Landscape() const { return m_bLandscape; }
  const ImageButtonDescriptor& Descriptor() const { return m_desc; }

 protected:
  bool ShowsPressed() const { return m_bPressed || m_bOpen; }

  ImageButtonDescriptor m_desc;
  bool m_bPressed = false;
  int m_bLandscape = 1;
  bool m_bOpen = false;
};

// A skin face with a caption: the account and the folder buttons.
class CTextButton : public CImageButton {
 public:
  void SetCaption(const std::wstring& strCaption);
  void SetCaptionRect(const RECT& rc) { m_desc.rcCaption = rc; }
  const std::wstring& Caption() const { return m_desc.strCaption; }
  // Face, overlay while pressed or open, then the caption (black, white while pressed or open)
  // in the table's 14-pixel normal font.
  void Draw(HDC hdc, const FontTable& fonts) const;
  ImageButtonLook Look(const FontTable& fonts) const;
};

// A skin face without caption: the new-message button.
class CIconButton : public CImageButton {
 public:
  void Draw(HDC hdc) const;
  ImageButtonLook Look() const;
};
