/*
 * Paints the title area and the status strip, directly or by way of a kept picture. Each of the
 * two draw calls gathers everything its pixels depend on, compares that with what the kept picture
 * was made from, composes into an offscreen surface when something differs, and copies the surface
 * into the frame. When the background is not known to be opaque or a surface cannot be made, the
 * same contents routine draws straight into the target instead. The loaded headers, the scaled
 * strip image and the fonts are shared between paints, and UncoveredRect reads what earlier strip
 * paints learned about opacity. Images are recognised by address, so ForgetCachedImages has to run
 * when they are released or reloaded.
 */
#include "app/shell/title_area.h"

#include <algorithm>
#include <cstdint>

#include "app/resources/resource_ids.h"
#include "app/shell/bounded_text.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "platform/win/resource.h"

namespace {

// The zeroed buffer makes a string that cannot be loaded come back as empty text. A longer string
// is cut to SHELL_TEXT_CHARS - 1 characters.
std::wstring LoadText(HINSTANCE hInstance, UINT uId) {
  WCHAR sz[SHELL_TEXT_CHARS] = {0};
  LoadStringW(hInstance, uId, sz, SHELL_TEXT_CHARS);
  return sz;
}

// The layout index does not change these entries; only the title text has one per layout.
RECT Entry(const CGeometryTable& geometry, GeometryEntry entry, const ScreenLayout& layout) {
  return geometry.Get(entry, layout.nLayout, layout.bLandscape);
}

// Transparent background, the font and black text for the drawing inside; everything is
// put back when it ends.
class CTextScope {
 public:
  CTextScope(HDC hdc, HFONT hFont) : m_hdc(hdc) {
    m_nOldBkMode = SetBkMode(hdc, TRANSPARENT);
    m_crOldText = SetTextColor(hdc, RGB(0, 0, 0));
    m_hOldFont = SelectObject(hdc, hFont);
  }
  // Deselecting the font matters beyond tidiness: Font() may later delete a kept font when the
  // dots per inch change, and a GDI font must not be deleted while a DC still has it selected.
  ~CTextScope() {
    SelectObject(m_hdc, m_hOldFont);
    SetTextColor(m_hdc, m_crOldText);
    SetBkMode(m_hdc, m_nOldBkMode);
  }
  // A copy would put the old DC state back twice, the second time possibly over later changes.
  CTextScope(const CTextScope&) = delete;
  CTextScope& operator=(const CTextScope&) = delete;

 private:
  HDC m_hdc;
  int m_nOldBkMode;
  COLORREF m_crOldText;
  HGDIOBJ m_hOldFont;
};

// A 32-bit bitmap of cx x cy in a memory DC, its pixels readable; FALSE when it cannot be
// made.
BOOL CreatePixelSurface(int cx, int cy, HDC* phdc, HBITMAP* phbm, HGDIOBJ* phbmOld,
                        uint32_t** ppBits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = cx;
  // The negative height makes the rows run from top to bottom. At 32 bits a row needs no padding,
  // so the pixels form one unbroken array of cx * cy values, which the comparison in PrepareStrip
  // relies on.
  info.bmiHeader.biHeight = -cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC hdc = CreateCompatibleDC(nullptr);
  if (hdc == nullptr) return FALSE;
  void* pBits = nullptr;
  HBITMAP hbm = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  // The outputs are written only on success. A caller that starts with null handles can therefore
  // pass them to DeletePixelSurface whatever happened here.
  if (hbm == nullptr || pBits == nullptr) {
    if (hbm != nullptr) DeleteObject(hbm);
    DeleteDC(hdc);
    return FALSE;
  }
  *phbmOld = SelectObject(hdc, hbm);
  *phdc = hdc;
  *phbm = hbm;
  *ppBits = static_cast<uint32_t*>(pBits);
  return TRUE;
}

void DeletePixelSurface(HDC hdc, HBITMAP hbm, HGDIOBJ hbmOld) {
  if (hdc == nullptr) return;
  // The bitmap has to leave the DC before it can be deleted, hence this order.
  SelectObject(hdc, hbmOld);
  DeleteDC(hdc);
  DeleteObject(hbm);
}

// The image drawn over a background of that colour, for telling whether it lets the
// background through anywhere.
void DrawImageOver(IImage* pImage, HDC hdc, int cx, int cy, COLORREF crBackground) {
  // The result of Draw is not needed: if it paints nothing, the two backgrounds stay different and
  // PrepareStrip takes the image as not opaque.
  RECT rc = {0, 0, cx, cy};
  HBRUSH hBrush = CreateSolidBrush(crBackground);
  FillRect(hdc, &rc, hBrush);
  DeleteObject(hBrush);
  pImage->Draw(hdc, &rc, nullptr);
}

// The depth of the bitmap a memory DC draws into; 0 for any other DC, whose pixels a
// composed picture is not made for.
int MemoryTargetBits(HDC hdc) {
  if (GetCurrentObject(hdc, OBJ_BITMAP) == nullptr) return 0;
  return GetDeviceCaps(hdc, BITSPIXEL);
}

// Shared edges count as inside: in a 240 x 53 header a rectangle ending at bottom 53 passes, one
// ending at 54 does not. An empty rectangle passes because nothing is drawn there, as with the
// title entry left at zeros while the buttons show.
bool Inside(const RECT& rcInner, const RECT& rcOuter) {
  if (IsRectEmpty(&rcInner)) return true;
  return rcInner.left >= rcOuter.left && rcInner.top >= rcOuter.top &&
         rcInner.right <= rcOuter.right && rcInner.bottom <= rcOuter.bottom;
}

void DeletePointFont(HFONT hFont) {
  // The stock font that stands in for a font that could not be made is not ours.
  if (hFont != nullptr && hFont != GetStockObject(SYSTEM_FONT)) DeleteObject(hFont);
}

}  // namespace

AccountTexts LoadAccountTexts(HINSTANCE hInstance) {
  AccountTexts texts;
  texts.strMessages = LoadText(hInstance, IDS_MESSAGES);
  texts.strOutlookEmail = LoadText(hInstance, IDS_OUTLOOK_EMAIL);
  texts.strUnread = LoadText(hInstance, IDS_UNREAD);
  texts.strItems = LoadText(hInstance, IDS_ITEMS);
  return texts;
}

// The two platform names are matched exactly, including case. Their texts were already limited in
// length by LoadText, so only a free account name goes through BoundText.
std::wstring AccountDisplayName(const std::wstring& strAccount, const AccountTexts& texts) {
  if (strAccount == L"SMS") return texts.strMessages;
  if (strAccount == L"ActiveSync") return texts.strOutlookEmail;
  return BoundText(strAccount);
}

// With the texts "Messages", "Items" and "Unread", the account SMS with 12 items and 3 unread
// gives "Messages 12 Items,3 Unread."; an account named Work with none unread gives "Work 12
// Items". A count of zero drops the unread part altogether.
std::wstring ComposeStatusText(const std::wstring& strAccount, int nItems, int nUnread,
                               const AccountTexts& texts) {
  bool bPlatformAccount = strAccount == L"SMS" || strAccount == L"ActiveSync";
  std::wstring strName = AccountDisplayName(strAccount, texts);
  // The platform's own accounts end their counts with a full stop; e-mail accounts do not.
  if (bPlatformAccount) {
    if (nUnread > 0)
      return FormatBounded(L"%s %d %s,%d %s.", strName.c_str(), nItems, texts.strItems.c_str(),
                           nUnread, texts.strUnread.c_str());
    return FormatBounded(L"%s %d %s.", strName.c_str(), nItems, texts.strItems.c_str());
  }
  if (nUnread > 0)
    return FormatBounded(L"%s %d %s,%d %s", strName.c_str(), nItems, texts.strItems.c_str(),
                         nUnread, texts.strUnread.c_str());
  return FormatBounded(L"%s %d %s", strName.c_str(), nItems, texts.strItems.c_str());
}

CTitleArea::~CTitleArea() {
  // ForgetCachedImages leaves the fonts alone, since they do not depend on images, so they are
  // released here.
  for (PointFont& font : m_fonts) DeletePointFont(font.hFont);
  ForgetCachedImages();
}

const CTitleArea::HeaderBitmap* CTitleArea::LoadHeader(HDC hdc, HINSTANCE hInstance,
                                                       UINT uBitmapId) {
  // Each orientation has its own slot, so turning the screen back and forth does not reload. The
  // returned pointer goes into m_headers and is only borrowed: a later load into the same slot or
  // ForgetCachedImages changes what it points to.
  HeaderBitmap& header = m_headers[uBitmapId == IDB_HEADER_LANDSCAPE ? 1 : 0];
  if (header.hdc == nullptr || header.uId != uBitmapId || header.hInstance != hInstance) {
    DeletePixelSurface(header.hdc, header.hbm, header.hbmOld);
    // The slot is emptied before loading, so a failed load leaves no dangling handles and is tried
    // again at the next call.
    header = HeaderBitmap();
    MemoryBitmap bitmap;
    if (!LoadMemoryBitmap(hInstance, uBitmapId, hdc, &bitmap)) return nullptr;
    // A 24-bit bitmap covers whatever lies below it.
    header = {uBitmapId,
              hInstance,
              bitmap.hdc,
              bitmap.hbm,
              bitmap.hbmOld,
              int(bitmap.bm.bmWidth),
              int(bitmap.bm.bmHeight),
              bitmap.bm.bmBitsPixel == 24 ? TRUE : FALSE};
  }
  return &header;
}

void CTitleArea::ForgetStrip() {
  if (m_strip.hdc != nullptr) {
    // The DC and the bitmap are tested separately because PrepareStrip can end with a DC but no
    // bitmap when CreateCompatibleBitmap fails.
    if (m_strip.hbmOld != nullptr) SelectObject(m_strip.hdc, m_strip.hbmOld);
    DeleteDC(m_strip.hdc);
  }
  if (m_strip.hbm != nullptr) DeleteObject(m_strip.hbm);
  m_strip = StripCache();
  // The composed strip contains this image, so it cannot outlive the scaled copy. Resetting its
  // sources also drops the old image pointer.
  m_composedStrip.bValid = FALSE;
  m_composedStrip.sources = StripSources();
  m_composedStrip.surface.Destroy();
}

void CTitleArea::ForgetCachedImages() {
  for (HeaderBitmap& header : m_headers) {
    DeletePixelSurface(header.hdc, header.hbm, header.hbmOld);
    header = HeaderBitmap();
  }
  // The title picture is keyed by the address of a header slot, which stays the same when another
  // bitmap is loaded into it, so it is invalidated explicitly along with the headers.
  m_title.bValid = FALSE;
  m_title.sources = TitleSources();
  m_title.surface.Destroy();
  ForgetStrip();
}

// Finds out once per image and size whether the image is opaque, and keeps a scaled copy if so. A
// negative answer, or a failure to make the surfaces, is remembered too: the key is set before the
// test, so later frames do not repeat it until the key changes or ForgetStrip runs.
void CTitleArea::PrepareStrip(HDC hdc, IImage* pImage, int cx, int cy) {
  if (m_strip.pImage != pImage || m_strip.cx != cx || m_strip.cy != cy) {
    ForgetStrip();
    m_strip.pImage = pImage;
    m_strip.cx = cx;
    m_strip.cy = cy;
    // Over black and over white: an image that shows the same on both covers whatever lies
    // below it, so its scaled copy can stand in for it.
    HDC hdcWhite = nullptr, hdcBlack = nullptr;
    HBITMAP hbmWhite = nullptr, hbmBlack = nullptr;
    HGDIOBJ hbmWhiteOld = nullptr, hbmBlackOld = nullptr;
    uint32_t* pWhite = nullptr;
    uint32_t* pBlack = nullptr;
    // If the first surface fails the second is not attempted; its handles stay null and the
    // cleanup below skips them.
    if (CreatePixelSurface(cx, cy, &hdcWhite, &hbmWhite, &hbmWhiteOld, &pWhite) &&
        CreatePixelSurface(cx, cy, &hdcBlack, &hbmBlack, &hbmBlackOld, &pBlack)) {
      DrawImageOver(pImage, hdcWhite, cx, cy, RGB(255, 255, 255));
      DrawImageOver(pImage, hdcBlack, cx, cy, RGB(0, 0, 0));
      // One see-through pixel is enough to fail: a half-transparent black one comes out mid-grey
      // over white but stays black over black.
      bool bOpaque = std::equal(pWhite, pWhite + size_t(cx) * size_t(cy), pBlack);
      // Kept in the destination's own format, so that drawing it is a plain copy.
      if (bOpaque) {
        m_strip.hdc = CreateCompatibleDC(hdc);
        m_strip.hbm = m_strip.hdc != nullptr ? CreateCompatibleBitmap(hdc, cx, cy) : nullptr;
        if (m_strip.hbm != nullptr) {
          m_strip.hbmOld = SelectObject(m_strip.hdc, m_strip.hbm);
          // The white surface serves as the source because both surfaces are now known to be
          // equal. bOpaque becomes true only if this copy succeeds, so an earlier failure leaves
          // the image to be drawn directly.
          m_strip.bOpaque = BitBlt(m_strip.hdc, 0, 0, cx, cy, hdcWhite, 0, 0, SRCCOPY);
        }
      }
    }
    DeletePixelSurface(hdcWhite, hbmWhite, hbmWhiteOld);
    DeletePixelSurface(hdcBlack, hbmBlack, hbmBlackOld);
  }
}

// FALSE tells DrawStripContents to paint the strip white. An image that is not opaque is drawn and
// scaled afresh each time, since what lies below must show through.
BOOL CTitleArea::DrawCachedStrip(HDC hdc, IImage* pImage, const RECT& rcStrip) {
  int cx = rcStrip.right - rcStrip.left;
  int cy = rcStrip.bottom - rcStrip.top;
  if (cx <= 0 || cy <= 0) return FALSE;
  PrepareStrip(hdc, pImage, cx, cy);
  if (!m_strip.bOpaque) return SUCCEEDED(pImage->Draw(hdc, &rcStrip, nullptr));
  return BitBlt(hdc, rcStrip.left, rcStrip.top, cx, cy, m_strip.hdc, 0, 0, SRCCOPY);
}

// Only the sizes listed in m_fonts are kept; another size gets the system font. A change of dots
// per inch replaces the font in its entry. The result stays owned by this object, so callers must
// not delete it.
HFONT CTitleArea::Font(HDC hdc, int nPoints) {
  int nDpi = GetDeviceCaps(hdc, LOGPIXELSY);
  for (PointFont& font : m_fonts) {
    if (font.nPoints != nPoints) continue;
    if (font.hFont == nullptr || font.nDpi != nDpi) {
      DeletePointFont(font.hFont);
      font.hFont = CreatePointFont(hdc, nPoints, L"Tahoma", FW_NORMAL);
      font.nDpi = nDpi;
    }
    return font.hFont;
  }
  return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void CTitleArea::DrawTitleContents(HDC hdc, const HeaderBitmap* pHeader,
                                   const CGeometryTable& geometry, const ScreenLayout& layout,
                                   BOOL bShowButtons, LPCWSTR szTitle,
                                   const TitleButtons& buttons) {
  // The header sits at the origin both in a frame and in the kept surface, so the same coordinates
  // serve for both targets.
  if (pHeader != nullptr) BitBlt(hdc, 0, 0, pHeader->cx, pHeader->cy, pHeader->hdc, 0, 0, SRCCOPY);
  CTextScope scope(hdc, Font(hdc, 16));
  // With the buttons showing, the title text is left out even when there is no painter.
  if (bShowButtons) {
    if (buttons.draw) buttons.draw(hdc, layout.bLandscape);
    return;
  }
  if (szTitle == nullptr) return;
  RECT rcTitle = Entry(geometry, GEO_TITLE_TEXT, layout);
  std::wstring strTitle = BoundText(szTitle);
  DrawTextW(hdc, strTitle.c_str(), -1, &rcTitle, TITLE_TEXT_FORMAT);
}

// The slot address alone would not reveal a reloaded header, so the resource id and module are
// compared as well.
bool CTitleArea::TitleSources::operator==(const TitleSources& other) const {
  return pHeader == other.pHeader && uHeaderId == other.uHeaderId && hInstance == other.hInstance &&
         nBits == other.nBits && nDpi == other.nDpi && bLandscape == other.bLandscape &&
         bShowButtons == other.bShowButtons && strTitle == other.strTitle &&
         EqualRect(&rcTitle, &other.rcTitle);
}

bool CTitleArea::StripSources::operator==(const StripSources& other) const {
  return pImage == other.pImage && nBits == other.nBits && nDpi == other.nDpi &&
         EqualRect(&rcStrip, &other.rcStrip) && EqualRect(&rcText, &other.rcText) &&
         strStatus == other.strStatus;
}

void CTitleArea::DrawTitleArea(HDC hdc, HINSTANCE hInstance, const CGeometryTable& geometry,
                               const ScreenLayout& layout, BOOL bShowButtons, LPCWSTR szTitle,
                               const TitleButtons& buttons) {
  const UINT uHeaderId = layout.bLandscape ? IDB_HEADER_LANDSCAPE : IDB_HEADER_PORTRAIT;
  const HeaderBitmap* pHeader = LoadHeader(hdc, hInstance, uHeaderId);
  const int nBits = MemoryTargetBits(hdc);
  // Only what an opaque header covers can be kept: anything else shows what lies below.
  // Buttons that do not say what they look like are drawn every time.
  const bool bUnknownButtons = bShowButtons && buttons.draw && buttons.looks.empty();
  if (pHeader == nullptr || !pHeader->bOpaque || nBits == 0 || bUnknownButtons) {
    m_title.bValid = FALSE;
    DrawTitleContents(hdc, pHeader, geometry, layout, bShowButtons, szTitle, buttons);
    return;
  }
  const BOOL bTitle = !bShowButtons && szTitle != nullptr;
  TitleSources sources;
  sources.pHeader = pHeader;
  sources.uHeaderId = uHeaderId;
  sources.hInstance = hInstance;
  sources.nBits = nBits;
  sources.nDpi = GetDeviceCaps(hdc, LOGPIXELSY);
  sources.bLandscape = layout.bLandscape;
  sources.bShowButtons = bShowButtons;
  // The title counts as a source only when it is drawn. While the buttons show, a changed title
  // therefore does not cause a new composition.
  if (bTitle) {
    sources.strTitle = BoundText(szTitle);
    sources.rcTitle = Entry(geometry, GEO_TITLE_TEXT, layout);
  }
  static const std::vector<ImageButtonLook> kNoLooks;
  // Both choices are existing vectors, so the reference binds without copying the looks for every
  // frame.
  const std::vector<ImageButtonLook>& looks =
      bShowButtons && buttons.draw ? buttons.looks : kNoLooks;
  if (!m_title.bValid || !(m_title.sources == sources) || m_title.looks != looks) {
    m_title.bValid = FALSE;
    // The picture holds the header's rectangle: everything drawn must lie inside it.
    const RECT rcHeader = {0, 0, pHeader->cx, pHeader->cy};
    bool bInside = Inside(sources.rcTitle, rcHeader);
    for (const ImageButtonLook& look : looks)
      bInside = bInside && Inside(ImageButtonDrawnRect(look), rcHeader);
    COffscreenSurface& surface = m_title.surface;
    // The surface is reused while size and colour depth fit; going from the 240 x 53 header to the
    // 400 x 47 one makes a new one. The depth compared is that of the last composition, so
    // m_title.sources must not be overwritten before this point.
    if (bInside && (surface.GetDC() == nullptr || surface.Width() != pHeader->cx ||
                    surface.Height() != pHeader->cy || m_title.sources.nBits != nBits)) {
      surface.Destroy();
      if (!surface.Create(hdc, pHeader->cx, pHeader->cy)) surface.Destroy();
    }
    if (!bInside || surface.GetDC() == nullptr) {
      DrawTitleContents(hdc, pHeader, geometry, layout, bShowButtons, szTitle, buttons);
      return;
    }
    DrawTitleContents(surface.GetDC(), pHeader, geometry, layout, bShowButtons, szTitle, buttons);
    ++m_nTitleCompositions;
    // Marked valid only after drawing, so the early returns above cannot leave an outdated picture
    // in use.
    m_title.bValid = TRUE;
    m_title.sources = std::move(sources);
    m_title.looks = looks;
  }
  BitBlt(hdc, 0, 0, pHeader->cx, pHeader->cy, m_title.surface.GetDC(), 0, 0, SRCCOPY);
}

void CTitleArea::DrawStripContents(HDC hdc, IImage* pImage, const RECT& rcStrip, const RECT& rcText,
                                   LPCWSTR szStatus) {
  CTextScope scope(hdc, Font(hdc, 12));
  // Without its image the strip stays plain white, and its counts are still read.
  if (pImage == nullptr || !DrawCachedStrip(hdc, pImage, rcStrip))
    FillRect(hdc, &rcStrip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Without a status text the strip is still painted, just bare.
  if (szStatus == nullptr) return;
  RECT rc = rcText;
  std::wstring strStatus = BoundText(szStatus);
  DrawTextW(hdc, strStatus.c_str(), -1, &rc, TITLE_TEXT_FORMAT);
}

void CTitleArea::DrawStatusStrip(HDC hdc, const SkinImageList& images,
                                 const CGeometryTable& geometry, const ScreenLayout& layout,
                                 LPCWSTR szStatus) {
  const RECT rcStrip = Entry(geometry, GEO_STATUS_STRIP, layout);
  const RECT rcText = Entry(geometry, GEO_STATUS_TEXT, layout);
  IImage* pImage = images.Find(STATUS_STRIP_IMAGE_SLOT);
  const int nBits = MemoryTargetBits(hdc);
  const int cx = rcStrip.right - rcStrip.left;
  const int cy = rcStrip.bottom - rcStrip.top;
  // The strip is kept composed only over its opaque image, with its text inside it.
  if (pImage == nullptr || nBits == 0 || cx <= 0 || cy <= 0 || !Inside(rcText, rcStrip)) {
    m_composedStrip.bValid = FALSE;
    DrawStripContents(hdc, pImage, rcStrip, rcText, szStatus);
    return;
  }
  StripSources sources;
  sources.pImage = pImage;
  sources.nBits = nBits;
  sources.nDpi = GetDeviceCaps(hdc, LOGPIXELSY);
  sources.rcStrip = rcStrip;
  sources.rcText = rcText;
  if (szStatus != nullptr) sources.strStatus = BoundText(szStatus);
  ComposedStrip& composed = m_composedStrip;
  // The strip image must still be the prepared one, because the composed picture was built on its
  // opaque copy.
  const bool bSame =
      composed.bValid && composed.sources == sources && m_strip.pImage == pImage && m_strip.bOpaque;
  if (!bSame) {
    composed.bValid = FALSE;
    // Learns whether the image is opaque (and scales it) first.
    PrepareStrip(hdc, pImage, cx, cy);
    if (!m_strip.bOpaque) {
      DrawStripContents(hdc, pImage, rcStrip, rcText, szStatus);
      return;
    }
    COffscreenSurface& surface = composed.surface;
    if (surface.GetDC() == nullptr || surface.Width() != cx || surface.Height() != cy ||
        composed.sources.nBits != nBits) {
      surface.Destroy();
      if (!surface.Create(hdc, cx, cy)) surface.Destroy();
    }
    if (surface.GetDC() == nullptr) {
      DrawStripContents(hdc, pImage, rcStrip, rcText, szStatus);
      return;
    }
    // Drawn at its place in the frame, moved to the picture's origin.
    POINT ptOld;
    // With a strip at left 0 and top 300, a pixel meant for y = 300 lands on y = 0 of the surface.
    // The old origin is put back because the final copy reads the surface from 0, 0.
    SetViewportOrgEx(surface.GetDC(), -rcStrip.left, -rcStrip.top, &ptOld);
    DrawStripContents(surface.GetDC(), pImage, rcStrip, rcText, szStatus);
    SetViewportOrgEx(surface.GetDC(), ptOld.x, ptOld.y, nullptr);
    ++m_nStripCompositions;
    composed.bValid = TRUE;
    composed.sources = std::move(sources);
  }
  BitBlt(hdc, rcStrip.left, rcStrip.top, cx, cy, composed.surface.GetDC(), 0, 0, SRCCOPY);
}

// Cuts covered bands off the top and bottom of the client rectangle. With a 240 x 320 client, a
// 240 x 53 opaque header and a strip from 300 to 320, rows 53 to 300 remain. The header may be
// loaded here, but the strip image is not prepared, so before its first paint the bottom stays
// uncut.
RECT CTitleArea::UncoveredRect(HDC hdc, HINSTANCE hInstance, const SkinImageList& images,
                               const CGeometryTable& geometry, const ScreenLayout& layout,
                               BOOL bStrip, const RECT& rcClient) {
  RECT rc = rcClient;
  const UINT uHeaderId = layout.bLandscape ? IDB_HEADER_LANDSCAPE : IDB_HEADER_PORTRAIT;
  const HeaderBitmap* pHeader = LoadHeader(hdc, hInstance, uHeaderId);
  // The header is copied to the top-left corner at its own size.
  if (pHeader != nullptr && pHeader->bOpaque && rc.left >= 0 && rc.right <= pHeader->cx &&
      rc.top >= 0)
    rc.top = std::max<LONG>(rc.top, pHeader->cy);
  const RECT rcStrip = Entry(geometry, GEO_STATUS_STRIP, layout);
  IImage* pImage = images.Find(STATUS_STRIP_IMAGE_SLOT);
  // Only a strip image already known to be opaque at this size.
  if (bStrip && pImage != nullptr && m_strip.pImage == pImage && m_strip.bOpaque &&
      m_strip.cx == rcStrip.right - rcStrip.left && m_strip.cy == rcStrip.bottom - rcStrip.top &&
      rcStrip.left <= rc.left && rcStrip.right >= rc.right && rcStrip.bottom >= rc.bottom)
    rc.bottom = std::min<LONG>(rc.bottom, rcStrip.top);
  // In a very low window the two bands can overlap: a top of 53 and a bottom of 40 become an empty
  // rectangle at 53 rather than an inverted one.
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}
