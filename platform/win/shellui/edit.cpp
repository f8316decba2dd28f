// The edit control window: a CEditModel drawn with the shell's control font, one line
// scrolled sideways to keep the caret in view, or wrapped lines scrolled up and down.
#include "platform/win/shellui/edit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/shellui/edit_model.h"
#include "platform/win/shellui/look.h"

namespace {

const int kPadding = 3;
const int kDragDistance = 6;  // pixels the pen moves before a press becomes a drag
// The scroll bar of a multi-line control with WS_VSCROLL: its width, kept free of text
// whether or not the text is long enough to show it, so lines wrap alike either way.
const int kBarWidth = 4;
const int kMinThumb = 8;
const COLORREF kTrackColor = RGB(226, 229, 235);

// One per window, made in WM_CREATE and freed in WM_DESTROY. The model holds text, caret and
// selection; the rest is what the window needs to draw, scroll and follow the pen.
struct EditState {
  explicit EditState(bool bMultiLine) : model(bMultiLine) {}
  CEditModel model;
  bool bFocused = false;
  bool bReadOnly = false;
  bool bPassword = false;
  // Set while painting, when the caret would fall outside the text area; PositionAt adds it back
  // to turn a pen position into a text offset.
  int nScrollX = 0;          // one line: pixels scrolled left
  // May be out of range for a moment after a drag; PlaceFirstLine corrects it before it is used
  // for drawing.
  int nFirstLine = 0;        // many lines: the top visual line
  bool bFollowCaret = true;  // the next paint scrolls the caret into view
  // The pen on a multi-line control: a drag scrolls, a tap places the caret.
  bool bPenDown = false;
  // Once set it stays set until the next press, so a pen that returns to its starting point still
  // ends a drag and not a tap.
  bool bDragged = false;
  // A drag is measured from the press and not from the last move, so the remainders of the
  // division by the line height do not add up.
  int nPenStartY = 0;
  int nPenStartLine = 0;
};

// Allocated on first use and not destroyed at exit, so a window still alive then finds the map
// intact.
std::map<HWND, std::unique_ptr<EditState>>& States() {
  static auto* states = new std::map<HWND, std::unique_ptr<EditState>>;
  return *states;
}

// Null for messages that arrive before WM_CREATE or after WM_DESTROY; EditProc hands those to
// DefWindowProcW.
EditState* StateOf(HWND hwnd) {
  auto found = States().find(hwnd);
  return found != States().end() ? found->second.get() : nullptr;
}

// What the control shows: the text, or one bullet per character of a password.
std::wstring DisplayText(const EditState& state) {
  // Both forms have the same length, so a caret or selection index from the model fits the
  // displayed string without conversion.
  if (!state.bPassword) return state.model.Text();
  return std::wstring(state.model.Text().size(), L'\u2022');
}

// A half-open range of the displayed text. At a soft wrap nEnd equals the next line's nStart; at a
// line break the next line starts two characters further on.
struct VisualLine {
  size_t nStart;
  size_t nEnd;  // without the line break
};

// Painting, hit testing and scrolling all divide or multiply by this one height, so they must keep
// sharing it.
int LineHeight() {
  return 16;
}

bool HasScrollBar(HWND hwnd) {
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  return (style & ES_MULTILINE) != 0 && (style & WS_VSCROLL) != 0;
}

RECT TextArea(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  InflateRect(&rc, -kPadding, -kPadding);
  if (HasScrollBar(hwnd)) rc.right -= kBarWidth;
  return rc;
}

// Wraps the text at word boundaries to the width; a word wider than the line is broken.
std::vector<VisualLine> WrapLines(HDC hdc, const std::wstring& text, int nWidth) {
  std::vector<VisualLine> lines;
  size_t nLineStart = 0;
  while (true) {
    // The model stores breaks as "\r\n", so finding the '\r' is enough. In "ab\r\ncd" the break is
    // at 2, which gives the lines {0, 2} and {4, 6}.
    size_t nBreak = text.find(L'\r', nLineStart);
    size_t nHardEnd = nBreak == std::wstring::npos ? text.size() : nBreak;
    size_t nStart = nLineStart;
    // Runs at least once, so an empty line still gets an entry and the result holds at least one
    // line, even for empty text. PositionAt relies on that when it indexes the last line.
    do {
      size_t nEnd = nStart;
      size_t nLastSpace = std::wstring::npos;
      // Measures the whole run from the line's start each time and stops at the first character
      // that no longer fits.
      while (nEnd < nHardEnd && shellui::TextWidth(hdc, text.c_str() + nStart,
                                                   static_cast<int>(nEnd - nStart + 1)) <= nWidth) {
        if (text[nEnd] == L' ') nLastSpace = nEnd;
        ++nEnd;
      }
      // The space stays at the end of the upper line. If "one tw" is all that fits of "one two",
      // nEnd goes back from 6 to 4 and the lines are {0, 4} and {4, 7}.
      if (nEnd < nHardEnd && nLastSpace != std::wstring::npos) nEnd = nLastSpace + 1;
      // Without this step a width too small for one character would leave nEnd at nStart and the
      // loop would not end.
      if (nEnd == nStart && nEnd < nHardEnd) ++nEnd;  // at least one character per line
      lines.push_back({nStart, nEnd});
      nStart = nEnd;
    } while (nStart < nHardEnd);
    if (nBreak == std::wstring::npos) break;
    // Steps over both characters of the break. When the text ends with a break this is the text's
    // size, and the next round adds the empty last line where the caret can stand.
    nLineStart = nBreak + 2;
  }
  return lines;
}

// The last line that starts at or before the position: a position at a soft wrap belongs to
// the line it starts.
size_t LineOfPosition(const std::vector<VisualLine>& lines, size_t nPos) {
  size_t nLine = 0;
  while (nLine + 1 < lines.size() && lines[nLine + 1].nStart <= nPos) ++nLine;
  return nLine;
}

// The wrapped lines and how many whole ones fit the text area, both good only for the text and
// window size they were computed from.
struct Layout {
  std::vector<VisualLine> lines;
  int nVisible;
};

Layout LayOut(HDC hdc, HWND hwnd, const EditState& state) {
  RECT area = TextArea(hwnd);
  Layout layout;
  layout.lines = WrapLines(hdc, DisplayText(state), area.right - area.left);
  layout.nVisible = (area.bottom - area.top) / LineHeight();
  // A control lower than one line still counts as showing one, so the scroll arithmetic keeps the
  // caret's own line at the top.
  if (layout.nVisible < 1) layout.nVisible = 1;
  return layout;
}

// Keeps the top line in range and, after a caret move, the caret line in view.
void PlaceFirstLine(EditState& state, const Layout& layout) {
  // The request is used up here, so a later paint leaves the view where a drag has put it.
  if (state.bFollowCaret) {
    int nCaretLine = static_cast<int>(LineOfPosition(layout.lines, state.model.Caret()));
    if (nCaretLine < state.nFirstLine) state.nFirstLine = nCaretLine;
    if (nCaretLine >= state.nFirstLine + layout.nVisible)
      state.nFirstLine = nCaretLine - layout.nVisible + 1;
    state.bFollowCaret = false;
  }
  // Negative when the text is shorter than the view. The test against zero must therefore come
  // last: 2 lines in a view of 4 give -2, which then becomes 0.
  int nLast = static_cast<int>(layout.lines.size()) - layout.nVisible;
  if (state.nFirstLine > nLast) state.nFirstLine = nLast;
  if (state.nFirstLine < 0) state.nFirstLine = 0;
}

// One line of text from nStart to nEnd at (x, y), the selected part highlighted.
void DrawRuns(HDC hdc, const EditState& state, const std::wstring& text, size_t nStart, size_t nEnd,
              int x, int y) {
  size_t nSelFrom = state.model.SelStart();
  size_t nSelTo = state.model.SelEnd();
  // A control without the focus keeps its selection in the model but draws the text plain.
  bool bShowSelection = state.bFocused && nSelFrom != nSelTo;
  // Borders of three runs: before, inside and after the selection. With no selection to show, the
  // first run is the whole line and the other two are empty.
  size_t cuts[] = {nStart, nEnd, nEnd, nEnd};
  if (bShowSelection) {
    cuts[1] = nSelFrom < nStart ? nStart : (nSelFrom > nEnd ? nEnd : nSelFrom);
    cuts[2] = nSelTo < nStart ? nStart : (nSelTo > nEnd ? nEnd : nSelTo);
  }
  int nX = x;
  for (int run = 0; run < 3; ++run) {
    size_t nFrom = cuts[run];
    size_t nTo = cuts[run + 1];
    if (nTo <= nFrom) continue;
    int nWidth = shellui::TextWidth(hdc, text.c_str() + nFrom, static_cast<int>(nTo - nFrom));
    RECT rc = {nX, y, nX + nWidth, y + LineHeight()};
    bool bSelected = run == 1;
    if (bSelected) shellui::FillSolid(hdc, rc, shellui::kHighlightColor);
    SetTextColor(hdc, bSelected ? shellui::kHighlightTextColor : shellui::kTextColor);
    // Widened only after the highlight is filled, so the fill keeps to the measured width.
    rc.right += 2;  // room for the last glyph's overhang
    DrawTextW(hdc, text.c_str() + nFrom, static_cast<int>(nTo - nFrom), &rc,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    nX += nWidth;
  }
}

// The caret is a one-pixel bar drawn as part of the paint, so moving it takes an InvalidateRect.
void DrawCaret(HDC hdc, int x, int y) {
  RECT rc = {x, y + 1, x + 1, y + LineHeight() - 1};
  shellui::FillSolid(hdc, rc, shellui::kTextColor);
}

void PaintSingleLine(HDC hdc, HWND hwnd, EditState& state) {
  RECT area = TextArea(hwnd);
  const std::wstring text = DisplayText(state);
  int nCaretX = shellui::TextWidth(hdc, text.c_str(), static_cast<int>(state.model.Caret()));
  int nWidth = area.right - area.left;
  if (nCaretX - state.nScrollX > nWidth - 1) state.nScrollX = nCaretX - nWidth + 1;
  if (nCaretX < state.nScrollX) state.nScrollX = nCaretX;
  int y = area.top + (area.bottom - area.top - LineHeight()) / 2;
  IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
  DrawRuns(hdc, state, text, 0, text.size(), area.left - state.nScrollX, y);
  if (state.bFocused && !state.bReadOnly) DrawCaret(hdc, area.left + nCaretX - state.nScrollX, y);
}

// The bar at the right edge, inside the border, when the text is longer than the control:
// its thumb as long as the part in view and as far down as the top line.
void PaintScrollBar(HDC hdc, HWND hwnd, const EditState& state, const Layout& layout) {
  int nLines = static_cast<int>(layout.lines.size());
  if (!HasScrollBar(hwnd) || nLines <= layout.nVisible) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT track = {rc.right - 1 - kBarWidth, rc.top + 1, rc.right - 1, rc.bottom - 1};
  int nTrack = track.bottom - track.top;
  if (nTrack <= 0) return;
  shellui::FillSolid(hdc, track, kTrackColor);
  int nThumb = std::max(kMinThumb, nTrack * layout.nVisible / nLines);
  nThumb = std::min(nThumb, nTrack);
  int nTop = track.top + (nTrack - nThumb) * state.nFirstLine / (nLines - layout.nVisible);
  RECT thumb = {track.left, nTop, track.right, nTop + nThumb};
  shellui::FillSolid(hdc, thumb, shellui::kBorderColor);
}

void PaintMultiLine(HDC hdc, HWND hwnd, EditState& state) {
  RECT area = TextArea(hwnd);
  const std::wstring text = DisplayText(state);
  Layout layout = LayOut(hdc, hwnd, state);
  const std::vector<VisualLine>& lines = layout.lines;
  PlaceFirstLine(state, layout);
  PaintScrollBar(hdc, hwnd, state, layout);
  int nCaretLine = static_cast<int>(LineOfPosition(lines, state.model.Caret()));
  IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
  for (int i = state.nFirstLine; i < static_cast<int>(lines.size()); ++i) {
    int y = area.top + (i - state.nFirstLine) * LineHeight();
    if (y >= area.bottom) break;
    DrawRuns(hdc, state, text, lines[i].nStart, lines[i].nEnd, area.left, y);
    if (state.bFocused && !state.bReadOnly && i == nCaretLine) {
      size_t nStart = lines[i].nStart;
      int nX = shellui::TextWidth(hdc, text.c_str() + nStart,
                                  static_cast<int>(state.model.Caret() - nStart));
      DrawCaret(hdc, area.left + nX, y);
    }
  }
}

void Paint(HWND hwnd, EditState& state) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Covers the whole client area, which is why WM_ERASEBKGND can answer 1 and invalidation asks
  // for no erase.
  shellui::FillSolid(hdc, rc, RGB(255, 255, 255));
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER)
    shellui::FrameSolid(hdc, rc, state.bFocused ? shellui::kHighlightColor : shellui::kBorderColor);
  // Selected before any measuring, since wrapping and caret offsets depend on the font in the
  // device context.
  HGDIOBJ oldFont = SelectObject(hdc, shellui::ControlFont());
  SetBkMode(hdc, TRANSPARENT);
  if (state.model.IsMultiLine())
    PaintMultiLine(hdc, hwnd, state);
  else
    PaintSingleLine(hdc, hwnd, state);
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

// SendMessageW returns only after the parent has handled the notification, so the control's state
// must be up to date before this is called.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent != nullptr)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Keeps the window system's copy of the text current, for GetWindowTextW and FindWindowW.
void Changed(HWND hwnd, EditState& state, bool bTextChanged) {
  // The common end of an edit or caret move: the next paint scrolls to the caret. EN_CHANGE goes
  // out last, so a parent that reads the text in its handler gets the new one.
  state.bFollowCaret = true;
  if (bTextChanged)
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.model.Text().c_str()));
  InvalidateRect(hwnd, nullptr, FALSE);
  if (bTextChanged) Notify(hwnd, EN_CHANGE);
}

// The position in text[nStart, nEnd) nearest to the pixel offset nTarget.
size_t NearestInLine(HDC hdc, const std::wstring& text, size_t nStart, size_t nEnd, int nTarget) {
  // The border between two positions is the middle of the character between them. With 8-pixel
  // characters offset 3 gives the first position and 5 the second. Offsets left of the line give
  // nStart, those beyond it nEnd.
  size_t nBest = nStart;
  int nPrevious = 0;
  for (size_t i = nStart + 1; i <= nEnd; ++i) {
    int nWidth = shellui::TextWidth(hdc, text.c_str() + nStart, static_cast<int>(i - nStart));
    if (nTarget >= (nPrevious + nWidth) / 2) nBest = i;
    nPrevious = nWidth;
  }
  return nBest;
}

// The caret position nearest to the pen.
size_t PositionAt(HWND hwnd, const EditState& state, int x, int y) {
  // Has to measure with the same font, displayed text and width as the paint, or the caret would
  // land beside the character under the pen.
  HDC hdc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(hdc, shellui::ControlFont());
  const std::wstring text = DisplayText(state);
  RECT area = TextArea(hwnd);
  size_t nPos;
  if (state.model.IsMultiLine()) {
    std::vector<VisualLine> lines = WrapLines(hdc, text, area.right - area.left);
    // Counts from the line now at the top. A pen above the area takes that top line, and one below
    // the text takes the last line.
    int nLine = state.nFirstLine + (y - area.top) / LineHeight();
    if (y < area.top) nLine = state.nFirstLine;
    if (nLine >= static_cast<int>(lines.size())) nLine = static_cast<int>(lines.size()) - 1;
    const VisualLine& line = lines[static_cast<size_t>(nLine < 0 ? 0 : nLine)];
    nPos = NearestInLine(hdc, text, line.nStart, line.nEnd, x - area.left);
  } else {
    nPos = NearestInLine(hdc, text, 0, text.size(), x - area.left + state.nScrollX);
  }
  SelectObject(hdc, oldFont);
  ReleaseDC(hwnd, hdc);
  return nPos;
}

// Up and Down in a multi-line control go to the wrapped line above or below, as near as
// can be to the caret's column.
void MoveVertically(HWND hwnd, EditState& state, bool bDown, bool bShift) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(hdc, shellui::ControlFont());
  const std::wstring text = DisplayText(state);
  Layout layout = LayOut(hdc, hwnd, state);
  size_t nCaret = state.model.Caret();
  int nLine = static_cast<int>(LineOfPosition(layout.lines, nCaret));
  // On the first or last line there is no target and the caret stays, but Changed still scrolls it
  // back into view.
  int nTarget = nLine + (bDown ? 1 : -1);
  if (nTarget >= 0 && nTarget < static_cast<int>(layout.lines.size())) {
    const VisualLine& from = layout.lines[static_cast<size_t>(nLine)];
    const VisualLine& to = layout.lines[static_cast<size_t>(nTarget)];
    // The column is a pixel offset taken afresh from the caret at each key press, so passing
    // through a short line loses the earlier column.
    int nX =
        shellui::TextWidth(hdc, text.c_str() + from.nStart, static_cast<int>(nCaret - from.nStart));
    size_t nPos = NearestInLine(hdc, text, to.nStart, to.nEnd, nX);
    // A soft-wrapped line ends where the next begins; stay on the line itself.
    if (nPos == to.nEnd && nTarget + 1 < static_cast<int>(layout.lines.size()) &&
        layout.lines[static_cast<size_t>(nTarget) + 1].nStart == to.nEnd && nPos > to.nStart)
      --nPos;
    state.model.MoveTo(nPos, bShift);
  }
  SelectObject(hdc, oldFont);
  ReleaseDC(hwnd, hdc);
  Changed(hwnd, state, false);
}

// A read-only text is read, not edited: Up and Down scroll it a line, Page Up and Page Down
// a page (less a line, kept in view), Home and End to its top and its end. False for other
// keys.
bool ScrollByKey(HWND hwnd, EditState& state, WPARAM vk) {
  if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT && vk != VK_HOME &&
      vk != VK_END)
    return false;
  HDC hdc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(hdc, shellui::ControlFont());
  Layout layout = LayOut(hdc, hwnd, state);
  SelectObject(hdc, oldFont);
  ReleaseDC(hwnd, hdc);
  PlaceFirstLine(state, layout);
  int nPage = std::max(1, layout.nVisible - 1);
  int nFirst = state.nFirstLine;
  if (vk == VK_UP) nFirst -= 1;
  if (vk == VK_DOWN) nFirst += 1;
  if (vk == VK_PRIOR) nFirst -= nPage;
  if (vk == VK_NEXT) nFirst += nPage;
  if (vk == VK_HOME) nFirst = 0;
  if (vk == VK_END) nFirst = static_cast<int>(layout.lines.size());
  state.nFirstLine = nFirst;
  PlaceFirstLine(state, layout);
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

// One line places the caret at the press. Many lines wait for the release, because only then is it
// known whether the press was a tap or a drag.
void OnPenDown(HWND hwnd, EditState& state, int x, int y) {
  SetFocus(hwnd);
  if (!state.model.IsMultiLine()) {
    int nPos = static_cast<int>(PositionAt(hwnd, state, x, y));
    state.model.SetSel(nPos, nPos);
    Changed(hwnd, state, false);
    return;
  }
  // With the capture, moves and the release arrive even when the pen leaves the control.
  SetCapture(hwnd);
  state.bPenDown = true;
  state.bDragged = false;
  state.nPenStartY = y;
  state.nPenStartLine = state.nFirstLine;
}

// A drag of a multi-line control scrolls its text with the pen.
void OnPenMove(HWND hwnd, EditState& state, int y) {
  if (!state.bPenDown) return;
  // Positive when the pen moves up, which scrolls towards later lines.
  int nDistance = state.nPenStartY - y;
  if (!state.bDragged && (nDistance > kDragDistance || nDistance < -kDragDistance))
    state.bDragged = true;
  if (!state.bDragged) return;
  // Whole lines only: a pen 40 pixels above its start moves the view 40 / 16 = 2 lines. The range
  // is not checked here; PlaceFirstLine does it in the next paint.
  int nFirstLine = state.nPenStartLine + nDistance / LineHeight();
  if (nFirstLine == state.nFirstLine) return;
  state.nFirstLine = nFirstLine;
  // Otherwise a caret move still waiting for its paint would pull the view back to the caret.
  state.bFollowCaret = false;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void OnPenUp(HWND hwnd, EditState& state, int x, int y) {
  if (!state.bPenDown) return;
  state.bPenDown = false;
  // Releases the capture only if this window still holds it, so another window's capture is left
  // alone.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (state.bDragged) return;
  int nPos = static_cast<int>(PositionAt(hwnd, state, x, y));
  state.model.SetSel(nPos, nPos);
  Changed(hwnd, state, false);
}

LRESULT GetText(const EditState& state, WPARAM maxCount, LPARAM buffer) {
  LPWSTR out = reinterpret_cast<LPWSTR>(buffer);
  // maxCount includes the terminating zero. A buffer of 5 gets "abcd" from "abcdef" and the answer
  // is 4.
  if (out == nullptr || maxCount == 0) return 0;
  size_t nCopied = state.model.Text().size();
  if (nCopied > maxCount - 1) nCopied = maxCount - 1;
  state.model.Text().copy(out, nCopied);
  out[nCopied] = 0;
  return static_cast<LRESULT>(nCopied);
}

// Applies a waiting caret scroll before answering, so the result is right even if the control has
// not painted since the last change.
int FirstVisibleLine(HWND hwnd, EditState& state) {
  if (!state.model.IsMultiLine()) return 0;
  HDC hdc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(hdc, shellui::ControlFont());
  PlaceFirstLine(state, LayOut(hdc, hwnd, state));
  SelectObject(hdc, oldFont);
  ReleaseDC(hwnd, hdc);
  return state.nFirstLine;
}

LRESULT OnEditMessage(HWND hwnd, EditState& state, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_SETSEL:
      state.model.SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
      Changed(hwnd, state, false);
      return 0;
    case EM_GETFIRSTVISIBLELINE:
      return FirstVisibleLine(hwnd, state);
    case EM_GETSEL: {
      DWORD nStart = static_cast<DWORD>(state.model.SelStart());
      DWORD nEnd = static_cast<DWORD>(state.model.SelEnd());
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = nStart;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = nEnd;
      // Each half holds 16 bits; positions above 65535 come back whole only through the two
      // pointers.
      return MAKELRESULT(nStart, nEnd);
    }
    case EM_REPLACESEL: {
      LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
      // A null text counts as empty and so deletes the selection. Read-only is not tested: it
      // holds back the user's typing and Delete, not the program's messages.
      Changed(hwnd, state, state.model.ReplaceSel(text != nullptr ? text : L""));
      return 0;
    }
    case EM_LIMITTEXT:
      state.model.SetLimit(wParam);
      return 0;
    case EM_GETLINECOUNT:
      return state.model.LineCount();
    case EM_SETREADONLY:
      state.bReadOnly = wParam != 0;
      return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT OnMessage(HWND hwnd, EditState& state, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      state.model.SetText(lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      state.nScrollX = 0;
      state.nFirstLine = 0;
      state.bFollowCaret = true;
      DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.model.Text().c_str()));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case WM_GETTEXT:
      return GetText(state, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(state.model.Text().size());
    case WM_CHAR:
      if (!state.bReadOnly) Changed(hwnd, state, state.model.TypeChar(static_cast<WCHAR>(wParam)));
      return 0;
    case WM_KEYDOWN: {
      bool bChanged = false;
      if (wParam == VK_DELETE && state.bReadOnly) return 0;
      if (state.bReadOnly && state.model.IsMultiLine() && ScrollByKey(hwnd, state, wParam))
        return 0;
      if ((wParam == VK_UP || wParam == VK_DOWN) && state.model.IsMultiLine()) {
        MoveVertically(hwnd, state, wParam == VK_DOWN, GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      if (!state.model.PressKey(static_cast<UINT>(wParam), GetKeyState(VK_SHIFT) < 0, &bChanged))
        return DefWindowProcW(hwnd, msg, wParam, lParam);
      Changed(hwnd, state, bChanged);
      return 0;
    }
    case WM_LBUTTONDOWN:
      OnPenDown(hwnd, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnPenMove(hwnd, state, GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnPenUp(hwnd, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      state.bFocused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, state.bFocused ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return OnEditMessage(hwnd, state, msg, wParam, lParam);
}

// Creates the state from the window's style and title, then looks it up for each later message.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto state = std::make_unique<EditState>((cs->style & ES_MULTILINE) != 0);
    state->bReadOnly = (cs->style & ES_READONLY) != 0;
    // Bullets are for a single line only; with ES_MULTILINE the password style is ignored.
    state->bPassword = (cs->style & ES_PASSWORD) != 0 && !(cs->style & ES_MULTILINE);
    state->model.SetText(cs->lpszName != nullptr ? cs->lpszName : L"");
    States()[hwnd] = std::move(state);
    return 0;
  }
  EditState* state = StateOf(hwnd);
  if (state == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_DESTROY) {
    // Frees the state, so the pointer found above must not be used after this line.
    States().erase(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return OnMessage(hwnd, *state, msg, wParam, lParam);
}

}  // namespace

void PlatformRegisterEditClass() {
  WNDCLASSW wc = {};
  // A second registration is skipped, so several users may call this in any order.
  if (GetClassInfoW(nullptr, EDIT_CLASS_NAME, &wc)) return;
  wc.lpfnWndProc = EditProc;
  wc.lpszClassName = EDIT_CLASS_NAME;
  RegisterClassW(&wc);
}
