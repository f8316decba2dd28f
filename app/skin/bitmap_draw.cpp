// Resource bitmaps drawn opaque, with per-pixel alpha or stretched, and straight lines.
// The line drawer creates and deletes its pen within each call.
#include "app/skin/bitmap_draw.h"

#include <deque>

#include "app/skin/font_table.h"
#include "platform/win/resource.h"

namespace {

enum class BitmapMode { Copy, Alpha, Stretch };

// Resource bitmaps stay loaded, each selected into a memory DC of its own, for the thread
// that draws them: the list and the buttons draw the same few bitmaps into every frame, and
// loading one is several times the work of copying it. Resources do not change while the
// program runs; the kept bitmaps go when the thread ends.
class CLoadedBitmaps {
 public:
  struct Entry {
    HINSTANCE hModule;
    UINT uId;
    HDC hdc;
    HBITMAP hbm;
    HGDIOBJ hbmOld;
    int cx;
    int cy;
  };
  CLoadedBitmaps() = default;
  CLoadedBitmaps(const CLoadedBitmaps&) = delete;
  CLoadedBitmaps& operator=(const CLoadedBitmaps&) = delete;
  ~CLoadedBitmaps() {
    for (Entry& entry : m_entries) {
      SelectObject(entry.hdc, entry.hbmOld);
      DeleteDC(entry.hdc);
      DeleteObject(entry.hbm);
    }
  }

  // The bitmap of that resource, loaded at its first use; null when it cannot be loaded.
  const Entry* Find(HINSTANCE hModule, UINT uId, HDC hdcRef) {
    for (const Entry& entry : m_entries)
      if (entry.hModule == hModule && entry.uId == uId) return &entry;
    MemoryBitmap bitmap;
    if (!LoadMemoryBitmap(hModule, uId, hdcRef, &bitmap)) return nullptr;
    m_entries.push_back({hModule, uId, bitmap.hdc, bitmap.hbm, bitmap.hbmOld,
                         int(bitmap.bm.bmWidth), int(bitmap.bm.bmHeight)});
    return &m_entries.back();
  }

 private:
  // A few dozen at most: the skin's resource bitmaps.
  std::deque<Entry> m_entries;
};

}  // namespace

bool LoadMemoryBitmap(HINSTANCE hModule, UINT uBitmapId, HDC hdcRef, MemoryBitmap* pBitmap) {
  *pBitmap = MemoryBitmap();
  HBITMAP hbm = LoadBitmapW(hModule, MAKEINTRESOURCEW(uBitmapId));
  if (hbm == nullptr) return false;
  HDC hdcMem = CreateCompatibleDC(hdcRef);
  if (hdcMem == nullptr) {
    DeleteObject(hbm);
    return false;
  }
  GetObjectW(hbm, sizeof(pBitmap->bm), &pBitmap->bm);
  pBitmap->hdc = hdcMem;
  pBitmap->hbm = hbm;
  pBitmap->hbmOld = SelectObject(hdcMem, hbm);
  return true;
}

namespace {

CLoadedBitmaps& LoadedBitmaps() {
  thread_local CLoadedBitmaps bitmaps;
  return bitmaps;
}

BOOL DrawResourceBitmap(HDC hdc, int x, int y, int cx, int cy, UINT uBitmapId, HINSTANCE hModule,
                        BitmapMode mode) {
  const CLoadedBitmaps::Entry* pBitmap = LoadedBitmaps().Find(hModule, uBitmapId, hdc);
  if (pBitmap == nullptr) return FALSE;
  switch (mode) {
    case BitmapMode::Copy:
      return BitBlt(hdc, x, y, pBitmap->cx, pBitmap->cy, pBitmap->hdc, 0, 0, SRCCOPY);
    case BitmapMode::Alpha: {
      BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      return AlphaBlend(hdc, x, y, pBitmap->cx, pBitmap->cy, pBitmap->hdc, 0, 0, pBitmap->cx,
                        pBitmap->cy, bf);
    }
    case BitmapMode::Stretch:
      return StretchBlt(hdc, x, y, cx, cy, pBitmap->hdc, 0, 0, pBitmap->cx, pBitmap->cy, SRCCOPY);
  }
  return FALSE;
}

}  // namespace

BOOL DrawBitmap(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule) {
  return DrawResourceBitmap(hdc, x, y, 0, 0, uBitmapId, hModule, BitmapMode::Copy);
}

BOOL DrawBitmapAlpha(HDC hdc, int x, int y, UINT uBitmapId, HINSTANCE hModule) {
  return DrawResourceBitmap(hdc, x, y, 0, 0, uBitmapId, hModule, BitmapMode::Alpha);
}

BOOL StretchBitmap(HDC hdc, int x, int y, int cx, int cy, UINT uBitmapId, HINSTANCE hModule) {
  return DrawResourceBitmap(hdc, x, y, cx, cy, uBitmapId, hModule, BitmapMode::Stretch);
}

BOOL DrawLine(HDC hdc, int x1, int y1, int x2, int y2, int nPenStyle, int nPenWidth,
              COLORREF crColor) {
  HPEN hPen = CreatePen(nPenStyle, nPenWidth, crColor);
  if (hPen == nullptr) return FALSE;
  HGDIOBJ hOld = SelectObject(hdc, hPen);
  MoveToEx(hdc, x1, y1, nullptr);
  BOOL bOk = LineTo(hdc, x2, y2);
  if (hOld != nullptr) SelectObject(hdc, hOld);
  DeleteObject(hPen);
  return bOk;
}
