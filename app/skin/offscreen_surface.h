// A memory device context with a bitmap of a fixed size selected into it: the main window's
// frame buffer and the two page snapshots of the slide.
#pragma once

#include "platform/gdi/gdi.h"

class COffscreenSurface {
 public:
  COffscreenSurface() = default;
  COffscreenSurface(const COffscreenSurface&) = delete;
  COffscreenSurface& operator=(const COffscreenSurface&) = delete;
  ~COffscreenSurface() { Destroy(); }

  // Deletes the current surface; a surface that does not exist yet is nothing to delete.
  // FALSE when deleting failed.
  BOOL Destroy();
  // A new surface of the given size, compatible with hdcRef.
  BOOL Create(HDC hdcRef, int cx, int cy);

  HDC GetDC() const { return m_hdc; }
  int Width() const { return m_cx; }
  int Height() const { return m_cy; }

 private:
  HDC m_hdc = nullptr;
  HBITMAP m_hbm = nullptr;
  HGDIOBJ m_hbmOld = nullptr;
  int m_cx = 0;
  int m_cy = 0;
};
