/*
 * Exercises CEditModel, the text, caret and selection logic, without a window. The tests set a
 * text, feed it keys through PressKey and characters through TypeChar, and compare the resulting
 * text and caret. A default model holds one line; one built with true keeps line breaks, each
 * stored as two characters that the caret treats as one.
 */
#include "platform/win/shellui/edit_model.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"

namespace {

void Type(CEditModel& edit, const std::wstring& text) {
  for (wchar_t ch : text) edit.TypeChar(ch);
}

TEST(EditModelTest, TypingReplacesTheSelectionAndBackspaceDeletes) {
  CEditModel edit;
  edit.SetText(L"Inbox");
  EXPECT_EQ(edit.Caret(), 0u);
  edit.SetSel(0, -1);
  EXPECT_EQ(edit.SelStart(), 0u);
  EXPECT_EQ(edit.SelEnd(), 5u);
  // The first character replaces the selected "Inbox"; the others are inserted behind it.
  Type(edit, L"Work");
  EXPECT_EQ(edit.Text(), L"Work");
  EXPECT_FALSE(edit.HasSelection());
  edit.TypeChar(VK_BACK);
  EXPECT_EQ(edit.Text(), L"Wor");
  edit.SetSel(0, -1);
  edit.TypeChar(VK_BACK);
  EXPECT_EQ(edit.Text(), L"");
  EXPECT_FALSE(edit.TypeChar(VK_BACK)) << "nothing before the caret";
  EXPECT_FALSE(edit.TypeChar(L'\r')) << "one line takes no Enter";
  // The Escape character is refused, not inserted as text.
  EXPECT_FALSE(edit.TypeChar(0x1B));
}

TEST(EditModelTest, CaretKeysAndDelete) {
  struct Case {
    const wchar_t* text;
    std::vector<UINT> keys;
    bool shift;
    const wchar_t* typed;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"abc", {VK_END, VK_LEFT}, false, L"X", L"abXc"},
      {L"abc", {VK_RIGHT, VK_DELETE}, false, L"", L"ac"},
      {L"abc", {VK_END, VK_DELETE}, false, L"", L"abc"},
      {L"abc", {VK_END, VK_HOME}, false, L"X", L"Xabc"},
      {L"abc", {VK_RIGHT, VK_END}, true, L"X", L"aX"},  // Shift+End selects "bc"
  };
  for (const Case& c : cases) {
    CEditModel edit;
    edit.SetText(c.text);
    // Shift is held for keys equal to the last one. In the last row Right moves to 1 unshifted and
    // Shift+End selects 1 to 3. The test compares key codes, not positions, so a row that repeats
    // its last key would hold Shift for each of them.
    for (UINT vk : c.keys) edit.PressKey(vk, c.shift && vk == c.keys.back(), nullptr);
    Type(edit, c.typed);
    EXPECT_EQ(edit.Text(), c.expected) << c.text << " then " << c.keys.size() << " keys";
  }
}

TEST(EditModelTest, MultiLineKeepsLineBreaksWhole) {
  CEditModel edit(true);
  edit.SetText(L"one\ntwo");
  EXPECT_EQ(edit.Text(), L"one\r\ntwo");
  EXPECT_EQ(edit.LineCount(), 2);
  edit.PressKey(VK_END, false, nullptr);   // end of "one"
  edit.PressKey(VK_DOWN, false, nullptr);  // same column of "two": its end
  // Three characters, two for the break and three more: 3 + 2 + 3 = 8.
  EXPECT_EQ(edit.Caret(), 8u);
  edit.PressKey(VK_HOME, false, nullptr);
  edit.TypeChar(VK_BACK);  // joins the lines: the break goes as one
  EXPECT_EQ(edit.Text(), L"onetwo");
  edit.TypeChar(L'\r');
  EXPECT_EQ(edit.Text(), L"one\r\ntwo");
  edit.PressKey(VK_LEFT, false, nullptr);
  EXPECT_EQ(edit.Caret(), 3u) << "Left steps over the whole break";
  // Position 4 lies between the two characters of the break, so the caret falls back to 3.
  edit.SetSel(4, 4);
  EXPECT_EQ(edit.Caret(), 3u) << "no position inside a break";
}

TEST(EditModelTest, LimitCutsInsertedText) {
  CEditModel edit;
  edit.SetLimit(5);
  edit.SetText(L"abc");
  // SetText leaves the caret at 0, so it is moved behind "abc" first. With 3 of 5 characters used,
  // only "de" of the insertion fits, and the next typed character is refused.
  edit.SetSel(3, 3);
  EXPECT_TRUE(edit.ReplaceSel(L"defgh"));
  EXPECT_EQ(edit.Text(), L"abcde");
  EXPECT_FALSE(edit.TypeChar(L'x'));
  CEditModel line;
  line.SetText(L"a\r\nb");
  EXPECT_EQ(line.Text(), L"ab") << "one line drops line breaks";
}

}  // namespace
