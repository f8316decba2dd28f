/*
 * Pairs a memory DC with a bitmap and takes both down again. Create overwrites the handles it
 * finds, so a surface that already exists has to go through Destroy first.
 */
#include "app/skin/offscreen_surface.h"

BOOL COffscreenSurface::Destroy() {
  if (m_hdc == nullptr && m_hbm == nullptr) return TRUE;
  BOOL ok = TRUE;
  if (m_hdc != nullptr) {
    // GDI does not delete a bitmap that is selected into a DC, so the original one goes back in
    // first.
    SelectObject(m_hdc, m_hbmOld);
    if (!DeleteDC(m_hdc)) ok = FALSE;
  }
  if (m_hbm != nullptr && !DeleteObject(m_hbm)) ok = FALSE;
  m_hdc = nullptr;
  m_hbm = nullptr;
  m_hbmOld = nullptr;
  m_cx = m_cy = 0;
  return ok;
}

BOOL COffscreenSurface::Create(HDC hdcRef, int cx, int cy) {
  m_hdc = CreateCompatibleDC(hdcRef);
  if (m_hdc == nullptr) return FALSE;
  // The bitmap is made from hdcRef, since a new memory DC is monochrome until a bitmap is
  // selected. It has at least 1 x 1 pixel, while Width and Height report the size asked for.
  m_hbm = CreateCompatibleBitmap(hdcRef, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
  if (m_hbm == nullptr) {
    DeleteDC(m_hdc);
    m_hdc = nullptr;
    return FALSE;
  }
  m_hbmOld = SelectObject(m_hdc, m_hbm);
  m_cx = cx;
  m_cy = cy;
  return TRUE;
}
