/*
 * Checks the menu resources in two ways. One test loads each menu and compares it, item by item
 * and popup by popup, with a table written out by hand. The MainBarTest cases put the main bar
 * under a recording window and work it with taps and keys. An open menu keeps control until it
 * closes, so the steps inside it are queued in a CUserScript before the key that opens it. What
 * the window recorded, WM_INITMENUPOPUP and WM_COMMAND, is compared afterwards.
 */
#include "app/resources/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/skin/shell/shell_helpers.h"
#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/softkey.h"
#include "tests/support/shellui_test_util.h"

namespace {

HINSTANCE TestInstance() {
  return reinterpret_cast<HINSTANCE>(0x5100);
}

std::wstring Text(HMENU hMenu, int nPos) {
  // Starts out as zeros, so the result is an empty string when the item has no text. A text longer
  // than 63 characters would be cut.
  WCHAR buffer[64] = {0};
  GetMenuStringW(hMenu, static_cast<UINT>(nPos), buffer, 64, MF_BYPOSITION);
  return buffer;
}

// One item as the resource gives it: its command (0 for a popup or separator), its text
// ("-" for a separator) and, for a popup, its items.
struct Expected {
  UINT id;
  const wchar_t* text;
  std::vector<Expected> popup;
  // Compared with the MF_GRAYED bit of the item, so 0 and MF_GRAYED are the values that make sense
  // here.
  UINT state = 0;
};

// Calls itself for nested popups. The path grows by one position per level, so a failure in "Sort
// By" of menu 2000 is reported under 2000/1/7.
void ExpectMenu(HMENU hMenu, const std::vector<Expected>& items, const std::wstring& path) {
  // Stops at a wrong count, because the loop below would otherwise ask for positions the menu does
  // not have.
  ASSERT_EQ(GetMenuItemCount(hMenu), static_cast<int>(items.size())) << path;
  for (size_t i = 0; i < items.size(); ++i) {
    int nPos = static_cast<int>(i);
    const Expected& item = items[i];
    std::wstring where = path + L"/" + std::to_wstring(i);
    if (std::wstring(item.text) == L"-") {
      EXPECT_TRUE(GetMenuState(hMenu, nPos, MF_BYPOSITION) & MF_SEPARATOR) << where;
      continue;
    }
    EXPECT_EQ(Text(hMenu, nPos), item.text) << where;
    EXPECT_EQ(GetMenuState(hMenu, nPos, MF_BYPOSITION) & MF_GRAYED, item.state) << where;
    // An empty popup list marks a plain command. The id of a popup entry is not compared, so the 0
    // in the table is no more than a filler there.
    if (item.popup.empty()) {
      EXPECT_EQ(GetMenuItemID(hMenu, nPos), item.id) << where;
    } else {
      HMENU hPopup = GetSubMenu(hMenu, nPos);
      ASSERT_NE(hPopup, nullptr) << where;
      ExpectMenu(hPopup, item.popup, where);
    }
  }
}

const Expected kSeparator = {0, L"-", {}};

TEST(MenuResourcesTest, MenusHoldTheirItemsExactly) {
  RegisterMenuResources(TestInstance());
  struct Case {
    UINT id;
    std::vector<Expected> items;
  };
  // Separators count as positions: "Sort By" is at 7 because the separator before it takes 6, and
  // "Tools" follows at 8. The popup has 13 entries in all.
  const std::vector<Expected> kMainMenu = {
      {2002, L"New", {}},
      {0, L"Reply", {{2003, L"Reply", {}}, {2004, L"Reply All", {}}, {2005, L"Forward", {}}}},
      {2006, L"Mark as Read", {}},
      {2007, L"Move...", {}},
      {2008, L"Delete All", {}},
      {2009, L"Delete All Read", {}},
      kSeparator,
      {0,
       L"Sort By",
       {{2010, L"Message Type", {}},
        {2011, L"From", {}},
        {2012, L"Received", {}},
        {2013, L"Subject", {}}}},
      {0,
       L"Tools",
       {{2014, L"Manage Folders", {}},
        kSeparator,
        {2015, L"Empty Deleted Items", {}},
        {2016, L"Clear", {}},
        kSeparator,
        {2017, L"Enable Conversation Model", {}},
        kSeparator,
        {2018, L"New Account...", {}},
        {2019, L"Options...", {}}}},
      kSeparator,
      {2022, L"Copy to Sim", {}},
      {2023, L"Send/Receive", {}},
      {2024, L"MMS Options...", {}},
  };
  const Case cases[] = {
      {2000, {{2001, L"Delete", {}}, {0, L"Menu", kMainMenu}}},
      {110, {{2030, L"Select", {}}, {2031, L"Cancel", {}}}},
      {111,
       {{2031, L"Cancel", {}},
        {0,
         L"Menu",
         {{2032, L"New Folder...", {}}, {2033, L"Rename...", {}}, {2034, L"Delete", {}}}}}},
      {112,
       {{2036, L"Select", {}},
        {0, L"Menu", {{2037, L"Options", {}, MF_GRAYED}, {2038, L"Delete", {}, MF_GRAYED}}}}},
      {113, {{2040, L"Delete All", {}}, {2039, L"Done", {}}}},
  };
  for (const Case& c : cases) {
    HMENU hMenu = LoadMenuW(TestInstance(), MAKEINTRESOURCEW(c.id));
    ASSERT_NE(hMenu, nullptr) << c.id;
    ExpectMenu(hMenu, c.items, std::to_wstring(c.id));
    DestroyMenu(hMenu);
  }
  // 2001 is a command inside menu 2000 and not a menu of its own, so loading it must fail.
  EXPECT_EQ(LoadMenuW(TestInstance(), MAKEINTRESOURCEW(2001)), nullptr);
}

// The main bar as the user works it: the "Menu" key opens its popup, the nested popups
// announce their positions, a grayed item does nothing and a chosen one sends its command.
class MainBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWakingIdleHook(screen);
    // The resources must be registered before CreateSoftKeyBar, which loads the bar from them.
    RegisterMenuResources(TestInstance());
    window = std::make_unique<CRecordingWindow>(TestInstance());
    ASSERT_TRUE(CreateSoftKeyBar(window->hwnd(), IDR_MAIN_BAR));
    screen.PumpUntilIdle();
  }
  void TapSoftKey(int nKey) {
    RECT bar = PlatformSoftKeyBarRect();
    // Taps 30 pixels in from the left or right edge of the bar, at half its height. Key 0 is the
    // left one.
    screen.Tap(nKey == 0 ? 30 : bar.right - 30, (bar.top + bar.bottom) / 2);
  }
  std::vector<int> PopupPositions() const {
    std::vector<int> positions;
    // The low word of lParam is the position of the popup within its parent. The list keeps the
    // order in which the popups opened.
    for (const RecordedMessage& m : window->Messages(WM_INITMENUPOPUP))
      positions.push_back(LOWORD(m.lParam));
    return positions;
  }
  HeadlessScreen screen;
  std::unique_ptr<CRecordingWindow> window;
};

TEST_F(MainBarTest, PopupsAnnounceTheirPositionsAndOnlyEnabledItemsAreChosen) {
  HWND hwndBar = SHFindMenuBar(window->hwnd());
  ASSERT_NE(hwndBar, nullptr);
  EXPECT_EQ(PlatformCurrentSoftKeyBar(), hwndBar);
  HMENU hMenuPopup = nullptr;
  window->onInitMenuPopup = [&](HMENU hMenu, int nPos) {
    // Position 0 is the popup of the "Menu" key; the nested ones opened here report 1, 7 and 8.
    // Graying the item at this moment takes effect before the user can tap it.
    if (nPos == 0) {
      hMenuPopup = hMenu;
      EnableMenuItem(hMenu, IDM_MARK_AS_READ, MF_BYCOMMAND | MF_GRAYED);
    }
  };
  CUserScript script(screen);
  script.TapPopupItem(MAIN_MENU_POS_REPLY);
  // Goes back from the nested popup to the main one, so that the next position counts in the main
  // popup again.
  script.TapPopupHead();
  script.TapPopupItem(MAIN_MENU_POS_SORT_BY);
  script.TapPopupHead();
  script.TapPopupItem(MAIN_MENU_POS_TOOLS);
  script.TapPopupHead();
  bool bOpenAfterGrayedTap = false;
  script.TapPopupItem(2);  // "Mark as Read", grayed
  // Sampled between the two taps, since the menu is closed by the time the test gets control back.
  script.Then([&] { bOpenAfterGrayedTap = PlatformActivePopupMenuWindow() != nullptr; });
  script.TapPopupItem(3);  // "Move..."
  // Opens the menu and returns after it has closed. All the steps above run inside this call.
  TapSoftKey(1);

  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.EscapesPressed(), 0);
  EXPECT_EQ(PopupPositions(), (std::vector<int>{0, 1, 7, 8}));
  auto inits = window->Messages(WM_INITMENUPOPUP);
  ASSERT_EQ(inits.size(), 4u);
  ASSERT_NE(hMenuPopup, nullptr);
  EXPECT_EQ(reinterpret_cast<HMENU>(inits[1].wParam), GetSubMenu(hMenuPopup, 1));
  EXPECT_EQ(reinterpret_cast<HMENU>(inits[3].wParam), GetSubMenu(hMenuPopup, 8));
  EXPECT_TRUE(bOpenAfterGrayedTap) << "a grayed item is not chosen";
  auto commands = window->Messages(WM_COMMAND);
  // A single command shows that the grayed item sent nothing and that "Move..." sent its command
  // once.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), IDM_MOVE);
  EXPECT_EQ(PlatformActivePopupMenuWindow(), nullptr);
}

TEST_F(MainBarTest, ArrowKeysAndEnterWorkTheMenu) {
  CUserScript script(screen);
  // A popup opens with its first item highlighted, so one Down reaches the second item. The same
  // holds in the nested popup below.
  script.Press(VK_DOWN);    // "Reply"
  script.Press(VK_RETURN);  // opens it
  script.Press(VK_DOWN);    // "Reply All"
  script.Press(VK_RETURN);
  screen.Key(VK_TSOFT2);
  EXPECT_EQ(PopupPositions(), (std::vector<int>{0, 1}));
  auto commands = window->Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), IDM_REPLY_ALL);
}

TEST_F(MainBarTest, LeftKeySendsItsCommandUnlessDisabled) {
  TapSoftKey(0);
  ASSERT_EQ(window->Messages(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(window->Messages(WM_COMMAND)[0].wParam), IDM_DELETE_MODE);
  HWND hwndBar = SHFindMenuBar(window->hwnd());
  // The first TRUE says that 0 is an index and not a command identifier.
  ASSERT_TRUE(SHEnableSoftkey(hwndBar, 0, TRUE, FALSE));
  // Set to TRUE beforehand, so that the FALSE checked below has to come from the call.
  BOOL bEnabled = TRUE;
  ASSERT_TRUE(PlatformGetSoftKey(hwndBar, 0, nullptr, 0, &bEnabled));
  EXPECT_FALSE(bEnabled);
  TapSoftKey(0);
  screen.Key(VK_TSOFT1);
  // Neither the tap nor the hardware key may get through, so the count stays at the 1 from the
  // first tap.
  EXPECT_EQ(window->Messages(WM_COMMAND).size(), 1u) << "a disabled key sends nothing";
  SHEnableSoftkey(hwndBar, 0, TRUE, TRUE);
  screen.Key(VK_TSOFT1);
  EXPECT_EQ(window->Messages(WM_COMMAND).size(), 2u);
}

TEST_F(MainBarTest, LongMenusFitALandscapeScreen) {
  // Rotates after SetUp, so the bar was created in portrait and has to follow the new layout.
  screen.Rotate();
  RECT work = PlatformWorkArea();
  ASSERT_GT(work.right, work.bottom);
  std::vector<RECT> mainItems;
  std::vector<RECT> toolsItems;
  CUserScript script(screen);
  script.Then([&] {
    // All 13 entries, separators included, are measured while the popup is open. "Tools" below has
    // 9, which puts "Options..." at position 8.
    for (int i = 0; i < 13; ++i) mainItems.push_back(PopupItemRect(i));
  });
  script.TapPopupItem(MAIN_MENU_POS_TOOLS);
  script.Then([&] {
    for (int i = 0; i < 9; ++i) toolsItems.push_back(PopupItemRect(i));
  });
  script.TapPopupItem(8);  // "Options..."
  TapSoftKey(1);
  for (const std::vector<RECT>* items : {&mainItems, &toolsItems}) {
    // Guards front() and back(), and shows that the measuring steps did run.
    ASSERT_FALSE(items->empty());
    EXPECT_GE(items->front().top, work.top);
    EXPECT_LE(items->back().bottom, work.bottom);
    // Even separators and squeezed rows must keep at least 3 pixels of height.
    for (const RECT& rc : *items) EXPECT_GE(rc.bottom - rc.top, 3);
  }
  ASSERT_EQ(window->Messages(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(window->Messages(WM_COMMAND)[0].wParam), IDM_OPTIONS);
}

}  // namespace
