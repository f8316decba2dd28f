/*
 * Checks that ReplaceMenuItem swaps one entry of a menu in place, found by command or by position,
 * and returns false when no entry matches. The tests build the same five-entry menu with MakeMenu,
 * change it, read it back by position and destroy it at the end.
 */
#include "app/skin/shell/shell_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/shellui/menu.h"

namespace {

std::wstring Text(HMENU hMenu, int nPos) {
  WCHAR buffer[64] = {0};
  GetMenuStringW(hMenu, static_cast<UINT>(nPos), buffer, 64, MF_BYPOSITION);
  return buffer;
}

// New, a popup, Mark as Read (grayed), a separator, Copy to Sim.
HMENU MakeMenu() {
  // Once attached with MF_POPUP, this menu belongs to the outer one, so DestroyMenu on the outer
  // handle frees both.
  HMENU hPopup = CreatePopupMenu();
  AppendMenuW(hPopup, MF_STRING, 2003, L"Reply");
  HMENU hMenu = CreatePopupMenu();
  AppendMenuW(hMenu, MF_STRING, 2002, L"New");
  AppendMenuW(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hPopup), L"Reply");
  AppendMenuW(hMenu, MF_STRING | MF_GRAYED, 2006, L"Mark as Read");
  AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(hMenu, MF_STRING, 2022, L"Copy to Sim");
  return hMenu;
}

TEST(ReplaceMenuItemTest, ByCommandKeepsThePositionAndEnablesTheItem) {
  HMENU hMenu = MakeMenu();
  ASSERT_TRUE(ReplaceMenuItem(hMenu, 2006, MF_BYCOMMAND | MF_STRING, 2006, L"Mark as Unread"));
  EXPECT_EQ(GetMenuItemCount(hMenu), 5);
  EXPECT_EQ(GetMenuItemID(hMenu, 2), 2006u);
  EXPECT_EQ(Text(hMenu, 2), L"Mark as Unread");
  EXPECT_EQ(GetMenuState(hMenu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
  // The command after the popup and the separator is found too.
  ASSERT_TRUE(ReplaceMenuItem(hMenu, 2022, MF_STRING, 2022, L"Copy to Phone"));
  EXPECT_EQ(Text(hMenu, 4), L"Copy to Phone");
  DestroyMenu(hMenu);
}

TEST(ReplaceMenuItemTest, ByPositionPutsTheNewCommandThere) {
  HMENU hMenu = MakeMenu();
  ASSERT_TRUE(ReplaceMenuItem(hMenu, 0, MF_BYPOSITION | MF_STRING, 2099, L"Other"));
  EXPECT_EQ(GetMenuItemID(hMenu, 0), 2099u);
  EXPECT_EQ(Text(hMenu, 0), L"Other");
  EXPECT_EQ(GetMenuItemCount(hMenu), 5);
  // Five entries have the positions 0 to 4, so 5 must be refused.
  EXPECT_FALSE(ReplaceMenuItem(hMenu, 5, MF_BYPOSITION | MF_STRING, 1, L"Past the end"));
  DestroyMenu(hMenu);
}

TEST(ReplaceMenuItemTest, MissingCommandChangesNothing) {
  HMENU hMenu = MakeMenu();
  // MF_BYCOMMAND is 0, so MF_STRING alone still searches by command.
  EXPECT_FALSE(ReplaceMenuItem(hMenu, 2024, MF_STRING, 2024, L"MMS Options"));
  ASSERT_EQ(GetMenuItemCount(hMenu), 5);
  // GetMenuItemID gives -1 for an entry that opens a popup and 0 for this separator.
  const UINT ids[] = {2002, static_cast<UINT>(-1), 2006, 0, 2022};
  for (int nPos = 0; nPos < 5; ++nPos) EXPECT_EQ(GetMenuItemID(hMenu, nPos), ids[nPos]) << nPos;
  EXPECT_EQ(Text(hMenu, 2), L"Mark as Read");
  DestroyMenu(hMenu);
}

}  // namespace
