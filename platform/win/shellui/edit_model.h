// The text, caret and selection of an edit control, apart from its window. Positions are
// character indices; a multi-line text keeps its line breaks as "\r\n", and no position
// falls between the two.
#pragma once

#include <string>

#include "platform/sys/types.h"

class CEditModel {
 public:
  explicit CEditModel(bool bMultiLine = false) : m_bMultiLine(bMultiLine) {}

  const std::wstring& Text() const { return m_strText; }
  // Replaces the text and puts the caret at its start, nothing selected. Line breaks of a
  // single-line text are dropped.
  void SetText(const std::wstring& strText);
  size_t SelStart() const { return m_nAnchor < m_nCaret ? m_nAnchor : m_nCaret; }
  size_t SelEnd() const { return m_nAnchor < m_nCaret ? m_nCaret : m_nAnchor; }
  size_t Caret() const { return m_nCaret; }
  bool HasSelection() const { return m_nAnchor != m_nCaret; }
  // EM_SETSEL: (0, -1) selects everything; a start of -1 only removes the selection.
  void SetSel(int nStart, int nEnd);
  // Replaces the selection (or inserts at the caret) within the text limit; the caret
  // follows the new text. Answers whether the text changed.
  bool ReplaceSel(const std::wstring& strText);
  // A typed character (WM_CHAR): printable text, Backspace, Enter in a multi-line text.
  bool TypeChar(WCHAR ch);
  // Delete, Left, Right, Home, End, Up, Down; with bShift the selection grows.
  // Answers whether the key was one of these.
  bool PressKey(UINT vk, bool bShift, bool* pbChanged);
  // Puts the caret at nPos (kept off the middle of a line break); with bShift the selection
  // grows to it.
  void MoveTo(size_t nPos, bool bShift);
  void SetLimit(size_t nLimit) { m_nLimit = nLimit; }
  size_t Limit() const { return m_nLimit; }
  bool IsMultiLine() const { return m_bMultiLine; }
  int LineCount() const;

 private:
  size_t PreviousPosition(size_t nPos) const;
  size_t NextPosition(size_t nPos) const;
  size_t LineStart(size_t nPos) const;
  size_t LineEnd(size_t nPos) const;
  size_t VerticalMove(bool bDown) const;
  void MoveCaret(size_t nPos, bool bShift);
  bool DeleteRange(size_t nStart, size_t nEnd);
  std::wstring Filter(const std::wstring& strText) const;

  std::wstring m_strText;
  size_t m_nAnchor = 0;
  size_t m_nCaret = 0;
  size_t m_nLimit = 0;  // 0: no limit
  bool m_bMultiLine;
};
