/*
 * Checks how a message class is classified, which icon file a row gets, and how a record keeps,
 * copies and compares its entry identifier. The classification and status-icon cases sit in
 * tables, so covering another combination means adding one line. The identifier tests then follow
 * the bytes from being set, through copying and clearing, to a search over a vector of rows. The
 * tests share no state and need no particular order.
 */
#include "app/list/message_item.h"

#include <gtest/gtest.h>

namespace {

// Sets only the three inputs the icon choice is tested on; the other fields keep their defaults.
// Unread is simply a flags value of 0.
MessageItem Row(const wchar_t* cls, DWORD status, bool read) {
  MessageItem item;
  item.strClass = cls;
  item.dwStatus = status;
  item.dwFlags = read ? MSGFLAG_READ_BIT : 0;
  return item;
}

// The whole string must match. Both SMStext and SMSText are accepted, but all lower case is not,
// and a known class with extra text after it falls to Other. The .SIM ending is no exception,
// because it is a class of its own.
TEST(MessageKindTest, ClassifiesExactCaseSensitiveClasses) {
  const struct {
    const wchar_t* cls;
    MessageKind kind;
  } cases[] = {
      {L"IPM.SMStext", MessageKind::Sms},
      {L"IPM.SMSText", MessageKind::Sms},
      {L"IPM.SI", MessageKind::Sms},
      {L"IPM.MMS", MessageKind::Mms},
      {L"IPM.Note", MessageKind::Email},
      {L"IPM.SMStext.SIM", MessageKind::SimSms},
      {L"IPM.SMSText.SIM", MessageKind::SimSms},
      {L"ipm.smstext", MessageKind::Other},
      {L"", MessageKind::Other},
      {L"IPM.Note.Extra", MessageKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyMessageClass(c.cls), c.kind) << c.cls;
}

// The same status means different things per class: 0x84120000 gives no icon for an SMS but the
// forward icon for IPM.Note. For MMS the value is not tested bit by bit: 0x12345 contains bit 0x4,
// yet it gives the plain icon and not the notification one.
TEST(MessageIconTest, FollowsKindStatusAndReadState) {
  const struct {
    const wchar_t* cls;
    DWORD status;
    bool read;
    // Selects the _press image. For SIM messages this is the one input that changes the icon, as
    // read state and status leave it alone.
    bool highlighted;
    const wchar_t* icon;
  } cases[] = {
      {L"IPM.SMStext", 0, true, false, L"read_sms_msg.png"},
      {L"IPM.SMStext", 0x80120000, false, false, L"unread_sms_msg.png"},
      {L"IPM.SI", 0x00800000, true, false, L"read_sms_msg_reply.png"},
      {L"IPM.SMSText", 0x01000000, false, false, L"unread_sms_msg_forward.png"},
      {L"IPM.SMStext", 0x02000000, false, true, L"unread_sms_reply_all_press.png"},
      {L"IPM.SMStext", 0x00040000, false, false, L"draft_folder_mms_msg.png"},
      {L"IPM.SMStext", 0x84120000, true, false, L""},  // no line matches: no icon
      {L"IPM.MMS", 0x8, false, false, L"unread_low_priority_msg.png"},
      {L"IPM.MMS", 0x8, false, true, L"unread_low_priority_msg_press.png"},
      {L"IPM.MMS", 0x4, true, false, L"read_notification_msg.png"},
      {L"IPM.MMS", 0x20, true, false, L"read_high_priority_msg.png"},
      {L"IPM.MMS", 0x00080000, false, false, L"unread_mms_msg.png"},
      {L"IPM.MMS", 0x80, true, false, L"draft_folder_mms_msg.png"},
      {L"IPM.MMS", 0x00020000, false, false, L"outbox_transform_mms_msg.png"},
      {L"IPM.MMS", 0x02000000, true, false, L"read_mms_reply_all.png"},
      {L"IPM.MMS", 0, false, false, L"unread_sms_msg.png"},
      {L"IPM.MMS", 0x12345, true, false, L"read_sms_msg.png"},
      {L"IPM.Note", 0x84120000, true, false, L"read_sms_msg_forward.png"},
      {L"IPM.Note", 0x80020000, false, false, L"unread_sms_msg_reply.png"},
      {L"IPM.Note", 0x80100000, true, false, L"read_sms_reply_all.png"},
      {L"IPM.Note", 0x100, true, false, L"draft_folder_mms_msg.png"},
      {L"IPM.Note", 0x80120000, false, false, L"unread_sms_msg.png"},
      {L"IPM.SMStext.SIM", 0, true, false, L"sim_mms_msg.png"},
      {L"IPM.SMSText.SIM", 0x00800000, false, false, L"sim_mms_msg.png"},
      {L"IPM.SMStext.SIM", 0, false, true, L"sim_mms_msg_press.png"},
      {L"ipm.smstext", 0x00800000, true, false, L"read_sms_msg.png"},
      {L"", 0, false, false, L"unread_sms_msg.png"},
  };
  for (const auto& c : cases) {
    // The status is printed in hex so that a failure can be found in the table by its literal.
    EXPECT_EQ(MessageIconName(Row(c.cls, c.status, c.read), c.highlighted), c.icon)
        << c.cls << " status " << std::hex << c.status;
  }
}

// Position is decided before name: index nCount - 1 is the closing row, so index 3 of 4 and index
// 1 of 2 get the same icon. Above it, SMS and ActiveSync have their own icons and the tested mail
// account gets the e-mail one.
TEST(MessageIconTest, AccountRowsByPositionThenName) {
  MessageItem sms, active, mail, closing;
  sms.strName = L"SMS";
  active.strName = L"ActiveSync";
  mail.strName = L"Work";
  EXPECT_EQ(AccountIconName(sms, 0, 4), L"newaccount_message.png");
  EXPECT_EQ(AccountIconName(active, 1, 4), L"newaccount_outlook.png");
  EXPECT_EQ(AccountIconName(mail, 2, 4), L"newaccount_email.png");
  EXPECT_EQ(AccountIconName(closing, 3, 4), L"newaccount_newaccount.png");
  // One store plus the closing row.
  EXPECT_EQ(AccountIconName(mail, 0, 2), L"newaccount_email.png");
  EXPECT_EQ(AccountIconName(closing, 1, 2), L"newaccount_newaccount.png");
  // The last row is the new-account row whatever its name.
  EXPECT_EQ(AccountIconName(sms, 1, 2), L"newaccount_newaccount.png");
}

TEST(MessageItemTest, NewRecordIsEmpty) {
  MessageItem item;
  EXPECT_EQ(item.dwFlags, 0u);
  EXPECT_EQ(item.nCount, 0);
  EXPECT_EQ(item.cbEntryID(), 0u);
  // No identifier means a null pointer together with a count of 0, not a pointer to an empty
  // buffer.
  EXPECT_EQ(item.lpEntryID(), nullptr);
  EXPECT_TRUE(item.strName.empty() && item.strSubject.empty() && item.strClass.empty());
  EXPECT_EQ(item.nSimIndex, 0);
}

TEST(MessageItemTest, CopiesOwnTheirIdentifierBytes) {
  const BYTE id[4] = {1, 2, 3, 4};
  MessageItem a;
  a.SetEntryID(sizeof id, id);
  a.strName = L"Ann";
  a.nSimIndex = 7;
  MessageItem b = a;
  // Different addresses show that the copy has its own buffer. If they were equal, the checks
  // after the next change would mean nothing, so the test stops here.
  ASSERT_NE(b.lpEntryID(), a.lpEntryID());
  const BYTE other[4] = {9, 2, 3, 4};
  // Puts 9 in the first byte of the source; the copy must still read 1.
  a.SetEntryID(sizeof other, other);
  EXPECT_EQ(b.lpEntryID()[0], 1);
  EXPECT_EQ(b.strName, L"Ann");
  EXPECT_EQ(b.nSimIndex, 7);

  MessageItem c;
  // Assignment to an existing record, a separate path from the copy construction above.
  c = b;
  // The pointer is valid here, so it is the count alone that clears the identifier. The record
  // assigned from this one must keep its 4 bytes.
  b.SetEntryID(0, id);  // count 0 leaves no bytes
  EXPECT_EQ(b.lpEntryID(), nullptr);
  EXPECT_EQ(c.cbEntryID(), 4u);

  // Source and destination are the same buffer, so the old bytes may not be released or
  // overwritten before they have been copied.
  c.SetEntryID(c.cbEntryID(), c.lpEntryID());  // from its own bytes
  EXPECT_TRUE(c.MatchesEntryID(4, id));
  // Self-assignment has the same hazard: clearing the target first would destroy the source.
  c = c;
  EXPECT_TRUE(c.MatchesEntryID(4, id));
}

TEST(MessageItemTest, RowsMatchOnCountAndFirstSixteenBytes) {
  BYTE long1[20], long2[20];
  // Each byte equals its index, so the long identifiers also begin with the 3 bytes of shortId.
  // Only the count can then tell them apart.
  for (int i = 0; i < 20; ++i) long1[i] = long2[i] = static_cast<BYTE>(i);
  long2[18] = 0xFF;  // differs only after the 16th byte
  const BYTE shortId[3] = {0, 1, 2};
  const BYTE otherShort[3] = {0, 1, 9};

  std::vector<MessageItem> rows(3);
  // Same count as shortId but a different third byte, so the search for shortId must pass row 0
  // and end at row 2.
  rows[0].SetEntryID(3, otherShort);
  rows[1].SetEntryID(20, long1);
  rows[2].SetEntryID(3, shortId);

  // The difference at index 18 lies beyond the 16 compared bytes, so long2 finds the row that
  // holds long1.
  EXPECT_EQ(FindRowByEntryID(rows, 20, long2), 1);
  EXPECT_EQ(FindRowByEntryID(rows, 3, shortId), 2);
  EXPECT_EQ(FindRowByEntryID(rows, 16, long1), -1);  // different counts never match
  rows.push_back(rows[1]);
  EXPECT_EQ(FindRowByEntryID(rows, 20, long1), 1);  // the first match wins
}

}  // namespace
