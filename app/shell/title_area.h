// The title area at the top of the main window and the status strip at the bottom of the
// message page: their drawing and the texts they show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/controls/image_button.h"
#include "app/skin/offscreen_surface.h"
#include "app/skin/screen_layout.h"
#include "app/skin/skin_images.h"
#include "platform/gdi/gdi.h"

// One line, vertically centred, left-aligned, an ellipsis when it does not fit, no prefix
// processing.
#define TITLE_TEXT_FORMAT (DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER)

// Header bitmaps at their natural size.
#define IDB_HEADER_PORTRAIT 213   // 240 x 53
#define IDB_HEADER_LANDSCAPE 212  // 400 x 47

// The main window's image of the status strip.
#define STATUS_STRIP_IMAGE_SLOT 6

// The texts that name accounts and count their messages (strings 1009, 1013, 1014, 1016).
struct AccountTexts {
  std::wstring strMessages;
  std::wstring strOutlookEmail;
  std::wstring strUnread;
  std::wstring strItems;
};
AccountTexts LoadAccountTexts(HINSTANCE hInstance);

// How an account is named to the user: "Messages" for "SMS", "Outlook E-mail" for
// "ActiveSync", else its own name. Bounded.
std::wstring AccountDisplayName(const std::wstring& strAccount, const AccountTexts& texts);
// The status strip's text for nItems messages of which nUnread are unread. Bounded.
std::wstring ComposeStatusText(const std::wstring& strAccount, int nItems, int nUnread,
                               const AccountTexts& texts);

// The buttons draw themselves over the title background; the title area hands them the DC
// (transparent background, Tahoma 16 points, black text selected) and the landscape flag.
typedef std::function<void(HDC hdc, int bLandscape)> TitleButtonsPainter;

// The buttons of the title area: what each of them looks like (all that its pixels depend
// on) and the painter that draws them so.
struct TitleButtons {
  std::vector<ImageButtonLook> looks;
  TitleButtonsPainter draw;
};

// Draws the title area and the status strip of the main window. It keeps its two fonts
// from one paint to the next: a font made anew for every frame would lay its texts out
// anew as well. Over an opaque header bitmap the composed title area is kept and copied
// into the following frames until anything it was drawn from changes (header, page, title
// text, the buttons' looks, the target's format or dots per inch); the status strip over
// its opaque image likewise until its text or image changes.
class CTitleArea {
 public:
  CTitleArea() = default;
  ~CTitleArea();
  CTitleArea(const CTitleArea&) = delete;
  CTitleArea& operator=(const CTitleArea&) = delete;

  // The header bitmap of the orientation, then either the buttons (bShowButtons: the
  // message page outside delete mode) or szTitle in the title-text entry. The DC's text
  // background, colour and font are put back afterwards.
  void DrawTitleArea(HDC hdc, HINSTANCE hInstance, const CGeometryTable& geometry,
                     const ScreenLayout& layout, BOOL bShowButtons, LPCWSTR szTitle,
                     const TitleButtons& buttons);

  // The status-strip image (slot 6 of the main window's images) in the status-strip
  // entry, or a white strip when the image is missing, then szStatus in black in the
  // status-text entry. The DC's text background, colour and font are put back afterwards.
  void DrawStatusStrip(HDC hdc, const SkinImageList& images, const CGeometryTable& geometry,
                       const ScreenLayout& layout, LPCWSTR szStatus);

  // The part of rcClient that the title area and, with bStrip, the status strip do not
  // cover with opaque pixels when they are drawn next: what a frame needs to draw below
  // them. rcClient when nothing is known to be covered.
  RECT UncoveredRect(HDC hdc, HINSTANCE hInstance, const SkinImageList& images,
                     const CGeometryTable& geometry, const ScreenLayout& layout, BOOL bStrip,
                     const RECT& rcClient);

  // The strip image is kept scaled to the strip when it has no transparent pixels, and the
  // header bitmaps are kept loaded; call this when the images the strip was made from are
  // released or reloaded. The composed title area and strip go with them.
  void ForgetCachedImages();

  // How many times the title area and the status strip were composed anew (for tests:
  // frames that copy the kept picture do not count).
  int TitleCompositions() const { return m_nTitleCompositions; }
  int StripCompositions() const { return m_nStripCompositions; }

 private:
  // Tahoma of that many points, weight 400, for the DC's dots per inch.
  HFONT Font(HDC hdc, int nPoints);

  struct PointFont {
    int nPoints;
    int nDpi;
    HFONT hFont;
  };
  PointFont m_fonts[2] = {{16, 0, nullptr}, {12, 0, nullptr}};

  // The strip image scaled once into a bitmap of the strip's size, when it is opaque.
  void PrepareStrip(HDC hdc, IImage* pImage, int cx, int cy);
  BOOL DrawCachedStrip(HDC hdc, IImage* pImage, const RECT& rcStrip);
  void ForgetStrip();
  // The strip image (or white) and the text, straight into hdc.
  void DrawStripContents(HDC hdc, IImage* pImage, const RECT& rcStrip, const RECT& rcText,
                         LPCWSTR szStatus);
  struct StripCache {
    IImage* pImage = nullptr;
    int cx = 0;
    int cy = 0;
    BOOL bOpaque = FALSE;
    HDC hdc = nullptr;
    HBITMAP hbm = nullptr;
    HGDIOBJ hbmOld = nullptr;
  };
  StripCache m_strip;

  // The two header bitmaps, loaded once and kept selected into a memory DC.
  struct HeaderBitmap {
    UINT uId = 0;
    HINSTANCE hInstance = nullptr;
    HDC hdc = nullptr;
    HBITMAP hbm = nullptr;
    HGDIOBJ hbmOld = nullptr;
    int cx = 0;
    int cy = 0;
    BOOL bOpaque = FALSE;
  };
  const HeaderBitmap* LoadHeader(HDC hdc, HINSTANCE hInstance, UINT uBitmapId);
  HeaderBitmap m_headers[2];

  // Header, then the buttons or the title text, straight into hdc.
  void DrawTitleContents(HDC hdc, const HeaderBitmap* pHeader, const CGeometryTable& geometry,
                         const ScreenLayout& layout, BOOL bShowButtons, LPCWSTR szTitle,
                         const TitleButtons& buttons);

  // What a composed picture is drawn from: the kept picture serves while these stay the same.
  struct TitleSources {
    const HeaderBitmap* pHeader = nullptr;
    UINT uHeaderId = 0;
    HINSTANCE hInstance = nullptr;
    int nBits = 0;
    int nDpi = 0;
    int bLandscape = 0;
    BOOL bShowButtons = FALSE;
    std::wstring strTitle;
    RECT rcTitle = {0, 0, 0, 0};
    bool operator==(const TitleSources& other) const;
  };
  struct ComposedTitle {
    BOOL bValid = FALSE;
    TitleSources sources;
    // The buttons' looks: compared where they are, copied only when the picture is drawn.
    std::vector<ImageButtonLook> looks;
    COffscreenSurface surface;
  };
  ComposedTitle m_title;
  struct StripSources {
    IImage* pImage = nullptr;
    int nBits = 0;
    int nDpi = 0;
    RECT rcStrip = {0, 0, 0, 0};
    RECT rcText = {0, 0, 0, 0};
    std::wstring strStatus;
    bool operator==(const StripSources& other) const;
  };
  struct ComposedStrip {
    BOOL bValid = FALSE;
    StripSources sources;
    COffscreenSurface surface;
  };
  ComposedStrip m_composedStrip;
  int m_nTitleCompositions = 0;
  int m_nStripCompositions = 0;
};
