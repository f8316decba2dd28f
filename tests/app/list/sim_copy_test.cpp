/*
 * Checks copying messages between the SMS inbox and the SIM card, and deleting card entries,
 * against a test store and the platform's simulated card with 20 slots. A test files a message,
 * describes it as the selected row of a SimCopyRequest, runs the copy and reads both sides back:
 * the card through the SIM calls, the folder through Copies. Warnings go to a recording function
 * instead of the screen, except in the test that restores the platform's message box.
 */
#include "app/list/sim_copy.h"

#include <gtest/gtest.h>

#include "app/store/mapi_folder.h"
#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "platform/sim/sim.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/testing.h"
#include "tests/app/list/sim_slots.h"
#include "tests/support/store_test_support.h"

namespace {

// Text and caption are held as own strings, because the pointers given to the box need not outlast
// the call.
struct AskedBox {
  std::wstring text;
  std::wstring caption;
  UINT type;
};
std::vector<AskedBox> g_boxes;

// Records the question and answers OK at once, so a warning does not stop the test to wait for a
// key.
int AnswerBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  g_boxes.push_back({text, caption, type});
  return IDOK;
}

class SimCopyTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The list is global and outlives a test, so boxes from an earlier one would otherwise be
    // counted here.
    g_boxes.clear();
    SetSimCopyMessageBox(&AnswerBox);
    ASSERT_EQ(PlatformSimSetPresent(TRUE), S_OK);
    ASSERT_EQ(PlatformSimSetCapacity(20), S_OK);
    ASSERT_TRUE(m_mapi.Logon());
    ASSERT_TRUE(m_mapi.OpenStore(L"SMS"));
    // The inbox opened here is the folder that Copies reads later.
    ASSERT_NE(m_mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true), nullptr);
  }
  void TearDown() override {
    // The replacement is global too; null brings back the platform's own box for whatever runs
    // next.
    SetSimCopyMessageBox(nullptr);
    m_mapi.Logout();
    StoreTest::TearDown();
  }

  // Puts a message into the SMS inbox and makes it the one selected row.
  void SelectNew(const TestMessage& msg, const std::wstring& strRowName) {
    CEntryID id = AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
    ASSERT_FALSE(id.IsEmpty());
    MessageItem row;
    row.SetEntryID(id.Size(), id.Bytes());
    row.strName = strRowName;
    row.strAddress = msg.strSenderAddress;
    row.strSubject = msg.strSubject;
    row.strClass = msg.strClass;
    row.nSimIndex = msg.nSimIndex;
    m_rows = {row};
    // The request points at the fixture's own vector. Each SelectNew replaces its content, so
    // index 0 is the newest message, while messages selected earlier stay in the folder.
    m_request.pRows = &m_rows;
    m_request.nSelection = 0;
    m_request.strAccountName = L"SMS";
    m_request.pMapi = &m_mapi;
  }

  static TestMessage Sms(const wchar_t* from, const std::wstring& text) {
    TestMessage msg;
    msg.strSenderName = L"Bo";
    msg.strSenderAddress = from;
    msg.strSubject = text;
    msg.bHasDeliveryTime = true;
    // A fixed time lets the test compare the hour and minute written to the card.
    msg.ftDelivery = UtcFileTime(2008, 10, 21, 9, 30, 0);
    return msg;
  }

  bool ReadSim(DWORD index, SIMMESSAGE& message) {
    HSIM hSim = nullptr;
    if (FAILED(SimInitialize(0, nullptr, 0, &hSim))) return false;
    message = {};
    // The SIM calls need the structure's size, and it must be set after the clearing above, which
    // would wipe it.
    message.cbSize = sizeof message;
    HRESULT hr = SimReadMessage(hSim, SIM_SMSSTORAGE_SIM, index, &message);
    SimDeinitialize(hSim);
    return SUCCEEDED(hr);
  }

  void FillSim(DWORD count) {
    HSIM hSim = nullptr;
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &hSim), S_OK);
    for (DWORD i = 0; i < count; ++i) {
      SIMMESSAGE message = {};
      message.cbSize = sizeof message;
      // These bits tell the SIM call which fields of the structure are filled in; a field without
      // its bit is not taken as valid.
      message.dwParams = SIM_PARAM_MSG_ADDRESS | SIM_PARAM_MSG_MESSAGE;
      wcscpy(message.lpszAddress, L"10086");
      wcscpy(message.lpszMessage, L"filler");
      // The index is an output: the write picks a free slot and returns its number here.
      DWORD index = 0;
      ASSERT_EQ(SimWriteMessage(hSim, SIM_SMSSTORAGE_SIM, &index, &message), S_OK);
    }
    SimDeinitialize(hSim);
  }

  // The messages of the current folder other than the selected one, read back.
  struct Copy {
    std::wstring strClass, strSubject, strSender, strSenderName;
    LONG flags, simIndex, size;
  };
  std::vector<Copy> Copies() {
    std::vector<Copy> copies;
    m_mapi.GetContentsTable();
    CMapiMessage message;
    while (m_mapi.NextMessage(message, false)) {
      // Needs a row in m_rows, so SelectNew has to run first. Only the latest selection is
      // skipped; messages selected earlier in the same test are counted among the others.
      if (m_rows[0].MatchesEntryID(message.GetEntryID().Size(), message.GetEntryID().Bytes()))
        continue;
      copies.push_back({message.GetMessageClass(), message.GetSubject(), message.GetSenderAddress(),
                        message.GetSenderName(), message.GetMessageFlags(), message.GetSimIndex(),
                        message.GetLong(PR_MESSAGE_SIZE, -1)});
    }
    return copies;
  }

  CMAPIEX m_mapi;
  std::vector<MessageItem> m_rows;
  SimCopyRequest m_request;
};

TEST_F(SimCopyTest, CopyToSimWritesTheCardAndFilesAReadSimCopy) {
  SelectNew(Sms(L"+8613800000000", L"Meet at six"), L"Bo");
  ASSERT_EQ(CopyToSim(m_request), S_OK);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(SimSlotsUsed(), 1u);
  SIMMESSAGE onCard;
  // Slots count from 1, so the first entry on an empty card is in slot 1. The filed copy must
  // carry the same number as its SIM index.
  ASSERT_TRUE(ReadSim(1, onCard));
  EXPECT_STREQ(onCard.lpszAddress, L"+8613800000000");
  EXPECT_STREQ(onCard.lpszMessage, L"Meet at six");
  EXPECT_EQ(onCard.dwAddressType, SIM_ADDRTYPE_INTERNATIONAL);
  EXPECT_EQ(onCard.dwNumPlan, SIM_NUMPLAN_TELEPHONE);
  EXPECT_EQ(onCard.stReceiveTime.wYear, 2008);  // UTC is the local time here
  EXPECT_EQ(onCard.stReceiveTime.wHour, 9);
  EXPECT_EQ(onCard.stReceiveTime.wMinute, 30);

  std::vector<Copy> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].strClass, L"IPM.SMStext.SIM");
  EXPECT_EQ(copies[0].strSubject, L"Meet at six");
  EXPECT_EQ(copies[0].strSender, L"+8613800000000");
  EXPECT_EQ(copies[0].strSenderName, L"Bo");
  EXPECT_EQ(copies[0].flags & MSGFLAG_READ, static_cast<LONG>(MSGFLAG_READ));
  EXPECT_EQ(copies[0].simIndex, 1);
  // The size is the number of characters in "Meet at six", 11, not its bytes as wide characters.
  EXPECT_EQ(copies[0].size, 11);
}

TEST_F(SimCopyTest, CardEntryFollowsTheAddressAndCutsLongTexts) {
  // A leading plus does not decide the type by itself: the +86 address is expected as
  // international, the +49 one as national like the short number. The lengths lie below, at and
  // above the limit of 255 characters.
  const struct {
    const wchar_t* address;
    size_t textChars;
    DWORD type;
  } cases[] = {
      {L"+8613800000000", 20, SIM_ADDRTYPE_INTERNATIONAL},
      {L"+4915100000000", 255, SIM_ADDRTYPE_NATIONAL},
      {L"10086", 300, SIM_ADDRTYPE_NATIONAL},
  };
  // The card is not emptied between cases, so they land in slots 1, 2 and 3.
  DWORD slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    SelectNew(Sms(c.address, std::wstring(c.textChars, L'x')), L"Bo");
    ASSERT_EQ(CopyToSim(m_request), S_OK);
    SIMMESSAGE onCard;
    ASSERT_TRUE(ReadSim(++slot, onCard));
    EXPECT_EQ(onCard.dwAddressType, c.type);
    // Texts of 20 and 255 characters stay whole and 300 is cut to 255; the copy still reports
    // success.
    EXPECT_EQ(wcslen(onCard.lpszMessage), std::min<size_t>(c.textChars, 255));
  }
}

TEST_F(SimCopyTest, FullOrMissingCardWarnsAndChangesNothing) {
  const struct {
    bool present;
    DWORD filled;
    const wchar_t* text;
    const wchar_t* caption;
  } cases[] = {
      {true, 20, L"There is no enough space in the SIM card", L"Warning"},
      {false, 0, L"An error occurred while accessing the SIM card.", L"Copy to SIM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // The card must be in while it is filled and counted; the case's own state is set only after
    // that.
    ASSERT_EQ(PlatformSimSetPresent(TRUE), S_OK);
    // The second case adds nothing, but the card still holds the 20 entries of the first. Its
    // expected text thus shows that a missing card is reported as an access error even when the
    // card is full.
    FillSim(c.filled);
    DWORD usedBefore = SimSlotsUsed();
    ASSERT_EQ(PlatformSimSetPresent(c.present), S_OK);
    SelectNew(Sms(L"10086", L"hello"), L"Bo");
    // The first case's message is still in the inbox during the second, so the number of others is
    // 0 and then 1; the check compares with this count rather than with zero.
    size_t nOthers = Copies().size();
    g_boxes.clear();
    EXPECT_EQ(CopyToSim(m_request), E_FAIL);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, c.text);
    EXPECT_EQ(g_boxes[0].caption, c.caption);
    EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(Copies().size(), nOthers);
    // The card goes back in before its slots are counted, which shows that the failed copy left
    // the entries as they were.
    ASSERT_EQ(PlatformSimSetPresent(TRUE), S_OK);
    EXPECT_EQ(SimSlotsUsed(), usedBefore);
  }
}

// Without a test answer the platform's own message box comes up and is answered by a key.
TEST_F(SimCopyTest, FullCardShowsThePlatformMessageBox) {
  FillSim(20);
  SelectNew(Sms(L"10086", L"hello"), L"Bo");
  SetSimCopyMessageBox(nullptr);
  HeadlessScreen screen;
  bool shown = false;
  // CopyToSim does not return while the box is open, so the key has to come from the idle hook,
  // which runs inside the box's own message loop. The flag makes sure that Enter is sent only
  // once.
  screen.SetIdleHook([&] {
    if (shown || FindWindowW(nullptr, L"Warning") == nullptr) return false;
    shown = true;
    screen.InjectKey(VK_RETURN);
    return true;
  });
  EXPECT_EQ(CopyToSim(m_request), E_FAIL);
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindWindowW(nullptr, L"Warning"), nullptr);
}

TEST_F(SimCopyTest, CopyToPhoneMakesAPhoneMessageAndKeepsTheCardEntry) {
  // Occupies slot 1, the one the message below names. The entry's text is "filler", so finding
  // "From the card" in the copy shows that the text comes from the stored message and not from the
  // card.
  FillSim(1);
  TestMessage onSim = Sms(L"+8613800000000", L"From the card");
  onSim.strClass = L"IPM.SMStext.SIM";
  onSim.nSimIndex = 1;
  SelectNew(onSim, L"Bo");
  ASSERT_EQ(CopyToPhone(m_request, 0), S_OK);
  std::vector<Copy> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].strClass, L"IPM.SMStext");
  EXPECT_EQ(copies[0].simIndex, 0);
  EXPECT_EQ(copies[0].strSubject, L"From the card");
  EXPECT_EQ(copies[0].strSender, L"+8613800000000");
  EXPECT_EQ(copies[0].strSenderName, L"Bo");
  EXPECT_EQ(copies[0].flags & MSGFLAG_READ, static_cast<LONG>(MSGFLAG_READ));
  EXPECT_EQ(SimSlotsUsed(), 1u);
}

// A message that names no sender gives its copy the sender's address as the name, so the
// list shows who sent it rather than "[No Recipient]".
TEST_F(SimCopyTest, ASenderWithoutANameIsNamedByTheAddress) {
  TestMessage msg = Sms(L"10086", L"no name");
  msg.strSenderName.clear();
  SelectNew(msg, L"10086");
  ASSERT_EQ(CopyToPhone(m_request, 0), S_OK);
  std::vector<Copy> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].strSender, L"10086");
  EXPECT_EQ(copies[0].strSenderName, L"10086");
}

TEST_F(SimCopyTest, EmptySenderAddressFallsBackToTheRowName) {
  TestMessage msg = Sms(L"", L"no number");
  SelectNew(msg, L"Operator");
  {  // the message carries an empty address rather than none

    // The block ends this object's life before CopyToPhone works on the same message.
    CMapiMessage message;
    ASSERT_TRUE(message.Open(&m_mapi, m_rows[0].cbEntryID(), m_rows[0].lpEntryID()));
    SPropValue empty = {};
    empty.ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
    // The property value takes a non-const pointer, hence the cast; SetProps only reads the
    // string.
    empty.Value.lpszW = const_cast<LPWSTR>(L"");
    ASSERT_EQ(message.GetMapiProp()->SetProps(1, &empty, nullptr), S_OK);
    ASSERT_TRUE(message.Save(true));
  }
  ASSERT_EQ(CopyToPhone(m_request, 0), S_OK);
  std::vector<Copy> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  // The row's name replaces only the missing address; the sender's name stays the one stored in
  // the message.
  EXPECT_EQ(copies[0].strSender, L"Operator");
  EXPECT_EQ(copies[0].strSenderName, L"Bo");
}

TEST_F(SimCopyTest, ActsOnlyOnARowOfTheList) {
  SelectNew(Sms(L"10086", L"hello"), L"Bo");
  // With one row only index 0 is valid: -1 lies before it, 1 is the first past the end and 5 is
  // further out.
  for (int selection : {-1, 1, 5}) {
    m_request.nSelection = selection;
    EXPECT_EQ(CopyToSim(m_request), E_FAIL) << selection;
    EXPECT_EQ(CopyToPhone(m_request, 0), E_FAIL) << selection;
  }
  m_request.nSelection = 0;
  m_request.pRows = nullptr;
  EXPECT_EQ(CopyToPhone(m_request, 0), E_FAIL);
  EXPECT_TRUE(Copies().empty());
  EXPECT_EQ(SimSlotsUsed(), 0u);
  // A request without a valid row fails silently with E_FAIL, unlike a full or missing card, which
  // also shows a warning.
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SimCopyTest, DeleteFromSimFreesTheSlot) {
  FillSim(2);
  // The two fillers took slots 1 and 2, so this leaves only slot 2 in use.
  EXPECT_EQ(DeleteFromSim(1), S_OK);
  EXPECT_EQ(SimSlotsUsed(), 1u);
  EXPECT_TRUE(FAILED(DeleteFromSim(1)));  // already free
  ASSERT_EQ(PlatformSimSetPresent(FALSE), S_OK);
  EXPECT_TRUE(FAILED(DeleteFromSim(2)));
  ASSERT_EQ(PlatformSimSetPresent(TRUE), S_OK);
  // The attempt without a card removed nothing: slot 2 is still in use once the card is back.
  EXPECT_EQ(SimSlotsUsed(), 1u);
}

}  // namespace
