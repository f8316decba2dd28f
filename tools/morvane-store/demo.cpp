// Sample content: every message class, status and read state the inbox draws differently,
// SIM messages, nested folders, a very long subject and a Chinese text message, spread over
// today and earlier days.
#include "tools/morvane-store/demo.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "platform/sim/sim.h"
#include "platform/sys/filetime.h"

namespace {
// Fills a store with fixed sample messages for the SMS, ActiveSync and demo mail accounts, and
// puts two messages on the SIM. FillDemoStore checks the accounts, writes the SIM messages, then
// opens one transaction and passes every table row to AddSample. AddSample finds or makes the
// folder through FolderAt, has SampleTime turn the row's relative day and clock time into ticks,
// and inserts the message. The SIM step must come first, since the store's SIM copies carry slot
// numbers that only the card can assign. A failure in the transaction phase skips the commit.
const char kDemoAccount[] = "Work Mail";
const char kDemoAddress[] = "Ann Lee <ann.lee@example.com>";
// The sign matters in SampleTime, which multiplies this by a negative number of seconds for
// earlier days.
constexpr int64_t kSecond = static_cast<int64_t>(kTicksPerSecond);  // in ticks, signed

// One message as a table row, with its time relative to the day the demo is made. A null subject
// asks for the generated long one, while "" stays an empty subject.
struct Sample {
  const char* pszFolder;  // path below the IPM subtree
  const char* pszClass;
  DWORD dwStatus;
  bool bRead;
  const char* pszSender;
  const char* pszAddress;
  const char* pszSubject;
  int nDaysAgo;  // -1: no delivery time (a draft)
  int nMinutesAfterMidnight;
};

// Rows with 0 days must stay before noon (below 720 minutes), because SampleTime only scales them
// down until then. A row at 18 * 60 would lie in the future if the demo were made at 13:00.
const Sample kSmsSamples[] = {
    {"Inbox", "IPM.SMStext", 0, false, "Mum", "+447700900123", "Call me when you land", 0,
     9 * 60 + 5},
    {"Inbox", "IPM.SMStext", 0, true, "Mum", "+447700900123", "Dinner at seven?", 0, 8 * 60},
    {"Inbox", "IPM.SMStext", 0x00080000, true, "Tom", "07700900456", "On my way", 0, 7 * 60 + 30},
    {"Inbox", "IPM.SMStext", 0x80120000, false, "Tom", "07700900456", "Running late", 1, 18 * 60},
    {"Inbox", "IPM.SMStext", 0x00800000, true, "Priya", "+15550142", "Replied: see you there", 1,
     12 * 60},
    {"Inbox", "IPM.SMStext", 0x00800000, false, "Priya", "+15550142", "Are you coming?", 1,
     11 * 60},
    {"Inbox", "IPM.SMStext", 0x01000000, true, "Carlos", "+34600111222", "Forwarded joke", 2,
     20 * 60},
    {"Inbox", "IPM.SMStext", 0x01000000, false, "Carlos", "+34600111222", "Fwd: the address", 2,
     19 * 60},
    {"Inbox", "IPM.SMStext", 0x02000000, true, "Team", "+15550100", "Reply all: pizza order", 3,
     13 * 60},
    {"Inbox", "IPM.SMStext", 0x02000000, false, "Team", "+15550100", "Who is in on Friday?", 3,
     10 * 60},
    {"Inbox", "IPM.SMSText", 0, false, "Bank", "72345", "Your code is 482913", 0, 6 * 60},
    {"Inbox", "IPM.SI", 0, false, "Operator", "1234", "Service update: new tariffs", 4, 9 * 60},
    {"Inbox", "IPM.MMS", 0x1, false, "Lena", "+4915112345678", "Picture message waiting", 0,
     5 * 60},
    {"Inbox", "IPM.MMS", 0x8, false, "Lena", "+4915112345678", "Low priority photo", 1, 9 * 60},
    {"Inbox", "IPM.MMS", 0x20, true, "Lena", "+4915112345678", "Urgent: tickets", 2, 9 * 60},
    {"Inbox", "IPM.MMS", 0x10, true, "Omar", "+971501234567", "Holiday photos", 5, 16 * 60},
    {"Inbox", "IPM.MMS", 0x00800000, false, "Omar", "+971501234567", "Re: photos", 5, 17 * 60},
    {"Inbox", "IPM.MMS", 0x01000000, true, "Omar", "+971501234567", "Fw: video", 6, 8 * 60},
    {"Inbox", "IPM.MMS", 0x02000000, false, "Omar", "+971501234567", "Re all: trip", 6, 9 * 60},
    {"Inbox", "IPM.MMS", 0, true, "Omar", "+971501234567", "Plain MMS", 7, 9 * 60},
    {"Inbox", "IPM.SMStext", 0, false, "\xE7\x8E\x8B\xE8\x8A\xB3", "+8613800138000",
     "\xE6\x99\x9A\xE4\xB8\x8A\xE4\xB8\x80\xE8\xB5\xB7\xE5\x90\x83\xE9\xA5\xAD\xE5\x90\x97\xEF"
     "\xBC\x9F",
     0, 10 * 60},
    {"Inbox", "ipm.smstext", 0, true, "Unknown", "555", "A class the inbox does not know", 30,
     9 * 60},
    {"Drafts", "IPM.SMStext", 0x40, true, "", "+15550199", "Unfinished text", -1, 0},
    {"Drafts", "IPM.MMS", 0x40, true, "", "+15550199", "Unfinished picture message", -1, 0},
    {"Outbox", "IPM.MMS", 0x100, true, "", "+15550188", "Sending picture", 0, 11 * 60},
    {"Sent Items", "IPM.SMStext", 0, true, "Mum", "+447700900123", "Landed safely", 0, 9 * 60 + 30},
    {"Sent Items", "IPM.SMStext", 0, true, "Tom", "07700900456", "Ok", 400, 9 * 60},
};

// The folder paths here also build the nested tree: FolderAt creates Projects, 2008 and Family on
// the way. The newsletter row, with its null subject, is the one that gets the long text.
const Sample kMailSamples[] = {
    {"Inbox", "IPM.Note", 0, false, "Alice Martin", "alice@example.com", "Quarterly report", 0,
     8 * 60 + 45},
    {"Inbox", "IPM.Note", 0, true, "Bob Stone", "bob@example.com", "Lunch on Thursday", 0, 7 * 60},
    {"Inbox", "IPM.Note", 0x80020000, true, "Alice Martin", "alice@example.com", "Re: budget", 1,
     15 * 60},
    {"Inbox", "IPM.Note", 0x80100000, false, "Chen Wei", "chen@example.com", "Re all: launch plan",
     1, 14 * 60},
    {"Inbox", "IPM.Note", 0x84120000, true, "Dana Fox", "dana@example.com", "Fw: contract draft", 2,
     10 * 60},
    {"Inbox", "IPM.Note", 0x80120000, false, "Eve Park", "eve@example.com", "Invitation", 3,
     9 * 60},
    {"Inbox", "IPM.Note", 0, false, "Newsletter", "news@example.com", nullptr, 8, 6 * 60},
    {"Inbox", "IPM.Note", 0, true, "", "noreply@example.com", "", 9, 6 * 60},
    {"Inbox/Projects", "IPM.Note", 0, false, "Frank Ode", "frank@example.com", "Milestone 2", 4,
     9 * 60},
    {"Inbox/Projects/2008", "IPM.Note", 0, true, "Gina Ruiz", "gina@example.com", "Archive of 2008",
     800, 9 * 60},
    {"Inbox/Family", "IPM.Note", 0, false, "Mum", "mum@example.com", "Photos from the weekend", 2,
     21 * 60},
    {"Drafts", "IPM.Note", 0x40, true, "", "", "Notes for the meeting", -1, 0},
    {"Outbox", "IPM.Note", 0x00010000, true, "", "bob@example.com", "Waiting to be sent", 0,
     9 * 60},
    {"Sent Items", "IPM.Note", 0, true, "Bob Stone", "bob@example.com", "Re: Lunch on Thursday", 0,
     7 * 60 + 15},
};

// These go to the existing ActiveSync account, not the one the demo creates.
const Sample kSyncSamples[] = {
    {"Inbox", "IPM.Note", 0, false, "IT Desk", "it@corp.example.com", "Password expires soon", 0,
     9 * 60},
    {"Inbox", "IPM.Note", 0, true, "HR", "hr@corp.example.com", "Holiday calendar", 10, 9 * 60},
};

// Midnight in local time, as ticks. It is the base to which SampleTime adds each row's offset.
int64_t MidnightToday() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // With -1 mktime decides for itself whether summer time was in force at midnight. Keeping the
  // flag of the current moment could put the result an hour off on the day the clocks change.
  local.tm_isdst = -1;
  return UnixSecondsToTicks(static_cast<int64_t>(mktime(&local)));
}

// The opening has 41 characters and each addition 11, so the loop stops after 51 rounds at 602.
// The ending brings the subject to 621.
std::string LongSubject() {
  std::string subject = "A very long subject line that keeps going";
  while (subject.size() < 600) subject += ", and going";
  return subject + " until it ends here";
}

// Walks the path from the account's subtree folder and returns the id of the last part, or 0 when
// the subtree is not found or a step fails. Samples share folders, so CreateFolder has to accept a
// part that already exists and give back its id.
int64_t FolderAt(CStoreDb& db, int64_t storeId, const std::string& path) {
  int64_t current = FolderOfRole(db, storeId, kRoleSubtree);
  size_t start = 0;
  while (current) {
    // For "Inbox/Projects/2008" the slashes are at 5 and 14, so the parts start at 0, 6 and 15.
    // The third search finds no slash, which takes the rest of the string and ends the loop.
    size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int64_t next = 0;
    HRESULT hr = CreateFolder(db, current, part, true, &next);
    if (FAILED(hr)) return 0;
    current = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return current;
}

// Today's samples all lie before noon. Earlier in the day their clock times are squeezed
// into the part of the day that has passed, in the same order, so nothing arrives from the
// future.
int64_t SampleTime(const Sample& s, int64_t midnight) {
  const int64_t kTodaysSamplesEnd = 12 * 3600;
  int64_t seconds = s.nMinutesAfterMidnight * 60LL;
  if (s.nDaysAgo == 0) {
    // At 06:00 elapsed is 21600, half of the 43200 seconds up to noon, so a 09:05 sample (32700 s)
    // moves to 16350 s, or 04:32:30. Multiplying before dividing keeps the integer result from
    // collapsing to 0. A clock reading before midnight counts as 0.
    int64_t elapsed = (FileTimeNow() - midnight) / kSecond;
    if (elapsed < kTodaysSamplesEnd)
      seconds = seconds * std::max<int64_t>(elapsed, 0) / kTodaysSamplesEnd;
  }
  // For yesterday at 18:00 the sum is -86400 + 64800 = -21600, six hours before today's midnight.
  return midnight + (static_cast<int64_t>(-s.nDaysAgo) * 86400 + seconds) * kSecond;
}

// Stores one row as a message and returns false if its folder or the insert fails. The caller must
// have the write transaction open and pass simSlot 0 for a message that is not on the SIM.
bool AddSample(CStoreDb& db, int64_t storeId, const Sample& s, int64_t midnight, DWORD simSlot) {
  int64_t folder = FolderAt(db, storeId, s.pszFolder);
  if (!folder) return false;
  std::string subject = s.pszSubject ? s.pszSubject : LongSubject();
  // The size property counts the wide characters of the subject, so a Chinese subject is not
  // measured by its UTF-8 bytes.
  std::vector<PropVal> props = {
      PropVal::Text(PR_SENDER_NAME_W, s.pszSender),
      PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, s.pszAddress),
      PropVal::Text(PR_SUBJECT_W, subject),
      PropVal::Text(PR_MESSAGE_CLASS_W, s.pszClass),
      PropVal::Long(PR_MESSAGE_FLAGS, s.bRead ? MSGFLAG_READ : 0),
      PropVal::Long(PR_MSG_STATUS, s.dwStatus),
      PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(Utf8ToWide(subject).size())),
  };
  // Drafts, marked by -1, get no delivery time property at all, which differs from a time of zero.
  if (s.nDaysAgo >= 0)
    props.push_back(PropVal::Long(PR_MESSAGE_DELIVERY_TIME, SampleTime(s, midnight)));
  // The comparison is exact and case-sensitive, so only mail rows get a body. Text messages carry
  // their whole text in the subject.
  if (std::string(s.pszClass) == "IPM.Note")
    props.push_back(PropVal::Text(
        PR_BODY_W, "Hello,\n\nThis is the text of \"" + subject + "\".\n\nBest regards"));
  if (simSlot) props.push_back(PropVal::Long(PR_SIM_INDEX, simSlot));
  int64_t id = 0;
  return SUCCEEDED(InsertMessage(db, folder, props, &id));
}

bool WriteSimSample(const char* address, const char* text, DWORD* slot) {
  HSIM sim = nullptr;
  if (FAILED(SimInitialize(0, nullptr, 0, &sim))) return false;
  // Zeroing the structure also ends both strings, because the copies below bring no terminator.
  // The address and text must therefore be shorter than their arrays.
  SIMMESSAGE m = {};
  m.cbSize = sizeof m;
  // These bits tell the SIM which fields to take as set. The header length is among them and stays
  // 0: the message has no header.
  m.dwParams = SIM_PARAM_MSG_ADDRESS | SIM_PARAM_MSG_ADDRESS_TYPE | SIM_PARAM_MSG_NUMPLAN |
               SIM_PARAM_MSG_RECEIVE_TIME | SIM_PARAM_MSG_HEADER_LENGTH | SIM_PARAM_MSG_MESSAGE;
  std::wstring a = Utf8ToWide(address), t = Utf8ToWide(text);
  std::copy(a.begin(), a.end(), m.lpszAddress);
  std::copy(t.begin(), t.end(), m.lpszMessage);
  m.dwAddressType = address[0] == '+' ? SIM_ADDRTYPE_INTERNATIONAL : SIM_ADDRTYPE_NATIONAL;
  m.dwNumPlan = SIM_NUMPLAN_TELEPHONE;
  // SYSTEMTIME puts the day of the week third, before the day of the month, so the 2 means
  // Tuesday.
  m.stReceiveTime = {2008, 10, 2, 21, 9, 30, 0, 0};
  HRESULT hr = SimWriteMessage(sim, SIM_SMSSTORAGE_SIM, slot, &m);
  // The handle is released whether or not the write succeeded; hr already holds the outcome.
  SimDeinitialize(sim);
  return SUCCEEDED(hr);
}
}  // namespace

bool FillDemoStore(CStoreDb& db, std::string* error) {
  StoreInfo existing;
  // Makes the demo a one-time operation. A second run stops here, before anything reaches the SIM
  // or the store.
  if (FindStoreByName(db, kDemoAccount, &existing)) {
    *error = std::string("the demo account already exists: ") + kDemoAccount;
    return false;
  }
  StoreInfo sms, sync;
  if (!FindStoreByName(db, "SMS", &sms) || !FindStoreByName(db, "ActiveSync", &sync)) {
    *error = "the platform's accounts are missing";
    return false;
  }
  // SIM slots first: the SIM copies in the store carry their slot numbers.
  struct SimSample {
    const char* address;
    const char* text;
  } simSamples[] = {{"+15550123", "Saved on the SIM card"}, {"07700900789", "Old SIM message"}};
  std::vector<DWORD> slots;
  for (const SimSample& s : simSamples) {
    DWORD slot = 0;
    if (WriteSimSample(s.address, s.text, &slot)) slots.push_back(slot);
  }
  // Taken once, so all rows share the same base even if the clock passes midnight during the run.
  int64_t midnight = MidnightToday();
  int64_t mailId = 0;
  // The SIM messages above were written before this point and are not part of the transaction. The
  // new account, the folders and all the store's messages are.
  CWriteTxn txn(db);
  if (!txn.IsOpen() || FAILED(CreateStore(db, kDemoAccount, kDemoAddress, &mailId))) {
    *error = "cannot add the demo account";
    return false;
  }
  bool ok = true;
  // Once ok is false, the && keeps AddSample from being called again, here and in the loops below.
  for (const Sample& s : kSmsSamples) ok = ok && AddSample(db, sms.nId, s, midnight, 0);
  for (size_t i = 0; i < slots.size(); ++i) {
    // The number doubles as the sender's name. The first copy is read and three days old, the
    // second unread and four days old.
    Sample s = {"Inbox",
                "IPM.SMStext.SIM",
                0,
                i == 0,
                simSamples[i].address,
                simSamples[i].address,
                simSamples[i].text,
                static_cast<int>(3 + i),
                9 * 60};
    ok = ok && AddSample(db, sms.nId, s, midnight, slots[i]);
  }
  for (const Sample& s : kMailSamples) ok = ok && AddSample(db, mailId, s, midnight, 0);
  for (const Sample& s : kSyncSamples) ok = ok && AddSample(db, sync.nId, s, midnight, 0);
  int64_t folder = 0;
  // Receipts gets no messages, so the demo also has an empty folder made by name.
  ok = ok && SUCCEEDED(CreateFolder(db, FolderOfRole(db, mailId, kRoleSubtree), "Receipts", true,
                                    &folder));
  // Commit is reached only when every insert succeeded, so a partly filled demo is never
  // committed.
  if (!ok || !txn.Commit()) {
    *error = "cannot write the demo messages";
    return false;
  }
  return true;
}
