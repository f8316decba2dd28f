// The menu rules applied to the program's real menus: what the "Menu" popup and its nested
// popups offer by account, folder, selection and page, what the main window remembers,
// and the left soft key.
#include "app/shell/menu_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resources/menus.h"
#include "app/shell/bounded_text.h"
#include "app/skin/shell/shell_helpers.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"
#include "tests/support/resource_instance.h"

namespace {

// FakeSource recognises only these two property tags; for another tag IsCurrentFolder answers
// FALSE, just as it does for a folder that is not current.
const ULONG kInbox = 0x81060102;
const ULONG kOutbox = 0x81040102;

// Stands in for the main window: a test sets the plain fields and the overrides hand them back
// unchanged. The defaults describe an empty SMS folder that is neither inbox nor outbox, with no
// selection and sort key 2. It is copied by value into the case tables.
struct FakeSource : IMenuStateSource {
  std::wstring strAccount = L"SMS";
  bool bInInbox = false;
  bool bInOutbox = false;
  int nItems = 0;
  int nUnread = 0;
  int nSelection = -1;
  DWORD dwFlags = 0;
  std::wstring strClass;
  int nSortKey = 2;
  std::vector<std::wstring> rows;  // account page rows, the closing one included
  // Zero means conversation mode is on, so the menu offers to disable it; a nonzero value such as
  // 1 or 5 makes it offer to enable.
  int nModeOff = 0;
  // Counted so that the Tools test can tell a fresh read at each opening from a remembered answer.
  int nModeReads = 0;

  int ItemCount() override { return nItems; }
  int UnreadCount() override { return nUnread; }
  int SelectionIndex() override { return nSelection; }
  DWORD SelectedFlags() override { return dwFlags; }
  std::wstring SelectedClass() override { return strClass; }
  BOOL IsCurrentFolder(ULONG ulPropTag) override {
    return (ulPropTag == kInbox && bInInbox) || (ulPropTag == kOutbox && bInOutbox);
  }
  int SortKey() override { return nSortKey; }
  std::wstring AccountName() override { return strAccount; }
  int RowCount() override { return int(rows.size()); }
  // Rows outside the list give an empty name, so selections such as -1, or 9 among five rows, can
  // be asked about without reading past the vector.
  std::wstring AccountNameAt(int nRow) override {
    return nRow >= 0 && nRow < int(rows.size()) ? rows[size_t(nRow)] : std::wstring();
  }
  int ConversationModeOff() override {
    ++nModeReads;
    return nModeOff;
  }
};

// A menu bar's resource and its "Menu" popup, as the soft-key bar holds them.
class RealMenu {
 public:
  // Loads a separate menu for each object, so items that one test grays, retitles or removes do
  // not show up in the next.
  explicit RealMenu(UINT uId)
      : m_hMenu(LoadMenuW(ProgramResourceInstance(), MAKEINTRESOURCEW(uId))) {}
  // Destroying the bar's menu also destroys its popups, so handles from Popup and Nested must not
  // outlive this object.
  ~RealMenu() { DestroyMenu(m_hMenu); }
  // Position 1 is the right soft key's popup; position 0 belongs to the left soft key.
  HMENU Popup() const { return GetSubMenu(m_hMenu, 1); }
  HMENU Nested(int nPos) const { return GetSubMenu(Popup(), nPos); }

 private:
  HMENU m_hMenu;
};

// The buffer holds SHELL_TEXT_CHARS characters with the terminator, so the longest text that can
// be read back is one shorter. LongAccountNameIsCutCleanly counts on that limit.
std::wstring ItemText(HMENU hMenu, UINT uId) {
  WCHAR sz[SHELL_TEXT_CHARS] = {0};
  if (GetMenuStringW(hMenu, uId, sz, SHELL_TEXT_CHARS, MF_BYCOMMAND) < 0) return L"?";
  return sz;
}

// For a missing item GetMenuState returns -1, which has the grayed bit set and would pass for a
// grayed item. The expectation reports that case instead of letting it slip through.
bool IsGrayed(HMENU hMenu, UINT uId) {
  UINT uState = GetMenuState(hMenu, uId, MF_BYCOMMAND);
  EXPECT_NE(UINT(-1), uState) << "no item " << uId;
  return (uState & MF_GRAYED) != 0;
}

// The command identifiers from position 10 on (what follows the second separator).
std::vector<UINT> Tail(HMENU hMenu) {
  // Positions 0 to 9 are the fixed part of the popup. With 13 items this returns the three at 10,
  // 11 and 12; with ten or fewer it returns an empty list.
  std::vector<UINT> ids;
  for (int nPos = 10; nPos < GetMenuItemCount(hMenu); ++nPos)
    ids.push_back(GetMenuItemID(hMenu, nPos));
  return ids;
}

// Memory values that no rule writes: a rule that should leave a field alone shows it.
const BOOL kUntouched = 7;

// One state of the message page and what the popup must then show. The grayed and enabled lists
// need not be complete: an item in neither is not checked. The tail is compared exactly, in order.
// In the two BOOL fields kUntouched means that the rules must not write that memory field.
struct MessageMenuCase {
  const char* szName;
  FakeSource source;
  std::vector<UINT> grayed;
  std::vector<UINT> enabled;
  std::vector<UINT> tail;
  const wchar_t* szMarkText;
  const wchar_t* szCopyText;  // null: no Copy item
  BOOL bSelectedIsRead;
  BOOL bCopyToSim;
};

// Fills the fields that the message menu cases vary; outbox, sort key, account rows and
// conversation mode keep their defaults. Items, unread and selection are neighbouring ints, so
// swapped arguments would still compile.
FakeSource Source(const wchar_t* szAccount, bool bInbox, int nItems, int nUnread, int nSelection,
                  DWORD dwFlags, const wchar_t* szClass) {
  FakeSource source;
  source.strAccount = szAccount;
  source.bInInbox = bInbox;
  source.nItems = nItems;
  source.nUnread = nUnread;
  source.nSelection = nSelection;
  source.dwFlags = dwFlags;
  source.strClass = szClass;
  return source;
}

// The three possible tails: Copy appears only in the SMS inbox, MMS Options in every SMS folder,
// and Send/Receive for each account. These vectors must stay above the case table, which copies
// them during static initialisation in file order.
const std::vector<UINT> kSmsInboxTail = {IDM_COPY_TO_SIM, IDM_SEND_RECEIVE, IDM_MMS_OPTIONS};
const std::vector<UINT> kSmsOtherTail = {IDM_SEND_RECEIVE, IDM_MMS_OPTIONS};
const std::vector<UINT> kMailTail = {IDM_SEND_RECEIVE};

// Delete All Read depends on items minus unread: AllUnread has 5 - 5 = 0 read messages and grays
// it, NoSelection has 3 - 1 = 2 and enables it. Flag 0x1 turns the mark text to "Mark as Unread".
// In the SMS inbox a SIM class, in either letter case, gives "Copy to Phone" and FALSE, an MMS
// grays Copy and leaves the memory alone, and other classes give TRUE.
const MessageMenuCase kMessageMenuCases[] = {
    {"EmptyFolder",
     Source(L"SMS", true, 0, 0, -1, 0, L""),
     {IDM_MARK_AS_READ, IDM_MOVE, IDM_DELETE_ALL, IDM_DELETE_ALL_READ, IDM_COPY_TO_SIM,
      IDM_SEND_RECEIVE},
     {IDM_NEW, IDM_MMS_OPTIONS},
     kSmsInboxTail,
     L"Mark as Read",
     L"Copy to Sim",
     kUntouched,
     kUntouched},
    {"AllUnread",
     Source(L"SMS", true, 5, 5, 0, 0, L"IPM.SMStext"),
     {IDM_DELETE_ALL_READ, IDM_SEND_RECEIVE},
     {IDM_MARK_AS_READ, IDM_MOVE, IDM_DELETE_ALL, IDM_COPY_TO_SIM},
     kSmsInboxTail,
     L"Mark as Read",
     L"Copy to Sim",
     FALSE,
     TRUE},
    {"NoSelection",
     Source(L"Work", false, 3, 1, -1, 0, L""),
     {IDM_MARK_AS_READ, IDM_MOVE},
     {IDM_DELETE_ALL, IDM_DELETE_ALL_READ, IDM_SEND_RECEIVE},
     kMailTail,
     L"Mark as Read",
     nullptr,
     kUntouched,
     kUntouched},
    {"ReadSelection",
     Source(L"Work", false, 4, 0, 1, 0x1, L"IPM.Note"),
     {},
     {IDM_MARK_AS_READ, IDM_MOVE, IDM_DELETE_ALL, IDM_DELETE_ALL_READ, IDM_SEND_RECEIVE},
     kMailTail,
     L"Mark as Unread",
     nullptr,
     TRUE,
     kUntouched},
    {"SimMessageInSmsInbox",
     Source(L"SMS", true, 2, 0, 0, 0x1, L"IPM.SMStext.SIM"),
     {IDM_SEND_RECEIVE},
     {IDM_COPY_TO_SIM, IDM_MMS_OPTIONS},
     kSmsInboxTail,
     L"Mark as Unread",
     L"Copy to Phone",
     TRUE,
     FALSE},
    {"SimClassAnyCase",
     Source(L"SMS", true, 2, 0, 0, 0, L"IPM.SMSText.SIM"),
     {},
     {IDM_COPY_TO_SIM},
     kSmsInboxTail,
     L"Mark as Read",
     L"Copy to Phone",
     FALSE,
     FALSE},
    {"MmsInSmsInbox",
     Source(L"SMS", true, 2, 1, 1, 0, L"IPM.MMS"),
     {IDM_COPY_TO_SIM, IDM_SEND_RECEIVE},
     {IDM_MMS_OPTIONS},
     kSmsInboxTail,
     L"Mark as Read",
     L"Copy to Sim",
     FALSE,
     kUntouched},
    {"OtherClassInSmsInbox",
     Source(L"SMS", true, 2, 1, 1, 0, L"IPM.Note"),
     {},
     {IDM_COPY_TO_SIM},
     kSmsInboxTail,
     L"Mark as Read",
     L"Copy to Sim",
     FALSE,
     TRUE},
    {"SmsOutsideInbox",
     Source(L"SMS", false, 2, 0, 0, 0x1, L"IPM.SMStext.SIM"),
     {IDM_SEND_RECEIVE},
     {IDM_MMS_OPTIONS},
     kSmsOtherTail,
     L"Mark as Unread",
     nullptr,
     TRUE,
     kUntouched},
    {"ActiveSync",
     Source(L"ActiveSync", false, 1, 0, 0, 0x1, L"IPM.Note"),
     {IDM_SEND_RECEIVE},
     {IDM_MOVE, IDM_DELETE_ALL_READ},
     kMailTail,
     L"Mark as Unread",
     nullptr,
     TRUE,
     kUntouched},
    {"EmailAccount",
     Source(L"Work", true, 1, 1, 0, 0, L"IPM.Note"),
     {IDM_DELETE_ALL_READ},
     {IDM_SEND_RECEIVE, IDM_MARK_AS_READ},
     kMailTail,
     L"Mark as Read",
     nullptr,
     FALSE,
     kUntouched},
};

// GoogleTest finds this by argument lookup and prints the case name in failures; without it the
// struct would be dumped as raw bytes.
void PrintTo(const MessageMenuCase& c, std::ostream* os) {
  *os << c.szName;
}

// The parameterised tests register as "Cases/MessageMenuTest", so the plain TESTs named
// MessageMenuTest form a suite of their own and do not clash with this fixture.
class MessageMenuTest : public ::testing::TestWithParam<MessageMenuCase> {};

TEST_P(MessageMenuTest, MenuPopupFollowsAccountFolderAndSelection) {
  const MessageMenuCase& c = GetParam();
  RealMenu menu(IDR_MAIN_BAR);
  // The source's methods are not const, so the constant case is copied before the rules query it.
  FakeSource source = c.source;
  MenuMemory memory;
  // Both fields start at a value that no rule writes, so an expected kUntouched proves the field
  // was skipped and not merely set to FALSE.
  memory.bSelectedItemIsRead = kUntouched;
  memory.bCopyToSim = kUntouched;
  // The second argument is the popup's position and picks the rules to apply: 0 is the "Menu"
  // popup itself, the MAIN_MENU_POS values its nested popups.
  InitMessagePageMenu(menu.Popup(), 0, source, ProgramResourceInstance(), memory);
  HMENU hPopup = menu.Popup();
  for (UINT uId : c.grayed) EXPECT_TRUE(IsGrayed(hPopup, uId)) << uId << " should be grayed";
  for (UINT uId : c.enabled) EXPECT_FALSE(IsGrayed(hPopup, uId)) << uId << " should be enabled";
  EXPECT_EQ(c.tail, Tail(hPopup));
  EXPECT_EQ(c.szMarkText, ItemText(hPopup, IDM_MARK_AS_READ));
  if (c.szCopyText != nullptr) {
    EXPECT_EQ(c.szCopyText, ItemText(hPopup, IDM_COPY_TO_SIM));
  }
  // MMS Options is absent outside the SMS account, where GetMenuState gives -1; the title is
  // checked only where the item exists.
  if (GetMenuState(hPopup, IDM_MMS_OPTIONS, MF_BYCOMMAND) != UINT(-1)) {
    EXPECT_EQ(L"MMS Options", ItemText(hPopup, IDM_MMS_OPTIONS));
  }
  EXPECT_EQ(c.bSelectedIsRead, memory.bSelectedItemIsRead);
  EXPECT_EQ(c.bCopyToSim, memory.bCopyToSim);
  // The nine items before the account items never move.
  EXPECT_EQ(UINT(IDM_NEW), GetMenuItemID(hPopup, 0));
  // GetSubMenu returns null for an item without a popup, so these lines also catch an insertion or
  // removal that shifts the nested popups away from their position constants.
  EXPECT_NE(nullptr, GetSubMenu(hPopup, MAIN_MENU_POS_REPLY));
  EXPECT_NE(nullptr, GetSubMenu(hPopup, MAIN_MENU_POS_SORT_BY));
  EXPECT_NE(nullptr, GetSubMenu(hPopup, MAIN_MENU_POS_TOOLS));
}

// The name generator needs unique names of letters and digits, so a new case's szName may hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, MessageMenuTest, ::testing::ValuesIn(kMessageMenuCases),
                         [](const ::testing::TestParamInfo<MessageMenuCase>& info) {
                           return info.param.szName;
                         });

TEST(MessageMenuTest, RepeatedOpeningsNeverDuplicateOrLoseItems) {
  // One menu serves all rounds, so each case inherits what the previous one left. From the second
  // round on, EmptyFolder follows EmailAccount: the tail must grow from one item back to three,
  // and the count from 11 to 13.
  RealMenu menu(IDR_MAIN_BAR);
  MenuMemory memory;
  for (int i = 0; i < 3; ++i) {
    for (const MessageMenuCase& c : kMessageMenuCases) {
      FakeSource source = c.source;
      InitMessagePageMenu(menu.Popup(), 0, source, ProgramResourceInstance(), memory);
      // Asserted rather than expected, because a wrong tail would carry over and make the
      // following cases fail as well.
      ASSERT_EQ(c.tail, Tail(menu.Popup())) << c.szName << " after the others";
      ASSERT_EQ(c.szMarkText, ItemText(menu.Popup(), IDM_MARK_AS_READ)) << c.szName;
      if (c.szCopyText != nullptr) {
        ASSERT_EQ(c.szCopyText, ItemText(menu.Popup(), IDM_COPY_TO_SIM)) << c.szName;
      }
      ASSERT_EQ(int(10 + c.tail.size()), GetMenuItemCount(menu.Popup()));
    }
  }
}

struct ReplyCase {
  int nItems;
  bool bInOutbox;
  bool bGrayed;
};

class ReplyMenuTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyMenuTest, GrayedInAnEmptyFolderAndInTheOutbox) {
  const ReplyCase& c = GetParam();
  RealMenu menu(IDR_MAIN_BAR);
  HMENU hReply = menu.Nested(MAIN_MENU_POS_REPLY);
  FakeSource source;
  MenuMemory memory;
  // From the opposite state, so that each rule is seen to act.
  for (UINT uId : {IDM_REPLY, IDM_REPLY_ALL, IDM_FORWARD})
    EnableMenuItem(hReply, uId, MF_BYCOMMAND | (c.bGrayed ? MF_ENABLED : MF_GRAYED));
  source.nItems = c.nItems;
  source.bInOutbox = c.bInOutbox;
  InitMessagePageMenu(hReply, MAIN_MENU_POS_REPLY, source, ProgramResourceInstance(), memory);
  for (UINT uId : {IDM_REPLY, IDM_REPLY_ALL, IDM_FORWARD})
    EXPECT_EQ(c.bGrayed, IsGrayed(hReply, uId));
}

// Reply, Reply All and Forward are enabled only when the folder has messages and is not the
// outbox, so three of the four combinations gray them.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyMenuTest,
                         ::testing::Values(ReplyCase{0, false, true}, ReplyCase{0, true, true},
                                           ReplyCase{3, true, true}, ReplyCase{3, false, false}));

TEST(SortMenuTest, RadioChecksTheSortKey) {
  RealMenu menu(IDR_MAIN_BAR);
  HMENU hSort = menu.Nested(MAIN_MENU_POS_SORT_BY);
  FakeSource source;
  MenuMemory memory;
  // The keys run out of order, so the check has to move both up and down. Key 2 must come last:
  // the step with key 9 below expects the check still on Received.
  for (int nKey : {0, 3, 1, 2}) {
    source.nSortKey = nKey;
    InitMessagePageMenu(hSort, MAIN_MENU_POS_SORT_BY, source, ProgramResourceInstance(), memory);
    for (int i = 0; i < 4; ++i) {
      MENUITEMINFOW info = {};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_STATE | MIIM_TYPE;
      // Adding i to IDM_SORT_BY_TYPE requires the four sort commands to have consecutive
      // identifiers in the order of the sort keys.
      ASSERT_TRUE(GetMenuItemInfoW(hSort, IDM_SORT_BY_TYPE + i, FALSE, &info));
      EXPECT_EQ(i == nKey, (info.fState & MFS_CHECKED) != 0) << "key " << nKey << " item " << i;
      EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
    }
  }
  source.nSortKey = 9;  // not a key: the check stays where it was
  InitMessagePageMenu(hSort, MAIN_MENU_POS_SORT_BY, source, ProgramResourceInstance(), memory);
  EXPECT_TRUE(GetMenuState(hSort, IDM_SORT_BY_RECEIVED, MF_BYCOMMAND) & MF_CHECKED);
}

struct ToolsCase {
  const wchar_t* szAccount;
  int nModeOff;
  const wchar_t* szClear;
  bool bClearGrayed;
  const wchar_t* szConversation;
};

class ToolsMenuTest : public ::testing::TestWithParam<ToolsCase> {};

TEST_P(ToolsMenuTest, ClearNamesTheAccountAndConversationFollowsTheSetting) {
  const ToolsCase& c = GetParam();
  RealMenu menu(IDR_MAIN_BAR);
  HMENU hTools = menu.Nested(MAIN_MENU_POS_TOOLS);
  // Taken before the first opening, so that a retitling which appends a second item instead of
  // replacing the old one shows up in the count.
  int nCount = GetMenuItemCount(hTools);
  FakeSource source;
  MenuMemory memory;
  source.nModeOff = c.nModeOff;
  // ActiveSync first, so that a later retitling is seen to enable the item again.
  source.strAccount = L"ActiveSync";
  InitMessagePageMenu(hTools, MAIN_MENU_POS_TOOLS, source, ProgramResourceInstance(), memory);
  source.strAccount = c.szAccount;
  InitMessagePageMenu(hTools, MAIN_MENU_POS_TOOLS, source, ProgramResourceInstance(), memory);
  EXPECT_EQ(c.szClear, ItemText(hTools, IDM_CLEAR));
  EXPECT_EQ(c.bClearGrayed, IsGrayed(hTools, IDM_CLEAR));
  EXPECT_EQ(c.szConversation, ItemText(hTools, IDM_CONVERSATION_MODE));
  // ActiveSync grays Clear alone; the conversation item stays available for each account.
  EXPECT_FALSE(IsGrayed(hTools, IDM_CONVERSATION_MODE));
  // The popup was opened twice above, so exactly two reads are expected: one would mean a
  // remembered value, three a needless read.
  EXPECT_EQ(2, source.nModeReads) << "the setting is read at every opening";
  EXPECT_EQ(nCount, GetMenuItemCount(hTools));
  EXPECT_EQ(UINT(IDM_CLEAR), GetMenuItemID(hTools, 3)) << "retitled in place";
  EXPECT_EQ(UINT(IDM_CONVERSATION_MODE), GetMenuItemID(hTools, 5));
}

// ActiveSync and SMS are shown under other names, "Outlook E-mail" and "Messages", while Work
// keeps its own. The last case uses 5 to show that any nonzero setting counts as off, not just 1.
INSTANTIATE_TEST_SUITE_P(
    Accounts, ToolsMenuTest,
    ::testing::Values(ToolsCase{L"ActiveSync", 0, L"Clear Outlook E-mail", true,
                                L"Disable Conversation Mode"},
                      ToolsCase{L"SMS", 1, L"Clear Messages", false, L"Enable Conversation Mode"},
                      ToolsCase{L"Work", 0, L"Clear Work", false, L"Disable Conversation Mode"},
                      ToolsCase{L"Work", 5, L"Clear Work", false, L"Enable Conversation Mode"}));

TEST(ToolsMenuTest, LongAccountNameIsCutCleanly) {
  RealMenu menu(IDR_MAIN_BAR);
  HMENU hTools = menu.Nested(MAIN_MENU_POS_TOOLS);
  FakeSource source;
  MenuMemory memory;
  // "Clear " and 500 letters make 506 characters, more than the menu text buffer takes, so the
  // title must be cut and still end in a terminator.
  source.strAccount = std::wstring(500, L'w');
  InitMessagePageMenu(hTools, MAIN_MENU_POS_TOOLS, source, ProgramResourceInstance(), memory);
  std::wstring strText = ItemText(hTools, IDM_CLEAR);
  EXPECT_EQ(size_t(SHELL_TEXT_CHARS - 1), strText.size());
  EXPECT_EQ(L"Clear www", strText.substr(0, 9));
}

TEST(MessageMenuTest, OtherPositionsChangeNothing) {
  RealMenu menu(IDR_MAIN_BAR);
  FakeSource source;
  MenuMemory memory;
  memory.bCopyToSim = kUntouched;
  int nCount = GetMenuItemCount(menu.Popup());
  // The default source is an empty folder, for which the rules of position 0 would gray Mark as
  // Read. Finding it still enabled below shows that position 4 ran no rules. The null menu in the
  // next call must be ignored too.
  InitMessagePageMenu(menu.Popup(), 4, source, ProgramResourceInstance(), memory);
  InitMessagePageMenu(nullptr, 0, source, ProgramResourceInstance(), memory);
  EXPECT_EQ(nCount, GetMenuItemCount(menu.Popup()));
  EXPECT_FALSE(IsGrayed(menu.Popup(), IDM_MARK_AS_READ));
  EXPECT_EQ(kUntouched, memory.bCopyToSim);
}

TEST(RetitleTest, EnablesInPlaceAndLeavesAMissingItemAlone) {
  RealMenu menu(IDR_MAIN_BAR);
  HMENU hPopup = menu.Popup();
  // Grayed first, because retitling is also expected to enable the item; starting from an enabled
  // one would prove nothing.
  EnableMenuItem(hPopup, IDM_MOVE, MF_BYCOMMAND | MF_GRAYED);
  ASSERT_TRUE(RetitleMenuItem(hPopup, IDM_MOVE, L"Move it"));
  EXPECT_EQ(UINT(IDM_MOVE), GetMenuItemID(hPopup, 3));
  EXPECT_EQ(L"Move it", ItemText(hPopup, IDM_MOVE));
  EXPECT_FALSE(IsGrayed(hPopup, IDM_MOVE));
  int nCount = GetMenuItemCount(hPopup);
  EXPECT_FALSE(RetitleMenuItem(hPopup, 4242, L"nothing"));
  // An item of a nested popup is not this popup's to retitle.
  EXPECT_FALSE(RetitleMenuItem(hPopup, IDM_CLEAR, L"nothing"));
  EXPECT_EQ(nCount, GetMenuItemCount(hPopup));
  EXPECT_EQ(L"Clear", ItemText(menu.Nested(MAIN_MENU_POS_TOOLS), IDM_CLEAR));
}

struct AccountPageCase {
  int nSelection;
  bool bDeleteGrayed;
};

class AccountPageMenuTest : public ::testing::TestWithParam<AccountPageCase> {};

// Walks the selection over each row and beyond. With five rows, 0 and 1 are the platform accounts
// and 4 is the closing row, which is no account; only 2 and 3 may be deleted. The selections -1
// and 9 match no row and must gray Delete as well.
TEST_P(AccountPageMenuTest, PlatformAccountsAndTheLastRowCannotBeDeleted) {
  const AccountPageCase& c = GetParam();
  RealMenu menu(IDR_ACCOUNT_BAR);
  FakeSource source;
  source.rows = {L"SMS", L"ActiveSync", L"Work", L"Home", L"New E-mail Account"};
  source.nSelection = c.nSelection;
  // Starts from the opposite of the expected state, so the test passes only if the rule really
  // sets the item.
  EnableMenuItem(menu.Popup(), IDM_ACCOUNT_DELETE,
                 MF_BYCOMMAND | (c.bDeleteGrayed ? MF_ENABLED : MF_GRAYED));
  InitAccountPageMenu(menu.Popup(), 0, source);
  EXPECT_EQ(c.bDeleteGrayed, IsGrayed(menu.Popup(), IDM_ACCOUNT_DELETE));
  // Options is grayed for each selection, including the accounts that can be deleted.
  EXPECT_TRUE(IsGrayed(menu.Popup(), IDM_ACCOUNT_OPTIONS));
}

INSTANTIATE_TEST_SUITE_P(Rows, AccountPageMenuTest,
                         ::testing::Values(AccountPageCase{0, true}, AccountPageCase{1, true},
                                           AccountPageCase{2, false}, AccountPageCase{3, false},
                                           AccountPageCase{4, true}, AccountPageCase{-1, true},
                                           AccountPageCase{9, true}));

TEST(AccountPageMenuTest, OtherPositionsChangeNothing) {
  RealMenu menu(IDR_ACCOUNT_BAR);
  FakeSource source;
  source.rows = {L"SMS", L"Work", L"New E-mail Account"};
  // Row 1 is "Work", which the rules of position 0 would make deletable. Delete staying grayed
  // therefore shows that position 1 is ignored; this relies on the resource loading the item
  // grayed.
  source.nSelection = 1;
  InitAccountPageMenu(menu.Popup(), 1, source);
  EXPECT_TRUE(IsGrayed(menu.Popup(), IDM_ACCOUNT_DELETE));
}

// A window whose soft-key bars and menu openings go through the rules, as the main
// window's do.
FakeSource* g_pSource = nullptr;
// Globals, because the window procedure is a plain function that cannot see the fixture. They
// outlive a test, so SetUp resets them.
MenuMemory g_memory;
std::vector<int> g_positions;

// Windows sends WM_INITMENUPOPUP just before a popup is shown, with its handle in wParam and its
// position in the low word of lParam, so the rules change the items before the user sees them.
// While g_pSource is null the message takes the default path.
LRESULT MenuHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITMENUPOPUP && g_pSource != nullptr) {
    g_positions.push_back(LOWORD(lParam));
    InitMessagePageMenu(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), *g_pSource,
                        ProgramResourceInstance(), g_memory);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MenuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MenuHostProc;
    wc.hInstance = ProgramResourceInstance();
    wc.lpszClassName = L"MenuStatesHost";
    // The result is not checked: if an earlier test has already registered the class,
    // CreateWindowW uses that registration, and a real failure is caught by the null check on the
    // window.
    RegisterClassW(&wc);
    m_hWnd = CreateWindowW(L"MenuStatesHost", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr, nullptr,
                           ProgramResourceInstance(), nullptr);
    ASSERT_NE(nullptr, m_hWnd);
    // The window gets two bars, and SHFindMenuBar is asked right after each creation so that it
    // returns the one just made. The main bar comes second, leaving it as the current bar whose
    // menu key a later test presses.
    ASSERT_TRUE(CreateSoftKeyBar(m_hWnd, IDR_DELETE_MODE_BAR));
    m_hDeleteBar = SHFindMenuBar(m_hWnd);
    ASSERT_TRUE(CreateSoftKeyBar(m_hWnd, IDR_MAIN_BAR));
    m_hMainBar = SHFindMenuBar(m_hWnd);
    ASSERT_NE(m_hMainBar, m_hDeleteBar);
    m_screen.PumpUntilIdle();
    // Set only after the pump, so messages from creating the window and its bars cannot run the
    // rules or record positions.
    g_pSource = &m_source;
    g_memory = MenuMemory();
    g_positions.clear();
  }
  // The source is a member of the fixture, so the pointer is cleared before it dies; a message
  // that reaches the window during destruction then finds null.
  void TearDown() override { g_pSource = nullptr; }

  static BOOL LeftKeyEnabled(HWND hBar) {
    BOOL bEnabled = FALSE;
    WCHAR sz[32];
    EXPECT_TRUE(PlatformGetSoftKey(hBar, 0, sz, 32, &bEnabled));
    return bEnabled;
  }

  // Declared first, so the screen exists before the other members and is destroyed after them.
  HeadlessScreen m_screen{240, 400};
  HWND m_hWnd = nullptr;
  HWND m_hMainBar = nullptr;
  HWND m_hDeleteBar = nullptr;
  FakeSource m_source;
};

TEST_F(MenuWindowTest, LeftSoftKeyFollowsTheItemCountOfTheCurrentBar) {
  UpdateSoftKeyState(m_hMainBar, m_hDeleteBar, 0, FALSE, 0);
  EXPECT_FALSE(LeftKeyEnabled(m_hMainBar));
  // Outside delete mode only the main bar is updated; the delete bar keeps its enabled key
  // although the count is 0.
  EXPECT_TRUE(LeftKeyEnabled(m_hDeleteBar));
  UpdateSoftKeyState(m_hMainBar, m_hDeleteBar, 0, FALSE, 1);
  EXPECT_TRUE(LeftKeyEnabled(m_hMainBar));
  // In delete mode the roles swap: the delete bar's key goes off at count 0, while the main bar
  // keeps the state from the previous call with count 1.
  UpdateSoftKeyState(m_hMainBar, m_hDeleteBar, 0, TRUE, 0);
  EXPECT_FALSE(LeftKeyEnabled(m_hDeleteBar)) << "the last message deleted in delete mode";
  EXPECT_TRUE(LeftKeyEnabled(m_hMainBar));
  UpdateSoftKeyState(m_hMainBar, m_hDeleteBar, 1, FALSE, 0);  // account page: nothing
  EXPECT_TRUE(LeftKeyEnabled(m_hMainBar));
}

TEST_F(MenuWindowTest, OpeningTheMenuAppliesTheRules) {
  m_source = Source(L"SMS", true, 3, 1, 0, 0x1, L"IPM.SMStext.SIM");
  std::wstring strMark, strCopy;
  // The popup can only be read while it is open, so the hook does it when the screen goes idle: it
  // copies both texts, then injects Escape to close the menu. It returns false while no popup is
  // open, having done nothing.
  m_screen.SetIdleHook([&] {
    HMENU hOpen = PlatformActivePopupMenu();
    if (hOpen == nullptr) return false;
    strMark = ItemText(hOpen, IDM_MARK_AS_READ);
    strCopy = ItemText(hOpen, IDM_COPY_TO_SIM);
    m_screen.InjectKey(VK_ESCAPE);
    return true;
  });
  ASSERT_TRUE(PlatformPressSoftKey(1));
  m_screen.PumpUntilIdle();
  // Exactly one popup opened, at position 0, so no nested popup was initialised along with it.
  EXPECT_EQ(std::vector<int>{0}, g_positions);
  EXPECT_EQ(L"Mark as Unread", strMark);
  EXPECT_EQ(L"Copy to Phone", strCopy);
  EXPECT_TRUE(g_memory.bSelectedItemIsRead);
  EXPECT_FALSE(g_memory.bCopyToSim);
}

}  // namespace
