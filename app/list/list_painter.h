// Draws the message list's area: white ground, the visible rows (separators, selected and
// pressed backgrounds, texts, icon, the delete button in delete mode), the scroll bar, or the
// hint of an empty list. The same code paints the main window's frame and the two pages of
// an account slide.
#pragma once

#include <vector>

#include "app/list/message_item.h"
#include "app/scroll/list_touch.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "app/skin/skin_images.h"
#include "platform/win/win.h"

struct ListPaintParams {
  HINSTANCE hInstance = nullptr;  // bitmap resources and the hint string
  int nLayout = 1;
  BOOL bLandscape = FALSE;
  BOOL bAccountMode = FALSE;
  BOOL bDeleteMode = FALSE;
  const std::vector<MessageItem>* pRows = nullptr;
  const CListTouch* pTouch = nullptr;     // scroll state, geometry, pen and key state
  const SkinImageList* pIcons = nullptr;  // the list's icon catalogue
  // The process-wide Tahoma fonts; null: the painter's own table, made on first use.
  const FontTable* pFonts = nullptr;
};

// The caller holds the list's lock for the rows while this runs.
void PaintMessageList(HDC hdc, const ListPaintParams& params);
