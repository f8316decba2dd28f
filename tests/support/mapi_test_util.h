// Helpers of the store tests: a fresh database in a temporary folder, sessions, property
// reads and a sink that records what it is told.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"

// Gives each store test a database path in a folder of its own, with short calls for MAPI
// properties, a pointer that releases itself and a sink to wait on. The fixture sets the store
// path before the test body runs and clears it before the folder is removed. Identifiers are
// copied into Bytes, so they outlive the MAPI buffers they came from. The functions that return a
// bare store, folder or table leave its release to the caller and return null on failure.
class TempStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane-mapi-XXXXXX";
    // mkdtemp replaces the X's in place, which is why the pattern is a writable array and holds
    // the real name afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/store.db";
    PlatformSetStorePath(m_path.c_str());
  }
  void TearDown() override {
    PlatformSetStorePath(nullptr);
    std::string cmd = "rm -rf '" + m_dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string m_dir;
  std::string m_path;
};

// An owned copy of an identifier or other binary value. The pointer from id() is good only while
// data lives unchanged; its const is cast away because MAPI takes a non-const LPENTRYID.
struct Bytes {
  std::vector<BYTE> data;
  ULONG cb() const { return static_cast<ULONG>(data.size()); }
  LPENTRYID id() const { return reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(data.data())); }
  bool operator==(const Bytes& o) const { return data == o.data; }
};

inline Bytes BytesOf(const SBinary& bin) {
  return Bytes{std::vector<BYTE>(bin.lpb, bin.lpb + bin.cb)};
}
inline Bytes BytesOf(ULONG cb, const void* p) {
  const BYTE* b = static_cast<const BYTE*>(p);
  // A null pointer gives an empty value whatever cb says.
  return Bytes{b ? std::vector<BYTE>(b, b + cb) : std::vector<BYTE>()};
}

// One property through GetProps; false when it came back as an error.
inline bool ReadProp(IMAPIProp* object, ULONG tag, SPropValue* copy, std::wstring* text = nullptr,
                     Bytes* bin = nullptr) {
  SizedSPropTagArray(1, tags) = {1, {tag}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  HRESULT hr =
      object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &values);
  // GetProps can succeed overall while a property it could not read comes back with the type
  // PT_ERROR in its tag, so the tag has to be compared too.
  bool ok = SUCCEEDED(hr) && count == 1 && values && values[0].ulPropTag == tag;
  // A shallow copy: strings and binaries inside it point into the buffer freed below. Use it for
  // plain numbers, and text or bin for the rest.
  if (ok && copy) *copy = values[0];
  if (ok && text && PROP_TYPE(tag) == PT_UNICODE)
    *text = values[0].Value.lpszW ? values[0].Value.lpszW : L"";
  if (ok && bin && PROP_TYPE(tag) == PT_BINARY) *bin = BytesOf(values[0].Value.bin);
  MAPIFreeBuffer(values);
  return ok;
}

// A missing property and an empty one both read as an empty string.
inline std::wstring ReadText(IMAPIProp* object, ULONG tag) {
  std::wstring text;
  ReadProp(object, tag, nullptr, &text);
  return text;
}

inline LONG ReadLong(IMAPIProp* object, ULONG tag, LONG fallback = -1) {
  SPropValue value;
  // The value is uninitialised unless ReadProp succeeded, so it is looked at only then.
  return ReadProp(object, tag, &value) ? value.Value.l : fallback;
}

inline Bytes ReadBin(IMAPIProp* object, ULONG tag) {
  Bytes bin;
  ReadProp(object, tag, nullptr, nullptr, &bin);
  return bin;
}

inline HRESULT SetText(IMAPIProp* object, ULONG tag, const std::wstring& text) {
  SPropValue value = {};
  value.ulPropTag = tag;
  // The const is cast away only to fit the field's type; the text outlives the SetProps call.
  value.Value.lpszW = const_cast<wchar_t*>(text.c_str());
  return object->SetProps(1, &value, nullptr);
}

inline HRESULT SetLong(IMAPIProp* object, ULONG tag, LONG number) {
  SPropValue value = {};
  value.ulPropTag = tag;
  value.Value.l = number;
  return object->SetProps(1, &value, nullptr);
}

// Owns one reference: it takes over the pointer without AddRef and releases it on destruction.
// Copying is deleted because two owners would release the same reference twice.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* q) : p(q) {}
  ~Ref() {
    if (p) p->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  void Reset() {
    if (p) p->Release();
    // Cleared so that the destructor does not release it again.
    p = nullptr;
  }
  T* operator->() const { return p; }
  // Hands out the bare slot for calls that return an interface. Whatever it holds is not released
  // first, so call Reset before using a Ref again.
  T** operator&() { return &p; }
  // Lets a Ref be passed where a plain pointer is wanted; ownership stays here.
  operator T*() const { return p; }
};

// One record of a notification, with its identifiers copied.
struct SeenEvent {
  ULONG event = 0, objType = 0;
  Bytes obj, parent, oldObj, oldParent;
};

// Keeps the events under a lock, so OnNotify may run on another thread than the test that waits
// for them or reads them.
class RecordingSink : public IMAPIAdviseSink {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override { return --m_cRef; }  // lives on the test's stack
  ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) override {
    std::lock_guard<std::mutex> lock(m_lock);
    for (ULONG i = 0; i < count; ++i) {
      const OBJECT_NOTIFICATION& o = notifications[i].info.obj;
      SeenEvent e;
      e.event = notifications[i].ulEventType;
      e.objType = o.ulObjType;
      e.obj = BytesOf(o.cbEntryID, o.lpEntryID);
      e.parent = BytesOf(o.cbParentID, o.lpParentID);
      e.oldObj = BytesOf(o.cbOldID, o.lpOldID);
      e.oldParent = BytesOf(o.cbOldParentID, o.lpOldParentID);
      m_events.push_back(e);
    }
    // Wakes the waiters once for the whole batch; each then checks its own count again.
    m_changed.notify_all();
    return 0;
  }
  // Waits (generously) until at least n events have arrived.
  bool WaitFor(size_t n, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The count is checked before sleeping, so events that came earlier are counted too. Returns
    // false when the time runs out first.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_events.size() >= n; });
  }
  std::vector<SeenEvent> Events() {
    std::lock_guard<std::mutex> lock(m_lock);
    // A copy made under the lock, so the test can go through it while more events arrive.
    return m_events;
  }
  ULONG RefCount() const { return m_cRef; }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<SeenEvent> m_events;
  // Starts at 1 for the test's own hold, so a RefCount of 1 means that no other reference is left.
  std::atomic<ULONG> m_cRef{1};
};

// Opens a store by exact display name through the stores table.
inline IMsgStore* OpenStoreNamed(IMAPISession* session, const std::wstring& name) {
  Ref<IMAPITable> table;
  if (FAILED(session->GetMsgStoresTable(0, &table))) return nullptr;
  // This order fixes the row layout used below: lpProps[0] is the name, lpProps[1] the entry
  // identifier.
  SizedSPropTagArray(2, cols) = {2, {PR_DISPLAY_NAME_W, PR_ENTRYID}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  IMsgStore* store = nullptr;
  for (;;) {
    LPSRowSet rows = nullptr;
    // One row is read at a time; no row means the end of the table. The result is tested first, so
    // rows is not followed after a failure.
    if (FAILED(table->QueryRows(1, 0, &rows)) || rows->cRows != 1) {
      FreeProws(rows);
      break;
    }
    // The tag is checked before the string is read, because a row without a name carries an error
    // value there instead of a pointer.
    bool match = rows->aRow[0].lpProps[0].ulPropTag == PR_DISPLAY_NAME_W &&
                 name == rows->aRow[0].lpProps[0].Value.lpszW;
    // The identifier lies inside the row set, so the store must be opened before FreeProws. If
    // opening fails, store stays null and the search still ends.
    if (match)
      session->OpenMsgStore(0, rows->aRow[0].lpProps[1].Value.bin.cb,
                            reinterpret_cast<LPENTRYID>(rows->aRow[0].lpProps[1].Value.bin.lpb),
                            nullptr, 0, &store);
    FreeProws(rows);
    if (match) break;
  }
  return store;
}

// The tag names a property of the store that holds a folder's entry identifier. The type returned
// by OpenEntry is not compared, so the tag must be one for a folder.
inline IMAPIFolder* OpenFolderOf(IMsgStore* store, ULONG tag) {
  Bytes id = ReadBin(store, tag);
  if (id.data.empty()) return nullptr;
  IUnknown* unk = nullptr;
  ULONG type = 0;
  if (FAILED(store->OpenEntry(id.cb(), id.id(), nullptr, MAPI_MODIFY, &type, &unk))) return nullptr;
  return static_cast<IMAPIFolder*>(unk);
}

// The folder's contents table as the message list reads it: flags and entry identifier,
// newest delivery first (the caller releases it).
inline IMAPITable* OpenListContents(IMAPIFolder* folder) {
  IMAPITable* table = nullptr;
  // EXPECT_EQ records a failure but carries on, hence the null check after it.
  EXPECT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  if (table == nullptr) return nullptr;
  SizedSPropTagArray(2, cols) = {2, {PR_MESSAGE_FLAGS, PR_ENTRYID}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  SizedSSortOrderSet(1, sort) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
  table->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0);
  return table;
}

// A message made in the folder with a sender, subject, class, delivery time and flags.
inline Bytes AddMessage(IMAPIFolder* folder, const std::wstring& sender,
                        const std::wstring& subject, const std::wstring& cls = L"IPM.SMStext",
                        LONGLONG delivery = 0, LONG flags = 0) {
  Ref<IMessage> message;
  if (FAILED(folder->CreateMessage(nullptr, 0, &message))) return Bytes();
  SPropValue values[5] = {};
  values[0].ulPropTag = PR_SENDER_NAME_W;
  values[0].Value.lpszW = const_cast<wchar_t*>(sender.c_str());
  values[1].ulPropTag = PR_SUBJECT_W;
  values[1].Value.lpszW = const_cast<wchar_t*>(subject.c_str());
  values[2].ulPropTag = PR_MESSAGE_CLASS_W;
  values[2].Value.lpszW = const_cast<wchar_t*>(cls.c_str());
  values[3].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
  values[3].Value.ft.dwLowDateTime = static_cast<DWORD>(delivery);
  // A FILETIME holds the 64-bit time in two halves: 0x100000002 becomes low 2 and high 1.
  values[3].Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(delivery) >> 32);
  values[4].ulPropTag = PR_MESSAGE_FLAGS;
  values[4].Value.l = flags;
  // On failure the result is empty, so a caller can tell by its data being empty.
  if (FAILED(message->SetProps(5, values, nullptr))) return Bytes();
  return ReadBin(message, PR_ENTRYID);
}
