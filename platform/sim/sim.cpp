// The simulated SIM card: its SMS slots and its presence, kept in the store database.
#include "platform/sim/sim.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/mapi/store_db.h"
#include "platform/mapi/text.h"

namespace {
// What an HSIM points to. Its shared reference keeps the database object alive until
// SimDeinitialize deletes the handle.
struct SimHandle {
  std::shared_ptr<CStoreDb> db;
};

// One less than the 256-element text arrays, leaving room for the terminator when a message is
// read back.
constexpr size_t kMaxTextChars = 255;

// The error text is dropped; callers only test for null and answer SIM_E_SIMFAILURE.
std::shared_ptr<CStoreDb> OpenDb() {
  std::string error;
  return CStoreDb::Acquire(ResolveStorePath(), &error);
}

// Returns false, with both outputs untouched, when the card's single row cannot be read. An absent
// card is still a successful read, with present set to false.
bool ReadCard(CStoreDb& db, int64_t* capacity, bool* present) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare("SELECT capacity, present FROM sim_card WHERE id = 1");
  if (stmt.Step() != SQLITE_ROW) return false;
  *capacity = stmt.Int(0);
  *present = stmt.Int(1) != 0;
  return true;
}

// Counts occupied slots, not the highest one: messages in slots 1 and 4 give 2.
int64_t UsedSlots(CStoreDb& db) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare("SELECT count(*) FROM sim_messages");
  return stmt.Step() == SQLITE_ROW ? stmt.Int(0) : 0;
}

SimHandle* HandleOf(HSIM hSim) {
  return reinterpret_cast<SimHandle*>(hSim);
}

// The common gate of the handle-based storage calls. Presence is read anew each time, so a card
// taken out after SimInitialize yields SIM_E_NOSIM on handles already open.
HRESULT CheckCard(HSIM hSim, DWORD dwStorage, int64_t* capacity) {
  if (!hSim) return E_INVALIDARG;
  if (dwStorage != SIM_SMSSTORAGE_SIM) return E_INVALIDARG;
  bool present = false;
  if (!ReadCard(*HandleOf(hSim)->db, capacity, &present)) return SIM_E_SIMFAILURE;
  return present ? S_OK : SIM_E_NOSIM;
}

// Stops at the first zero or at capacity, so an array without a terminator is not read past its
// end; 256 filled characters are stored as 255.
std::string Cut(const WCHAR* text, size_t capacity) {
  std::wstring wide;
  for (size_t i = 0; i < capacity && text[i]; ++i) wide += text[i];
  if (wide.size() > kMaxTextChars) wide.resize(kMaxTextChars);
  return WideToUtf8(wide);
}

// Capacity must be at least 1, since capacity - 1 is unsigned. A text of 300 characters going into
// 256 keeps 255, and the extra element copied is the terminator.
void CopyOut(const std::string& utf8, WCHAR* out, size_t capacity) {
  std::wstring wide = Utf8ToWide(utf8);
  if (wide.size() >= capacity) wide.resize(capacity - 1);
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
}

// With two-byte characters the fields add up to the phone size: 1024 bytes of text, 256 of header
// and 36 for the rest, 1316 in all.
bool SizeAccepted(DWORD cbSize) {
  return cbSize == sizeof(SIMMESSAGE) || cbSize == SIMMESSAGE_PHONE_SIZE;
}

// A write of the card: SIM_E_SIMBUSY while the store stays locked, SIM_E_SIMFAILURE when it
// cannot be made.
template <typename Write>
HRESULT WriteCard(CStoreDb& db, Write write) {
  return RunWriteTxn(db, SIM_E_SIMBUSY, SIM_E_SIMFAILURE, write);
}

// The statement must take exactly one parameter, which receives the value.
HRESULT SetCard(const char* sql, int64_t value) {
  auto db = OpenDb();
  if (!db) return SIM_E_SIMFAILURE;
  return WriteCard(*db, [&]() -> HRESULT {
    CStatement stmt = db->Prepare(sql);
    stmt.Bind(1, value);
    return stmt.Step() == SQLITE_DONE ? S_OK : SIM_E_SIMFAILURE;
  });
}
}  // namespace

// The handle is allocated only after the card is found present, so no failure leaves one to free.
// The caller owns it and gives it back through SimDeinitialize.
HRESULT SimInitialize(DWORD dwFlags, SIMCALLBACK lpfnCallBack, DWORD dwParam, LPHSIM lphSim) {
  if (!lphSim) return E_INVALIDARG;
  *lphSim = nullptr;
  auto db = OpenDb();
  if (!db) return SIM_E_SIMFAILURE;
  int64_t capacity = 0;
  bool present = false;
  if (!ReadCard(*db, &capacity, &present)) return SIM_E_SIMFAILURE;
  if (!present) return SIM_E_NOSIM;
  *lphSim = reinterpret_cast<HSIM>(new SimHandle{db});
  return S_OK;
}

// Only null is detected, so a handle must not be used or passed here again afterwards.
HRESULT SimDeinitialize(HSIM hSim) {
  if (!hSim) return E_INVALIDARG;
  delete HandleOf(hSim);
  return S_OK;
}

HRESULT SimGetSmsStorageStatus(HSIM hSim, DWORD dwStorage, LPDWORD lpdwUsed, LPDWORD lpdwTotal) {
  if (!lpdwUsed || !lpdwTotal) return E_INVALIDARG;
  int64_t capacity = 0;
  HRESULT hr = CheckCard(hSim, dwStorage, &capacity);
  if (FAILED(hr)) return hr;
  *lpdwUsed = static_cast<DWORD>(UsedSlots(*HandleOf(hSim)->db));
  *lpdwTotal = static_cast<DWORD>(capacity);
  return S_OK;
}

HRESULT SimWriteMessage(HSIM hSim, DWORD dwStorage, LPDWORD lpdwIndex, LPSIMMESSAGE lpSimMessage) {
  if (!lpdwIndex || !lpSimMessage || !SizeAccepted(lpSimMessage->cbSize)) return E_INVALIDARG;
  int64_t capacity = 0;
  HRESULT hr = CheckCard(hSim, dwStorage, &capacity);
  if (FAILED(hr)) return hr;
  CStoreDb& db = *HandleOf(hSim)->db;
  int64_t slot = 1;  // the lowest free slot
  hr = WriteCard(db, [&]() -> HRESULT {
    {
      // Rows arrive in slot order, so the number advances while it matches: used slots 1, 2 and 4
      // stop it at 3. Searching inside the write transaction keeps the slot free until the insert,
      // and the inner block ends the query first.
      CStatement stmt = db.Prepare("SELECT slot FROM sim_messages ORDER BY slot");
      while (stmt.Step() == SQLITE_ROW && stmt.Int(0) == slot) ++slot;
    }
    // With 20 slots all used the search ends at 21, which means full.
    if (slot > capacity) return SIM_E_MEMORYFULL;
    const SIMMESSAGE& m = *lpSimMessage;
    char time[64];
    const SYSTEMTIME& t = m.stReceiveTime;
    // Six WORDs of at most five digits plus five separators make 35 characters, so the buffer
    // cannot cut the text. SimReadMessage parses this same layout.
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    DWORD headerLength = (m.dwParams & SIM_PARAM_MSG_HEADER_LENGTH) ? m.cbHdrLength : 0;
    // Must come before the header bytes are taken, as a larger length would run past rgbHeader.
    if (headerLength > MAX_LENGTH_HEADER) return E_INVALIDARG;
    CStatement insert = db.Prepare(
        "INSERT INTO sim_messages(slot, address, address_type, num_plan, receive_time, header,"
        " text) VALUES(?, ?, ?, ?, ?, ?, ?)");
    // Members whose flag is clear are stored as empty or 0. Header bytes need both the header flag
    // and the length flag, because the length is 0 without the latter.
    insert.Bind(1, slot)
        .Bind(2, (m.dwParams & SIM_PARAM_MSG_ADDRESS) ? Cut(m.lpszAddress, MAX_LENGTH_ADDRESS) : "")
        .Bind(3,
              static_cast<int64_t>((m.dwParams & SIM_PARAM_MSG_ADDRESS_TYPE) ? m.dwAddressType : 0))
        .Bind(4, static_cast<int64_t>((m.dwParams & SIM_PARAM_MSG_NUMPLAN) ? m.dwNumPlan : 0))
        .Bind(5, std::string((m.dwParams & SIM_PARAM_MSG_RECEIVE_TIME) ? time : ""))
        .Bind(6, EntryBytes(m.rgbHeader,
                            m.rgbHeader + ((m.dwParams & SIM_PARAM_MSG_HEADER) ? headerLength : 0)))
        .Bind(7,
              (m.dwParams & SIM_PARAM_MSG_MESSAGE) ? Cut(m.lpszMessage, MAX_LENGTH_MESSAGE) : "");
    return insert.Step() == SQLITE_DONE ? S_OK : SIM_E_SIMFAILURE;
  });
  if (FAILED(hr)) return hr;
  *lpdwIndex = static_cast<DWORD>(slot);
  return S_OK;
}

HRESULT SimReadMessage(HSIM hSim, DWORD dwStorage, DWORD dwIndex, LPSIMMESSAGE lpSimMessage) {
  if (!lpSimMessage) return E_INVALIDARG;
  int64_t capacity = 0;
  HRESULT hr = CheckCard(hSim, dwStorage, &capacity);
  if (FAILED(hr)) return hr;
  // No message lies above the limit through a later shrink, since PlatformSimSetCapacity refuses
  // to go below the highest used slot.
  if (dwIndex == 0 || dwIndex > capacity) return SIM_E_INVALIDINDEX;
  CStoreDb& db = *HandleOf(hSim)->db;
  // Declared before the statement, so the lock is released only after the statement is destroyed.
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  CStatement stmt = db.Prepare(
      "SELECT address, address_type, num_plan, receive_time, header, text FROM sim_messages"
      " WHERE slot = ?");
  stmt.Bind(1, static_cast<int64_t>(dwIndex));
  if (stmt.Step() != SQLITE_ROW) return SIM_E_NOTFOUND;
  // Saved because the clearing below wipes it too.
  DWORD cbSize = lpSimMessage->cbSize;
  std::memset(lpSimMessage, 0, sizeof(SIMMESSAGE));
  lpSimMessage->cbSize = cbSize;
  // Marks every member valid, even those the writer left out; they come back as empty text or 0.
  lpSimMessage->dwParams = SIM_PARAM_MSG_ALL;
  CopyOut(stmt.Text(0), lpSimMessage->lpszAddress, MAX_LENGTH_ADDRESS);
  lpSimMessage->dwAddressType = static_cast<DWORD>(stmt.Int(1));
  lpSimMessage->dwNumPlan = static_cast<DWORD>(stmt.Int(2));
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // All six numbers must parse; an empty stored time leaves the whole structure zero.
  if (std::sscanf(stmt.Text(3).c_str(), "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s) == 6) {
    SYSTEMTIME& t = lpSimMessage->stReceiveTime;
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
  }
  EntryBytes header = stmt.Blob(4);
  // Only a damaged file holds more than a card's header; it must not run past the buffer.
  if (header.size() > MAX_LENGTH_HEADER) return SIM_E_SIMFAILURE;
  lpSimMessage->cbHdrLength = static_cast<DWORD>(header.size());
  if (!header.empty()) std::memcpy(lpSimMessage->rgbHeader, header.data(), header.size());
  CopyOut(stmt.Text(5), lpSimMessage->lpszMessage, MAX_LENGTH_MESSAGE);
  return S_OK;
}

HRESULT SimDeleteMessage(HSIM hSim, DWORD dwStorage, DWORD dwIndex) {
  int64_t capacity = 0;
  HRESULT hr = CheckCard(hSim, dwStorage, &capacity);
  if (FAILED(hr)) return hr;
  // There is no upper check here: an index above the capacity matches no row and gives
  // SIM_E_NOTFOUND, where SimReadMessage gives SIM_E_INVALIDINDEX.
  if (dwIndex == 0) return SIM_E_INVALIDINDEX;
  CStoreDb& db = *HandleOf(hSim)->db;
  return WriteCard(db, [&]() -> HRESULT {
    CStatement stmt = db.Prepare("DELETE FROM sim_messages WHERE slot = ?");
    stmt.Bind(1, static_cast<int64_t>(dwIndex));
    if (stmt.Step() != SQLITE_DONE) return SIM_E_SIMFAILURE;
    // SQLite completes a DELETE that matches nothing without error, so the change count is what
    // reveals an empty slot.
    return db.Changes() == 0 ? SIM_E_NOTFOUND : S_OK;
  });
}

HRESULT PlatformSimSetCapacity(DWORD dwTotal) {
  auto db = OpenDb();
  if (!db) return SIM_E_SIMFAILURE;
  return WriteCard(*db, [&]() -> HRESULT {
    // The highest used slot decides, not the number of messages: a single message in slot 12
    // blocks a capacity of 10. An empty card yields 0 and accepts any capacity.
    CStatement used = db->Prepare("SELECT coalesce(max(slot), 0) FROM sim_messages");
    if (used.Step() != SQLITE_ROW) return SIM_E_SIMFAILURE;
    if (used.Int(0) > static_cast<int64_t>(dwTotal)) return SIM_E_MEMORYFULL;
    CStatement stmt = db->Prepare("UPDATE sim_card SET capacity = ? WHERE id = 1");
    stmt.Bind(1, static_cast<int64_t>(dwTotal));
    return stmt.Step() == SQLITE_DONE ? S_OK : SIM_E_SIMFAILURE;
  });
}

// Only the flag changes, so stored messages reappear when the card is put back.
HRESULT PlatformSimSetPresent(BOOL bPresent) {
  return SetCard("UPDATE sim_card SET present = ? WHERE id = 1", bPresent ? 1 : 0);
}
