/*
 * Checks the menu functions as plain data, without a window or a screen: lookup by position and by
 * command, state flags, insertion, removal and building from a resource table. The fixture builds
 * a popup that owns a nested popup, and TearDown checks that destroying the outer one takes the
 * nested one along. EnableMenuItem and CheckMenuItem return the previous state, or -1 for an item
 * that is not found, so the tests compare exact values.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/shellui/menu.h"

namespace {

// The structure size has to be filled in before the call, and fMask names the members to be read
// or written. The rest stays zero, so a caller that wants the text must add a buffer and its
// length.
MENUITEMINFOW InfoAsking(UINT fMask) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = fMask;
  return info;
}

std::wstring ItemText(HMENU hMenu, UINT pos) {
  // Zeroed first, so a lookup that writes nothing gives an empty string.
  WCHAR buffer[64] = {0};
  GetMenuStringW(hMenu, pos, buffer, 64, MF_BYPOSITION);
  return buffer;
}

// A popup "Menu" of three commands and a nested popup, the way soft-key menus look.
class MenuModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built first because appending it below needs its handle, which MF_POPUP passes in place of a
    // command identifier. From then on hMenu owns it.
    hNested = CreatePopupMenu();
    AppendMenuW(hNested, MF_STRING, 20, L"Twenty");
    AppendMenuW(hNested, MF_STRING, 21, L"Twenty-one");
    // Resulting positions: 0 is command 10, 1 the nested popup, 2 the separator and 3 command 11.
    // The tests count on this order.
    hMenu = CreatePopupMenu();
    AppendMenuW(hMenu, MF_STRING, 10, L"Ten");
    AppendMenuW(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hNested), L"Nested");
    AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(hMenu, MF_STRING, 11, L"Eleven");
  }
  void TearDown() override {
    // A test that takes the nested popup out has to put it back or destroy it, or the check below
    // fails.
    DestroyMenu(hMenu);
    EXPECT_FALSE(IsMenu(hNested)) << "destroying a menu destroys its popups";
  }
  HMENU hMenu = nullptr;
  HMENU hNested = nullptr;
};

TEST_F(MenuModelTest, PositionsIdentifiersAndPopups) {
  ASSERT_EQ(GetMenuItemCount(hMenu), 4);
  EXPECT_EQ(GetMenuItemID(hMenu, 0), 10u);
  EXPECT_EQ(GetMenuItemID(hMenu, 1), static_cast<UINT>(-1)) << "a popup has no command";
  // Position 4 is one past the last item; the result is the same -1 that a popup gives.
  EXPECT_EQ(GetMenuItemID(hMenu, 4), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(hMenu, 1), hNested);
  EXPECT_EQ(GetSubMenu(hMenu, 0), nullptr);
  EXPECT_EQ(GetMenuState(hMenu, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(hMenu, 1, MF_BYPOSITION), static_cast<UINT>(MF_POPUP));
  EXPECT_EQ(ItemText(hMenu, 1), L"Nested");
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)), -1);
}

TEST_F(MenuModelTest, GrayEnableAndCheckByCommandReachNestedItems) {
  // Command 21 sits in the nested popup although the call names hMenu, so the search by command
  // goes down into popups. The result is the state before the call: enabled here, grayed when the
  // next call undoes it.
  EXPECT_EQ(EnableMenuItem(hMenu, 21, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(GetMenuState(hNested, 1, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(hMenu, 21, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(hNested, 1, MF_BYPOSITION), 0u);
  // Position 3 is command 11, and the next line reads the state back by command, so both ways of
  // naming an item must reach the same one.
  EXPECT_EQ(EnableMenuItem(hMenu, 3, MF_BYPOSITION | MF_GRAYED), 0u);
  EXPECT_EQ(GetMenuState(hMenu, 11, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(hMenu, 99, MF_GRAYED), static_cast<UINT>(-1));

  EXPECT_EQ(CheckMenuItem(hMenu, 10, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(hMenu, 0, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(hMenu, 99, MF_CHECKED), static_cast<DWORD>(-1));
}

TEST(MenuRadioTest, OneItemOfTheRangeIsChecked) {
  HMENU hMenu = CreatePopupMenu();
  for (UINT id = 2010; id <= 2013; ++id) AppendMenuW(hMenu, MF_STRING, id, L"Key");
  // The second round moves the mark from 2012 to 2010, so it also proves that the old mark is
  // cleared.
  for (UINT check : {2012u, 2010u}) {
    ASSERT_TRUE(CheckMenuRadioItem(hMenu, 2010, 2013, check, MF_BYCOMMAND));
    for (UINT id = 2010; id <= 2013; ++id)
      EXPECT_EQ(GetMenuState(hMenu, id, MF_BYCOMMAND) & MF_CHECKED,
                id == check ? static_cast<UINT>(MF_CHECKED) : 0u)
          << "item " << id << " after checking " << check;
  }
  // Item 2011 was never the checked one, yet it has the radio type: the call marks the whole
  // range, not just the chosen item.
  MENUITEMINFOW info = InfoAsking(MIIM_TYPE);
  ASSERT_TRUE(GetMenuItemInfoW(hMenu, 2011, FALSE, &info));
  EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
  // 2099 lies outside the range and names no item, so the call fails.
  EXPECT_FALSE(CheckMenuRadioItem(hMenu, 2010, 2013, 2099, MF_BYCOMMAND));
  DestroyMenu(hMenu);
}

TEST_F(MenuModelTest, RemoveInsertAndDelete) {
  // Insert by position before position 0 and at the end (the count).
  ASSERT_TRUE(InsertMenuW(hMenu, 0, MF_BYPOSITION | MF_STRING, 9, L"Nine"));
  // The insertion before this one raised the count to 5, so position 5 is the end.
  ASSERT_TRUE(InsertMenuW(hMenu, 5, MF_BYPOSITION | MF_STRING | MF_GRAYED, 12, L"Twelve"));
  ASSERT_EQ(GetMenuItemCount(hMenu), 6);
  EXPECT_EQ(GetMenuItemID(hMenu, 0), 9u);
  EXPECT_EQ(GetMenuItemID(hMenu, 5), 12u);
  EXPECT_EQ(GetMenuState(hMenu, 5, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
  // By command: before the item with that identifier.
  ASSERT_TRUE(InsertMenuW(hMenu, 11, MF_BYCOMMAND | MF_STRING, 30, L"Thirty"));
  // The order was 9, 10, popup, separator, 11, 12. The new item takes position 4 from command 11,
  // which moves to 5.
  EXPECT_EQ(GetMenuItemID(hMenu, 4), 30u);
  EXPECT_EQ(GetMenuItemID(hMenu, 5), 11u);
  EXPECT_FALSE(InsertMenuW(hMenu, 77, MF_BYCOMMAND | MF_STRING, 31, L"Nowhere"));
  EXPECT_EQ(GetMenuItemCount(hMenu), 7) << "a missing command inserts nothing";

  // RemoveMenu by command; a missing command or position fails and changes nothing.
  EXPECT_TRUE(RemoveMenu(hMenu, 30, MF_BYCOMMAND));
  EXPECT_FALSE(RemoveMenu(hMenu, 30, MF_BYCOMMAND));
  // Six items remain, so 5 is the last valid position.
  EXPECT_FALSE(RemoveMenu(hMenu, 6, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(hMenu), 6);

  // RemoveMenu leaves a removed popup to the caller; DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(hMenu, 2, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(hNested));
  ASSERT_TRUE(InsertMenuW(hMenu, 2, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(hNested),
                          L"Nested again"));
  EXPECT_FALSE(InsertMenuW(hMenu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(hNested),
                           L"Twice"))
      << "a popup has one parent";
  // hMenu already contains hNested, so accepting this would close a loop that a recursive search
  // or destruction could not leave.
  EXPECT_FALSE(InsertMenuW(hNested, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(hMenu),
                           L"Cycle"));
  // Leaves hNested destroyed, which TearDown accepts.
  ASSERT_TRUE(DeleteMenu(hMenu, 2, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(hNested));
}

TEST_F(MenuModelTest, ModifyAndItemInfo) {
  // Replaces identifier and text in place, so the item stays at position 0.
  ASSERT_TRUE(ModifyMenuW(hMenu, 10, MF_BYCOMMAND | MF_STRING, 15, L"Fifteen"));
  EXPECT_EQ(GetMenuItemID(hMenu, 0), 15u);
  EXPECT_EQ(ItemText(hMenu, 0), L"Fifteen");

  // Holds three characters and the terminator, so "Nested" comes back as "Nes".
  WCHAR text[4];
  MENUITEMINFOW info = InfoAsking(MIIM_ID | MIIM_TYPE | MIIM_SUBMENU);
  info.dwTypeData = text;
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(hMenu, 1, TRUE, &info));
  EXPECT_EQ(info.hSubMenu, hNested);
  EXPECT_EQ(std::wstring(text), L"Nes") << "cut to the buffer";
  EXPECT_FALSE(GetMenuItemInfoW(hMenu, 4, TRUE, &info));

  MENUITEMINFOW change = InfoAsking(MIIM_STATE | MIIM_TYPE);
  change.fState = MFS_GRAYED;
  change.fType = MFT_STRING;
  change.dwTypeData = const_cast<LPWSTR>(L"Renamed");
  // FALSE makes 11 a command, where TRUE above made 1 a position. The mask leaves out the
  // identifier, so the item remains command 11 at position 3.
  ASSERT_TRUE(SetMenuItemInfoW(hMenu, 11, FALSE, &change));
  EXPECT_EQ(ItemText(hMenu, 3), L"Renamed");
  EXPECT_TRUE(GetMenuState(hMenu, 3, MF_BYPOSITION) & MF_GRAYED);
}

TEST(MenuResourceTest, BuildsNestedPopupsAndStates) {
  // Each table is passed on with its length, 2 here and 3 for the outer one, and these counts must
  // follow the number of rows.
  const MenuResourceItem inner[] = {{MF_STRING, 2, L"Two", {}},
                                    {MF_STRING | MF_GRAYED, 3, L"Three", {}}};
  const MenuResourceItem top[] = {{MF_STRING, 1, L"One", {}},
                                  {MF_POPUP, 0, L"Menu", {inner, 2}},
                                  {MF_SEPARATOR, 0, nullptr, {}}};
  const MenuResource resource = {top, 3};
  HMENU hMenu = PlatformCreateMenuFromResource(&resource);
  ASSERT_NE(hMenu, nullptr);
  EXPECT_EQ(GetMenuItemCount(hMenu), 3);
  HMENU hPopup = GetSubMenu(hMenu, 1);
  ASSERT_NE(hPopup, nullptr);
  EXPECT_EQ(GetMenuItemID(hPopup, 1), 3u);
  EXPECT_EQ(GetMenuState(hPopup, 1, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(hMenu, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_TRUE(DestroyMenu(hMenu));
  EXPECT_FALSE(DestroyMenu(hMenu)) << "a stale handle names no menu";
  // The nested popup went with its parent although it was never destroyed by itself.
  EXPECT_FALSE(IsMenu(hPopup));
}

}  // namespace
