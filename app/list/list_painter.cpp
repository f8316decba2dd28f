#include "app/list/list_painter.h"

#include <cwchar>
#include <string>
#include <unordered_map>

#include "app/resources/resource_ids.h"
#include "platform/win/resource.h"

namespace {

// Resource bitmaps of the list.
constexpr UINT BMP_TRACK_PORTRAIT = 201;
constexpr UINT BMP_TRACK_LANDSCAPE = 202;
constexpr UINT BMP_THUMB_BODY = 203;
constexpr UINT BMP_THUMB_LOWER = 204;
constexpr UINT BMP_THUMB_UPPER = 205;
constexpr UINT BMP_SELECTED_TALL = 206;
constexpr UINT BMP_PRESSED_TALL = 207;
constexpr UINT BMP_PRESSED_LANDSCAPE = 208;
constexpr UINT BMP_SELECTED_LANDSCAPE = 209;
constexpr UINT BMP_SELECTED = 210;
constexpr UINT BMP_PRESSED = 211;
constexpr UINT BMP_DELETE_PRESSED = 214;
constexpr UINT BMP_DELETE = 215;

constexpr COLORREF CLR_SEPARATOR = 0xE6E6E6;
constexpr COLORREF CLR_TEXT = 0x000000;
constexpr COLORREF CLR_TEXT_HIGHLIGHTED = 0xFFFFFF;
constexpr COLORREF CLR_COUNT = 0xFF0000;  // 0x00BBGGRR: pure blue

constexpr UINT ROW_TEXT_FORMAT = DT_WORD_ELLIPSIS;
constexpr UINT HINT_FORMAT = DT_CENTER | DT_WORDBREAK;
constexpr int HINT_HEIGHT = 20;
constexpr int HINT_BOX_HEIGHT = 80;
constexpr int TEXT_WEIGHT = FW_NORMAL;
// Row texts are drawn from at most this many characters.
constexpr int ROW_TEXT_CHARS = 259;
constexpr int STRING_CHARS = 260;

// Scroll bar: track and thumb column, back from the list's right edge, and the track's top
// by orientation.
constexpr int BAR_TRACK_FROM_RIGHT = 7;
constexpr int BAR_THUMB_FROM_RIGHT = 5;
constexpr int BAR_TOP_PORTRAIT = 53;
constexpr int BAR_TOP_LANDSCAPE = 47;
constexpr int BAR_THUMB_WIDTH = 4;

// Where the delete button sits in a row: back from the list's right edge, down from the
// row's top.
constexpr int DELETE_FROM_RIGHT_PORTRAIT = 60;
constexpr int DELETE_Y_PORTRAIT = 7;
constexpr int DELETE_FROM_RIGHT_LANDSCAPE = 62;
constexpr int DELETE_Y_LANDSCAPE = 0;

// The wrapper's destructor frees the fonts when the process ends, so a painter may hold a
// reference to the table for its whole life.
const FontTable& OwnFonts() {
  struct Fonts {
    FontTable table = {};
    Fonts() { CreateFontTable(table); }
    ~Fonts() { DeleteFontTable(table); }
  };
  static Fonts fonts;
  return fonts.table;
}

// The slot of an icon's file name in the list's image table; -1 for none.
int IconSlot(const std::wstring& strName) {
  // Filled once, up to the first empty name or the table's full size. emplace keeps the first slot
  // when a name occurs twice.
  static const std::unordered_map<std::wstring, int> slots = [] {
    std::unordered_map<std::wstring, int> map;
    for (int nSlot = 0; nSlot < SKIN_TABLE_SLOTS && MessageListImageNames[nSlot][0] != 0; ++nSlot)
      map.emplace(MessageListImageNames[nSlot], nSlot);
    return map;
  }();
  if (strName.empty()) return -1;
  const auto it = slots.find(strName);
  return it == slots.end() ? -1 : it->second;
}

// One text cell of a row: rectangle relative to the row's left, right and top.
struct TextCell {
  bool bFromRight;  // left and right are measured back from the list's right edge
  // In a cell measured from the left, a negative nRight means the list's right edge. In one
  // measured from the right, nLeft is the larger number, being the greater distance back.
  int nLeft, nTop, nRight, nBottom;
  // Font height handed to the text writer, not the height of the cell.
  int nHeight;
};

// Message mode: name, time, subject; account mode: title, count, detail.
struct RowTexts {
  TextCell first, count, second;
};

const RowTexts kMessagePortrait = {
    {false, 50, 5, 150, 35, 16}, {true, 80, 5, 0, 35, 16}, {false, 50, 35, -1, 55, 16}};
const RowTexts kMessageLandscape = {
    {false, 50, 5, 200, 35, 16}, {true, 100, 5, 0, 35, 16}, {false, 50, 27, -1, 45, 14}};
const RowTexts kAccountPortrait = {
    {false, 50, 5, 200, 35, 16}, {true, 50, 5, 0, 35, 16}, {false, 50, 35, -1, 53, 16}};
const RowTexts kAccountLandscape = {
    {false, 50, 5, 200, 35, 14}, {true, 100, 5, 0, 35, 14}, {false, 50, 27, -1, 45, 14}};

class CListPainter {
 public:
  // Dereferences params.pTouch at once, so it must not be null; PaintMessageList checks that
  // first. The params are kept by reference and must outlive the painter.
  CListPainter(HDC hdc, const ListPaintParams& params)
      : m_hdc(hdc),
        m_p(params),
        m_touch(*params.pTouch),
        m_rcList(params.pTouch->ListArea()),
        m_fonts(params.pFonts != nullptr ? *params.pFonts : OwnFonts()),
        m_texts(m_fonts, hdc) {}
  // The old pen goes back first because a pen must not be deleted while selected into a device
  // context. A null pen means no separator was drawn and nothing needs restoring.
  ~CListPainter() {
    if (m_hSeparatorPen == nullptr) return;
    SelectObject(m_hdc, m_hOldPen);
    DeleteObject(m_hSeparatorPen);
  }
  CListPainter(const CListPainter&) = delete;
  CListPainter& operator=(const CListPainter&) = delete;

  void Paint() {
    FillRect(m_hdc, &m_rcList, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (m_touch.RowCount() == 0) {
      PaintHint();
      return;
    }
    const int nRowHeight = m_touch.RowHeight();
    const int nOffset = static_cast<int>(m_touch.Offset());
    const int nFirst = -nOffset / nRowHeight;
    const int nRows = m_p.pRows != nullptr ? static_cast<int>(m_p.pRows->size()) : 0;
    // Every row whose top lies above the list's bottom: a row peeking in at the bottom is
    // drawn too, however little of it shows.
    for (int i = nFirst < 0 ? 0 : nFirst; i < nRows; ++i) {
      if (m_rcList.top + i * nRowHeight + nOffset >= m_rcList.bottom) break;
      PaintRow(i, (*m_p.pRows)[i]);
    }
    if (m_touch.RowCount() > m_touch.VisibleRows()) PaintScrollBar();
  }

 private:
  void PaintHint() {
    WCHAR szHint[STRING_CHARS] = {};
    if (LoadStringW(m_p.hInstance, IDS_EMPTY_FOLDER_HINT, szHint, STRING_CHARS) <= 0) return;
    // The hint box starts a quarter of the way down: an area from 0 to 240 puts it at 60 to 140.
    const int y = m_rcList.top + (m_rcList.bottom - m_rcList.top) / 4;
    RECT rc = {m_rcList.left, y, m_rcList.right, y + HINT_BOX_HEIGHT};
    DrawTableText(m_fonts, m_hdc, szHint, -1, &rc, HINT_FORMAT, CLR_TEXT, HINT_HEIGHT, TEXT_WEIGHT);
  }

  void PaintRow(int i, const MessageItem& item) {
    const int L = m_rcList.left;
    const int R = m_rcList.right;
    const int T = m_rcList.top + i * m_touch.RowHeight() + static_cast<int>(m_touch.Offset());
    const int B = T + m_touch.RowHeight();

    Separator(L, T, R);
    // This is the same y as the next row's top line; drawing it here too gives the last row a
    // closing line.
    Separator(L, B, R);

    bool bHighlighted = false;
    const bool bSelected = i == m_touch.Selection();
    if (bSelected) {
      // Starts one pixel down so that the row's top separator stays visible.
      DrawBitmap(m_hdc, L, T + 1, SelectedBitmap(), m_p.hInstance);
      bHighlighted = true;
    }
    const RECT rcRow = {L, T, R, B};
    // Drawn over the selected bitmap when both apply. A held key presses only the selected row,
    // while a pending tap presses whichever row the pen is on.
    if ((bSelected && m_touch.KeyHeld()) ||
        (m_touch.TapPending() && PtInRect(&rcRow, m_touch.PenPosition()))) {
      DrawBitmap(m_hdc, L, T + 1, PressedBitmap(), m_p.hInstance);
      bHighlighted = true;
    }

    PaintTexts(item, L, R, T, bHighlighted);
    PaintIcon(i, item, L, T, bHighlighted);
    if (!m_p.bAccountMode && m_p.bDeleteMode) PaintDeleteButton(R, T);
  }

  // A separator line, as DrawLine draws it with a solid 1-pixel pen of the separator colour.
  // One pen serves every separator of the paint: nothing else the rows draw uses the pen.
  void Separator(int x1, int y, int x2) {
    // Made at the first separator and left selected until the destructor. If creation fails, the
    // line is skipped and the next separator tries again.
    if (m_hSeparatorPen == nullptr) {
      m_hSeparatorPen = CreatePen(PS_SOLID, 1, CLR_SEPARATOR);
      if (m_hSeparatorPen == nullptr) return;
      m_hOldPen = SelectObject(m_hdc, m_hSeparatorPen);
    }
    MoveToEx(m_hdc, x1, y, nullptr);
    LineTo(m_hdc, x2, y);
  }

  // Landscape is decided first, so nLayout matters only in portrait.
  UINT SelectedBitmap() const {
    if (m_p.bLandscape) return BMP_SELECTED_LANDSCAPE;
    return m_p.nLayout == 1 ? BMP_SELECTED_TALL : BMP_SELECTED;
  }
  UINT PressedBitmap() const {
    if (m_p.bLandscape) return BMP_PRESSED_LANDSCAPE;
    return m_p.nLayout == 1 ? BMP_PRESSED_TALL : BMP_PRESSED;
  }

  void DrawCell(const TextCell& cell, const std::wstring& strText, int L, int R, int T,
                COLORREF crColor) {
    if (strText.empty()) return;
    RECT rc;
    // With L = 0, R = 240 and T = 100, the cell {true, 80, 5, 0, 35, 16} becomes {160, 105, 240,
    // 135}, and {false, 50, 35, -1, 55, 16} becomes {50, 135, 240, 155}.
    rc.left = cell.bFromRight ? R - cell.nLeft : L + cell.nLeft;
    rc.right = cell.bFromRight ? R - cell.nRight : (cell.nRight < 0 ? R : L + cell.nRight);
    rc.top = T + cell.nTop;
    rc.bottom = T + cell.nBottom;
    const int cch = static_cast<int>(strText.size()) < ROW_TEXT_CHARS
                        ? static_cast<int>(strText.size())
                        : ROW_TEXT_CHARS;
    m_texts.Draw(strText.c_str(), cch, &rc, ROW_TEXT_FORMAT, crColor, cell.nHeight, TEXT_WEIGHT);
  }

  void PaintTexts(const MessageItem& item, int L, int R, int T, bool bHighlighted) {
    const COLORREF crText = bHighlighted ? CLR_TEXT_HIGHLIGHTED : CLR_TEXT;
    if (m_p.bAccountMode) {
      const RowTexts& t = m_p.bLandscape ? kAccountLandscape : kAccountPortrait;
      DrawCell(t.first, item.strTitle, L, R, T, crText);
      // A zero or negative count draws nothing. The count keeps its own colour on a highlighted
      // row as well.
      if (item.nCount > 0) {
        WCHAR szCount[32];
        swprintf(szCount, 32, L"( %d )", static_cast<int>(item.nCount));
        DrawCell(t.count, szCount, L, R, T, CLR_COUNT);
      }
      DrawCell(t.second, item.strDetail, L, R, T, crText);
    } else {
      const RowTexts& t = m_p.bLandscape ? kMessageLandscape : kMessagePortrait;
      DrawCell(t.first, item.strName, L, R, T, crText);
      DrawCell(t.count, item.strTime, L, R, T, crText);
      DrawCell(t.second, item.strSubject, L, R, T, crText);
    }
  }

  void PaintIcon(int i, const MessageItem& item, int L, int T, bool bHighlighted) {
    if (m_p.pIcons == nullptr) return;
    const std::wstring strName =
        m_p.bAccountMode ? AccountIconName(item, static_cast<size_t>(i), m_p.pRows->size())
                         : MessageIconName(item, bHighlighted);
    const int nSlot = IconSlot(strName);
    // An empty or unknown icon name ends here, and the row simply shows no icon.
    if (nSlot < 0) return;
    // Ends at L + 48, just short of the text cells, which begin at L + 50.
    const RECT rc = {L + 5, T + 5, L + 48, T + 48};
    DrawSkinImage(*m_p.pIcons, nSlot, m_hdc, rc);
  }

  void PaintDeleteButton(int R, int T) {
    const RECT& rcMarker = m_touch.MarkerRect();
    // The marker's fourth value is its height.
    const RECT rc = {rcMarker.left, T + rcMarker.top, rcMarker.right,
                     T + rcMarker.top + rcMarker.bottom};
    const bool bPressed = m_touch.TapPending() && PtInRect(&rc, m_touch.PenPosition());
    const int x = R - (m_p.bLandscape ? DELETE_FROM_RIGHT_LANDSCAPE : DELETE_FROM_RIGHT_PORTRAIT);
    const int y = T + (m_p.bLandscape ? DELETE_Y_LANDSCAPE : DELETE_Y_PORTRAIT);
    DrawBitmapAlpha(m_hdc, x, y, bPressed ? BMP_DELETE_PRESSED : BMP_DELETE, m_p.hInstance);
  }

  void PaintScrollBar() {
    // t is negative once scrolled, so subtracting it moves the thumb down: a fraction of 0.25 and
    // an offset of -200 give t = -50, and in portrait y = 53 + 50 = 103.
    const int t = static_cast<int>(m_touch.VisibleFraction() * m_touch.Offset());
    const int nLength = static_cast<int>(m_touch.ThumbLength());
    const bool bLandscape = m_p.bLandscape != FALSE;
    // Used directly as a y coordinate of the device context, not added to the list's top.
    const int nTop = bLandscape ? BAR_TOP_LANDSCAPE : BAR_TOP_PORTRAIT;
    const int xThumb = m_rcList.right - BAR_THUMB_FROM_RIGHT;
    DrawBitmap(m_hdc, m_rcList.right - BAR_TRACK_FROM_RIGHT, nTop,
               bLandscape ? BMP_TRACK_LANDSCAPE : BMP_TRACK_PORTRAIT, m_p.hInstance);
    const int y = nTop - t;
    // The body goes first: the upper cap then covers its beginning, and the lower cap starts right
    // where it ends.
    StretchBitmap(m_hdc, xThumb, y, BAR_THUMB_WIDTH, nLength, BMP_THUMB_BODY, m_p.hInstance);
    DrawBitmap(m_hdc, xThumb, y, BMP_THUMB_UPPER, m_p.hInstance);
    DrawBitmap(m_hdc, xThumb, y + nLength, BMP_THUMB_LOWER, m_p.hInstance);
  }

  HDC m_hdc;
  const ListPaintParams& m_p;
  const CListTouch& m_touch;
  const RECT m_rcList;
  // Must stay declared before m_texts, whose constructor receives it, as members are initialised
  // in declaration order.
  const FontTable& m_fonts;
  // The row texts, one after the other as DrawTableText would draw them.
  CTableTextWriter m_texts;
  HPEN m_hSeparatorPen = nullptr;
  HGDIOBJ m_hOldPen = nullptr;
};

}  // namespace

void PaintMessageList(HDC hdc, const ListPaintParams& params) {
  if (hdc == nullptr || params.pTouch == nullptr) return;
  // The temporary dies at the end of this statement, which gives the caller back its own pen
  // before the function returns.
  CListPainter(hdc, params).Paint();
}
