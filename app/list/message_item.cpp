/*
 * Classifies rows, finds them by entry identifier and chooses their icons. For a message, the
 * class string gives a MessageKind, which for text, multimedia and e-mail messages selects a rule
 * table; the first rule covering the status yields the read or unread image, and highlighting
 * swaps in the pressed twin's name. Rule order matters: a rule without statuses catches whatever
 * is left, so it has to stay last in its table.
 */
#include "app/list/message_item.h"

#include <algorithm>
#include <cstring>

// The sizes must be equal, but at most the first ENTRYID_MATCH_BYTES bytes are compared, so longer
// identifiers that differ only beyond those still match. Two empty identifiers match too, and then
// bytes may be null.
bool MessageItem::MatchesEntryID(DWORD cb, const BYTE* bytes) const {
  if (cb != entryID.Size()) return false;
  DWORD n = std::min(cb, ENTRYID_MATCH_BYTES);
  if (n == 0) return true;
  if (bytes == nullptr) return false;
  return std::memcmp(entryID.Bytes(), bytes, n) == 0;
}

MessageKind MessageItem::Kind() const {
  return ClassifyMessageClass(strClass);
}

// Compares the whole string, case included, which is why both spellings SMStext and SMSText are
// listed and why IPM.SMStext.SIM is not taken for IPM.SMStext. A longer class such as
// IPM.Note.Custom gives Other.
MessageKind ClassifyMessageClass(const std::wstring& strClass) {
  static const struct {
    const wchar_t* name;
    MessageKind kind;
  } kClasses[] = {
      {L"IPM.SMStext", MessageKind::Sms},
      {L"IPM.SMSText", MessageKind::Sms},
      {L"IPM.SI", MessageKind::Sms},
      {L"IPM.MMS", MessageKind::Mms},
      {L"IPM.Note", MessageKind::Email},
      {L"IPM.SMStext.SIM", MessageKind::SimSms},
      {L"IPM.SMSText.SIM", MessageKind::SimSms},
  };
  for (const auto& entry : kClasses)
    if (strClass == entry.name) return entry.kind;
  return MessageKind::Other;
}

// Searches from the front and answers the first match, or -1 when there is none.
int FindRowByEntryID(const std::vector<MessageItem>& rows, DWORD cb, const BYTE* bytes) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].MatchesEntryID(cb, bytes)) return static_cast<int>(i);
  return -1;
}

namespace {

// A line of an icon table: the statuses it covers and its read and unread images.
struct IconRule {
  std::vector<DWORD> statuses;  // empty: every status not matched before
  const wchar_t* read;          // null: no icon
  const wchar_t* unread;
};

// The closing rule has null images, so a status not listed here gets no icon, whereas the other
// two tables fall back to the plain message images.
const std::vector<IconRule>& SmsRules() {
  static const std::vector<IconRule> rules = {
      {{0, 0x00080000, 0x80120000}, L"read_sms_msg.png", L"unread_sms_msg.png"},
      {{0x00800000}, L"read_sms_msg_reply.png", L"unread_sms_msg_reply.png"},
      {{0x01000000}, L"read_sms_msg_forward.png", L"unread_sms_msg_forward.png"},
      {{0x02000000}, L"read_sms_reply_all.png", L"unread_sms_reply_all.png"},
      {{0x40, 0x100, 0x00010000, 0x00020000, 0x00040000},
       L"draft_folder_mms_msg.png",
       L"draft_folder_mms_msg.png"},
      {{}, nullptr, nullptr},
  };
  return rules;
}

const std::vector<IconRule>& MmsRules() {
  static const std::vector<IconRule> rules = {
      {{0x1, 0x2, 0x4}, L"read_notification_msg.png", L"unread_notification_msg.png"},
      {{0x8}, L"read_low_priority_msg.png", L"unread_low_priority_msg.png"},
      {{0x20}, L"read_high_priority_msg.png", L"unread_high_priority_msg.png"},
      {{0x10, 0x200, 0x400, 0x800, 0x1000, 0x4000, 0x00080000},
       L"read_mms_msg.png",
       L"unread_mms_msg.png"},
      {{0x40, 0x80, 0x00040000}, L"draft_folder_mms_msg.png", L"draft_folder_mms_msg.png"},
      {{0x100, 0x00010000, 0x00020000},
       L"outbox_transform_mms_msg.png",
       L"outbox_transform_mms_msg.png"},
      {{0x00800000}, L"read_mms_msg_reply.png", L"unread_mms_msg_reply.png"},
      {{0x01000000}, L"read_mms_msg_forward.png", L"unread_mms_msg_forward.png"},
      {{0x02000000}, L"read_mms_reply_all.png", L"unread_mms_reply_all.png"},
      {{}, L"read_sms_msg.png", L"unread_sms_msg.png"},
  };
  return rules;
}

const std::vector<IconRule>& EmailRules() {
  static const std::vector<IconRule> rules = {
      {{0x40, 0x100, 0x00010000, 0x00020000, 0x00040000},
       L"draft_folder_mms_msg.png",
       L"draft_folder_mms_msg.png"},
      {{0x80020000}, L"read_sms_msg_reply.png", L"unread_sms_msg_reply.png"},
      {{0x80100000}, L"read_sms_reply_all.png", L"unread_sms_reply_all.png"},
      {{0x84120000}, L"read_sms_msg_forward.png", L"unread_sms_msg_forward.png"},
      {{}, L"read_sms_msg.png", L"unread_sms_msg.png"},
  };
  return rules;
}

// A status is compared as a whole value, not as a set of bits: 0x41 does not match a rule that
// lists 0x40.
const wchar_t* LookUpIcon(const std::vector<IconRule>& rules, DWORD status, bool read) {
  for (const IconRule& rule : rules) {
    bool matches = rule.statuses.empty() || std::find(rule.statuses.begin(), rule.statuses.end(),
                                                      status) != rule.statuses.end();
    if (matches) return read ? rule.read : rule.unread;
  }
  return nullptr;
}

// Turns read_mms_msg.png into read_mms_msg_press.png. The last four characters are cut without a
// look at them, so the name passed in must end in .png.
std::wstring PressedTwin(const std::wstring& name) {
  const std::wstring ext = L".png";
  if (name.size() < ext.size()) return name;
  return name.substr(0, name.size() - ext.size()) + L"_press" + ext;
}

}  // namespace

std::wstring MessageIconName(const MessageItem& item, bool highlighted) {
  const wchar_t* name = nullptr;
  switch (item.Kind()) {
    case MessageKind::Sms:
      name = LookUpIcon(SmsRules(), item.dwStatus, item.IsRead());
      break;
    case MessageKind::Mms:
      name = LookUpIcon(MmsRules(), item.dwStatus, item.IsRead());
      break;
    case MessageKind::Email:
      name = LookUpIcon(EmailRules(), item.dwStatus, item.IsRead());
      break;
    case MessageKind::SimSms:
      // Neither the status nor the read state changes this image.
      name = L"sim_mms_msg.png";
      break;
    case MessageKind::Other:
      name = item.IsRead() ? L"read_sms_msg.png" : L"unread_sms_msg.png";
      break;
  }
  // Reached for a text message whose status has no image; the list painter finds no slot for the
  // empty name.
  if (name == nullptr) return std::wstring();
  return highlighted ? PressedTwin(name) : std::wstring(name);
}

// The closing new-account row is recognised by position alone, before the names are compared: of 4
// rows, index 3 gets its image whatever its name. The account rows must therefore be complete
// before icons are asked for.
std::wstring AccountIconName(const MessageItem& item, size_t index, size_t rowCount) {
  if (index + 1 == rowCount) return L"newaccount_newaccount.png";
  if (item.strName == L"ActiveSync") return L"newaccount_outlook.png";
  if (item.strName == L"SMS") return L"newaccount_message.png";
  return L"newaccount_email.png";
}
