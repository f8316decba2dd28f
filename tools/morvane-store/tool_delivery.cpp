// Delivering, queueing and marking messages.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/mapi/text.h"
#include "platform/sim/sim.h"
#include "tools/morvane-store/tool_commands.h"

// Stores a text message in the Inbox of the SMS account. With toSim the card is written first,
// because the slot it answers is stored with the message as PR_SIM_INDEX; if the card refuses,
// nothing reaches the store.
int CTool::DeliverSms(const std::string& from, const std::string& text, bool toSim) {
  StoreInfo store;
  if (!FindAccount("SMS", &store)) return kExitFailure;
  int64_t inbox = FolderOfRole(*m_db, store.nId, kRoleInbox);
  int64_t now = FileTimeNow();
  DWORD slot = 0;
  if (toSim) {
    HRESULT hr = WriteToSim(from, text, &slot);
    if (hr == SIM_E_NOSIM) return Fail("there is no SIM card");
    if (hr == SIM_E_MEMORYFULL) return Fail("the SIM card is full");
    if (FAILED(hr)) return Fail("cannot write to the SIM card");
  }
  // The whole text goes into the subject and no body is set. The size counts the characters of the
  // wide string, not UTF-8 bytes: "é" takes two bytes but counts as 1. Flags of 0 leave the
  // message unread.
  std::vector<PropVal> props = {
      PropVal::Text(PR_SENDER_NAME_W, from),
      PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, from),
      PropVal::Text(PR_SUBJECT_W, text),
      PropVal::Text(PR_MESSAGE_CLASS_W, toSim ? "IPM.SMStext.SIM" : "IPM.SMStext"),
      PropVal::Long(PR_MESSAGE_DELIVERY_TIME, now),
      PropVal::Long(PR_MESSAGE_FLAGS, 0),
      PropVal::Long(PR_MSG_STATUS, 0),
      PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(Utf8ToWide(text).size())),
  };
  if (toSim) props.push_back(PropVal::Long(PR_SIM_INDEX, slot));
  int64_t id = 0;
  if (FAILED(InsertMessage(*m_db, inbox, props, &id))) return Fail("cannot deliver the message");
  // Without toSim the slot keeps its initial 0, so the JSON shows 0 for a message that is not on
  // the card.
  if (m_bJson) std::printf("{\"sim_index\": %u}\n", static_cast<unsigned>(slot));
  return kExitOk;
}

// Opens the SIM for this one write and closes it again. The caller tells a missing card and a full
// one apart by the HRESULT, so SIM errors are passed on unchanged.
HRESULT CTool::WriteToSim(const std::string& from, const std::string& text, DWORD* slot) {
  HSIM sim = nullptr;
  HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
  if (FAILED(hr)) return hr;
  SIMMESSAGE message = {};
  message.cbSize = sizeof message;
  // Declares every field valid except the header, which is not filled in here.
  message.dwParams = SIM_PARAM_MSG_ALL & ~SIM_PARAM_MSG_HEADER;
  // Both texts are cut to one less than their maximum length. The copies below write no
  // terminator; the zero that ends each string comes from the zeroed structure.
  std::wstring address = Utf8ToWide(from).substr(0, MAX_LENGTH_ADDRESS - 1);
  std::wstring body = Utf8ToWide(text).substr(0, MAX_LENGTH_MESSAGE - 1);
  std::copy(address.begin(), address.end(), message.lpszAddress);
  std::copy(body.begin(), body.end(), message.lpszMessage);
  // rfind with position 0 tests only the start: "+1555" is international, "1555" is national.
  message.dwAddressType =
      from.rfind("+", 0) == 0 ? SIM_ADDRTYPE_INTERNATIONAL : SIM_ADDRTYPE_NATIONAL;
  message.dwNumPlan = SIM_NUMPLAN_TELEPHONE;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // The fields follow SYSTEMTIME order, with the weekday between month and day. tm_year counts
  // from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
  message.stReceiveTime = {
      static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
      static_cast<WORD>(local.tm_wday),        static_cast<WORD>(local.tm_mday),
      static_cast<WORD>(local.tm_hour),        static_cast<WORD>(local.tm_min),
      static_cast<WORD>(local.tm_sec),         0};
  hr = SimWriteMessage(sim, SIM_SMSSTORAGE_SIM, slot, &message);
  // hr already holds the result of the write, so the handle is released on success and failure
  // alike.
  SimDeinitialize(sim);
  return hr;
}

// Builds the properties of an unread e-mail for DeliverMail and BulkDeliver. The size is the wide
// character count of subject and body together, so "Hi" with "Hello" gives 7.
std::vector<PropVal> CTool::MailProps(const std::string& from, const std::string& subject,
                                      const std::string& body, int64_t when) {
  std::string name, address;
  SplitSender(from, &name, &address);
  return {PropVal::Text(PR_SENDER_NAME_W, name),
          PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, address),
          PropVal::Text(PR_SUBJECT_W, subject),
          PropVal::Text(PR_BODY_W, body),
          PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.Note"),
          PropVal::Long(PR_MESSAGE_DELIVERY_TIME, when),
          PropVal::Long(PR_MESSAGE_FLAGS, 0),
          PropVal::Long(PR_MSG_STATUS, 0),
          PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(Utf8ToWide(subject).size() +
                                                               Utf8ToWide(body).size()))};
}

int CTool::DeliverMail(const std::string& account, const std::string& from,
                       const std::string& subject, const std::string& body) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  int64_t inbox = FolderOfRole(*m_db, store.nId, kRoleInbox);
  int64_t id = 0;
  if (FAILED(InsertMessage(*m_db, inbox, MailProps(from, subject, body, FileTimeNow()), &id)))
    return Fail("cannot deliver the message");
  return kExitOk;
}

// Adds a row to mail_queue instead of a message to a folder, so the mail shows up in ListQueue and
// not in the Inbox. The sender is split here because the table keeps name and address in separate
// columns.
int CTool::Queue(const std::string& account, const std::string& from, const std::string& subject,
                 const std::string& body) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  std::string name, address;
  SplitSender(from, &name, &address);
  HRESULT hr = RunWriteTxn(*m_db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    CStatement stmt = m_db->Prepare(
        "INSERT INTO mail_queue(store_id, sender_name, sender_addr, subject, body, delivery_time)"
        " VALUES(?, ?, ?, ?, ?, ?)");
    stmt.Bind(1, store.nId)
        .Bind(2, name)
        .Bind(3, address)
        .Bind(4, subject)
        .Bind(5, body)
        .Bind(6, FileTimeNow());
    // An INSERT returns no rows, so SQLITE_DONE is its only successful result.
    return stmt.Step() == SQLITE_DONE ? S_OK : MAPI_E_DISK_ERROR;
  });
  if (hr == MAPI_E_BUSY) return Fail("the store stays locked");
  return FAILED(hr) ? Fail("cannot queue the message") : kExitOk;
}

// Lists the queue in the order of the row ids. The join supplies the account name and leaves out
// rows whose store_id matches no store.
int CTool::ListQueue() {
  // Held until the function returns, so the lock covers every step of the statement.
  std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
  CStatement stmt = m_db->Prepare(
      "SELECT s.name, q.sender_name, q.subject FROM mail_queue q JOIN stores s"
      " ON s.id = q.store_id ORDER BY q.id");
  if (m_bJson) std::printf("[");
  // Puts the comma before every entry but the first. An empty queue prints "[]" as JSON and
  // nothing at all as plain text.
  bool first = true;
  while (stmt.Step() == SQLITE_ROW) {
    if (m_bJson)
      std::printf("%s{\"account\": %s, \"from\": %s, \"subject\": %s}", first ? "" : ", ",
                  JsonText(stmt.Text(0)).c_str(), JsonText(stmt.Text(1)).c_str(),
                  JsonText(stmt.Text(2)).c_str());
    else
      std::printf("%s\t%s\t%s\n", PlainText(stmt.Text(0)).c_str(), PlainText(stmt.Text(1)).c_str(),
                  PlainText(stmt.Text(2)).c_str());
    first = false;
  }
  if (m_bJson) std::printf("]\n");
  return kExitOk;
}

// Sets or clears the read flag of all messages in the folder, or of every message whose subject
// equals the given one exactly. The targets are collected first and changed afterwards, so the
// SELECT is finished before any row it reads is updated.
int CTool::Mark(const std::string& account, const std::string& folderName, bool read, bool all,
                const std::string& subject) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  int64_t folder = FindFolder(store, folderName);
  // A negative result ends with the failure status and no further message; zero means the folder
  // was not found, which is reported here.
  if (folder <= 0) return folder < 0 ? kExitFailure : Fail("no such folder: " + folderName);
  std::vector<std::pair<int64_t, int64_t>> targets;
  {
    // The inner block ends the statement and releases the lock before the write transaction
    // begins.
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    // coalesce lets a message without a subject match an empty subject argument.
    CStatement stmt =
        m_db->Prepare("SELECT id, flags, coalesce(subject, '') FROM messages WHERE folder_id = ?");
    stmt.Bind(1, folder);
    while (stmt.Step() == SQLITE_ROW)
      if (all || stmt.Text(2) == subject) targets.push_back({stmt.Int(0), stmt.Int(1)});
  }
  if (targets.empty()) return Fail("no such message");
  // All of them or none: one transaction around the changes.
  HRESULT hr = RunWriteTxn(*m_db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    for (const auto& target : targets) {
      // Only the read bit changes, starting from the flags read above: with MSGFLAG_READ as 1,
      // flags 5 become 4 when marked unread, and 4 become 5 when marked read.
      int64_t flags = read ? (target.second | MSGFLAG_READ) : (target.second & ~MSGFLAG_READ);
      HRESULT marked =
          UpdateMessage(*m_db, target.first, {PropVal::Long(PR_MESSAGE_FLAGS, flags)}, nullptr);
      // Returning the error ends the loop at the first message that fails, and the transaction
      // takes it as its result.
      if (FAILED(marked)) return marked;
    }
    return S_OK;
  });
  if (hr == MAPI_E_BUSY) return Fail("the store stays locked");
  return FAILED(hr) ? Fail("cannot mark the message") : kExitOk;
}

// Fills a folder with numbered test messages, one transaction for each batch: a count of 25 with a
// batch of 10 commits at 10, 20 and 25. The batch must be at least 1, or done would never advance
// and the loop would not end.
int CTool::BulkDeliver(const std::string& account, const std::string& folderName, long long count,
                       long long batch) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  int64_t folder = FindFolder(store, folderName);
  if (folder <= 0) return folder < 0 ? kExitFailure : Fail("no such folder: " + folderName);
  // The account name decides the kind of message: SMS properties for "SMS", MailProps for any
  // other account.
  bool sms = store.strName == "SMS";
  int64_t base = FileTimeNow();
  long long done = 0;
  while (done < count) {
    long long end = std::min(count, done + batch);
    CWriteTxn txn(*m_db);
    if (!txn.IsOpen()) return Fail("the store stays locked");
    for (long long i = done; i < end; ++i) {
      // i runs on across batches, so numbers and times never restart. Times are in ticks of 100
      // ns, and 10000000 of them are one second: message 1 gets base, message 3 gets base plus two
      // seconds. In the SMS branch i % 3 sets flag 1, read, on messages 1, 4, 7 and so on, while
      // e-mails all start unread.
      std::string n = std::to_string(i + 1);
      std::vector<PropVal> props =
          sms ? std::vector<PropVal>{PropVal::Text(PR_SENDER_NAME_W, "+1555" + n),
                                     PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, "+1555" + n),
                                     PropVal::Text(PR_SUBJECT_W, "Bulk message " + n),
                                     PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.SMStext"),
                                     PropVal::Long(PR_MESSAGE_DELIVERY_TIME, base + i * 10000000),
                                     PropVal::Long(PR_MESSAGE_FLAGS, i % 3 == 0 ? 1 : 0),
                                     PropVal::Long(PR_MSG_STATUS, 0)}
              : MailProps("Sender " + std::to_string(i % 97) + " <s" + n + "@example.com>",
                          "Bulk message " + n, "Body of bulk message " + n, base + i * 10000000);
      int64_t id = 0;
      if (FAILED(InsertMessage(*m_db, folder, props, &id))) return Fail("cannot deliver");
    }
    if (!txn.Commit()) return Fail("cannot commit the batch");
    done = end;
    // Printed only once the batch is durable, so a killed run never claims more.
    std::printf("committed %lld\n", done);
    // Output to a pipe or file is buffered, so without the flush a process watching it would see
    // the line late, or not at all if the run is killed.
    std::fflush(stdout);
  }
  return kExitOk;
}
