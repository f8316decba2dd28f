/*
 * Keeps an edit control's text with an anchor and a caret, the two ends of the selection. Incoming
 * text passes through Filter, and positions step over a line break as a whole, so the other
 * methods can count on complete "\r\n" pairs. Typed characters enter through TypeChar and keys
 * through PressKey, ending in ReplaceSel, DeleteRange or MoveCaret. Both edits leave the caret
 * where the change ended with nothing selected, and their answer tells the window whether to
 * report a change.
 */
#include "platform/win/shellui/edit_model.h"

#include "platform/win/win.h"

namespace {

const wchar_t kLineBreak[] = L"\r\n";

}  // namespace

// On many lines "a\rb\n\nc" becomes "a\r\nb\r\n\r\nc"; on one line it becomes "abc". A "\r\n" pair
// is taken in one step so that it counts as one break.
std::wstring CEditModel::Filter(const std::wstring& strText) const {
  // Any line break ("\r\n", "\n" or "\r") becomes "\r\n", or is dropped on one line.
  std::wstring result;
  result.reserve(strText.size());
  for (size_t i = 0; i < strText.size(); ++i) {
    wchar_t ch = strText[i];
    if (ch == L'\r' || ch == L'\n') {
      if (ch == L'\r' && i + 1 < strText.size() && strText[i + 1] == L'\n') ++i;
      if (m_bMultiLine) result += kLineBreak;
      continue;
    }
    result += ch;
  }
  return result;
}

// The limit is not applied here. A longer text stays whole, and ReplaceSel then finds no room for
// more.
void CEditModel::SetText(const std::wstring& strText) {
  m_strText = Filter(strText);
  m_nAnchor = m_nCaret = 0;
}

// nStart becomes the anchor and nEnd the caret, each cut to the text's length; they may come in
// reverse, since SelStart and SelEnd sort them. In "a\r\nb" position 2 moves back to 1, before the
// break.
void CEditModel::SetSel(int nStart, int nEnd) {
  size_t nLength = m_strText.size();
  if (nStart < 0) {
    m_nAnchor = m_nCaret;
    return;
  }
  size_t nFrom = static_cast<size_t>(nStart) < nLength ? static_cast<size_t>(nStart) : nLength;
  size_t nTo =
      (nEnd < 0 || static_cast<size_t>(nEnd) > nLength) ? nLength : static_cast<size_t>(nEnd);
  // Never split a line break.
  if (nFrom > 0 && nFrom < nLength && m_strText[nFrom] == L'\n') --nFrom;
  if (nTo > 0 && nTo < nLength && m_strText[nTo] == L'\n') --nTo;
  m_nAnchor = nFrom;
  m_nCaret = nTo;
}

bool CEditModel::ReplaceSel(const std::wstring& strText) {
  std::wstring strInsert = Filter(strText);
  size_t nStart = SelStart();
  size_t nEnd = SelEnd();
  // The selected characters make room for new ones. With a limit of 10 and 2 of 8 characters
  // selected, 6 are kept and 4 may be inserted.
  size_t nKept = m_strText.size() - (nEnd - nStart);
  if (m_nLimit > 0 && nKept + strInsert.size() > m_nLimit) {
    size_t nRoom = m_nLimit > nKept ? m_nLimit - nKept : 0;
    strInsert.resize(nRoom);
    // The cut may fall inside a "\r\n"; the '\r' left alone is dropped to keep breaks whole.
    if (!strInsert.empty() && strInsert.back() == L'\r') strInsert.pop_back();
  }
  if (strInsert.empty() && nStart == nEnd) return false;
  m_strText.replace(nStart, nEnd - nStart, strInsert);
  m_nAnchor = m_nCaret = nStart + strInsert.size();
  return true;
}

bool CEditModel::DeleteRange(size_t nStart, size_t nEnd) {
  // An empty range is no change: Backspace at the start of the text or Delete at its end.
  if (nStart >= nEnd) return false;
  m_strText.erase(nStart, nEnd - nStart);
  m_nAnchor = m_nCaret = nStart;
  return true;
}

bool CEditModel::TypeChar(WCHAR ch) {
  // Tested before the control characters below, which would otherwise swallow Backspace.
  if (ch == VK_BACK) {
    if (HasSelection()) return DeleteRange(SelStart(), SelEnd());
    return DeleteRange(PreviousPosition(m_nCaret), m_nCaret);
  }
  if (ch == L'\r' || ch == L'\n') return m_bMultiLine && ReplaceSel(kLineBreak);
  if (ch < 0x20 || ch == 0x7F) return false;
  return ReplaceSel(std::wstring(1, ch));
}

// Goes back over "\r\n" in one step, so one Backspace joins two lines.
size_t CEditModel::PreviousPosition(size_t nPos) const {
  if (nPos == 0) return 0;
  if (nPos >= 2 && m_strText[nPos - 1] == L'\n' && m_strText[nPos - 2] == L'\r') return nPos - 2;
  return nPos - 1;
}

size_t CEditModel::NextPosition(size_t nPos) const {
  if (nPos >= m_strText.size()) return m_strText.size();
  if (m_strText[nPos] == L'\r' && nPos + 1 < m_strText.size() && m_strText[nPos + 1] == L'\n')
    return nPos + 2;
  return nPos + 1;
}

size_t CEditModel::LineStart(size_t nPos) const {
  // At position 0 there is nothing to search, and nPos - 1 would wrap round to a huge index.
  size_t found = nPos == 0 ? std::wstring::npos : m_strText.rfind(L'\n', nPos - 1);
  return found == std::wstring::npos ? 0 : found + 1;
}

size_t CEditModel::LineEnd(size_t nPos) const {
  size_t found = m_strText.find(L'\r', nPos);
  return found == std::wstring::npos ? m_strText.size() : found;
}

int CEditModel::LineCount() const {
  int nLines = 1;
  for (wchar_t ch : m_strText)
    if (ch == L'\n') ++nLines;
  return nLines;
}

// Works on lines between breaks and counts columns in characters. In "abcd\r\nef" Down from
// position 4 aims at 6 + 4 = 10 and is held to the line's end at 8.
size_t CEditModel::VerticalMove(bool bDown) const {
  size_t nStart = LineStart(m_nCaret);
  size_t nColumn = m_nCaret - nStart;
  size_t nTarget;
  if (bDown) {
    size_t nEnd = LineEnd(m_nCaret);
    if (nEnd >= m_strText.size()) return m_strText.size();
    nTarget = nEnd + 2;
  } else {
    if (nStart == 0) return 0;
    // nStart - 2 is the '\r' that ends the line above, so LineStart from there finds that line's
    // beginning.
    nTarget = LineStart(nStart - 2);
  }
  size_t nTargetEnd = LineEnd(nTarget);
  return nTarget + nColumn < nTargetEnd ? nTarget + nColumn : nTargetEnd;
}

void CEditModel::MoveTo(size_t nPos, bool bShift) {
  if (nPos > m_strText.size()) nPos = m_strText.size();
  if (nPos > 0 && nPos < m_strText.size() && m_strText[nPos] == L'\n') --nPos;
  MoveCaret(nPos, bShift);
}

void CEditModel::MoveCaret(size_t nPos, bool bShift) {
  m_nCaret = nPos;
  // With Shift the anchor stays behind, and the selection is what lies between it and the caret.
  if (!bShift) m_nAnchor = nPos;
}

bool CEditModel::PressKey(UINT vk, bool bShift, bool* pbChanged) {
  bool bChanged = false;
  switch (vk) {
    case VK_DELETE:
      bChanged = HasSelection() ? DeleteRange(SelStart(), SelEnd())
                                : DeleteRange(m_nCaret, NextPosition(m_nCaret));
      break;
    case VK_LEFT:
      // Without Shift a selection collapses to its near edge instead of the caret moving one step.
      MoveCaret(HasSelection() && !bShift ? SelStart() : PreviousPosition(m_nCaret), bShift);
      break;
    case VK_RIGHT:
      MoveCaret(HasSelection() && !bShift ? SelEnd() : NextPosition(m_nCaret), bShift);
      break;
    case VK_HOME:
      MoveCaret(LineStart(m_nCaret), bShift);
      break;
    case VK_END:
      MoveCaret(LineEnd(m_nCaret), bShift);
      break;
    case VK_UP:
    case VK_DOWN:
      if (!m_bMultiLine) return false;
      MoveCaret(VerticalMove(vk == VK_DOWN), bShift);
      break;
    default:
      return false;
  }
  if (pbChanged != nullptr) *pbChanged = bChanged;
  return true;
}
