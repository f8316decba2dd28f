// Another process for the list's reliability tests.
//   message_list_helper deliver STORE N      delivers N text messages to the SMS inbox, one
//                                            transaction each, then exits 0
//   message_list_helper delete STORE SUBJECT deletes the SMS inbox message with that subject
//   message_list_helper run-list STORE       runs a message list on the SMS inbox that keeps
//                                            reloading and marking rows (so that rows are
//                                            mended) until it is killed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/list/inbox_context.h"
#include "app/list/message_list.h"
#include "app/resources/strings.h"
#include "app/store/mapi_folder.h"
#include "app/store/store_text.h"
#include "platform/sys/debug.h"
#include "platform/win/testing.h"

namespace {

// The result becomes the exit code and tells which step failed: 2 logon or store, 3 inbox, 4
// creating a message, 5 setting its properties. A failure stops the loop at that message.
int Deliver(int nMessages) {
  CMAPIEX mapi;
  if (!mapi.Logon() || !mapi.OpenStore(L"SMS")) return 2;
  CMapiFolder* pInbox = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  if (pInbox == nullptr) return 3;
  for (int i = 0; i < nMessages; ++i) {
    IMessage* pMessage = nullptr;
    if (FAILED(pInbox->GetFolder()->CreateMessage(nullptr, 0, &pMessage))) return 4;
    // Must live until SetProps returns, since the property value only points into its buffer.
    std::wstring strSubject = L"delivery " + std::to_wstring(i);
    SPropValue values[4] = {};
    values[0].ulPropTag = PR_MESSAGE_CLASS_W;
    values[0].Value.lpszW = const_cast<LPWSTR>(L"IPM.SMStext");
    values[1].ulPropTag = PR_SUBJECT_W;
    values[1].Value.lpszW = const_cast<LPWSTR>(strSubject.c_str());
    values[2].ulPropTag = PR_SENDER_NAME_W;
    values[2].Value.lpszW = const_cast<LPWSTR>(L"Far away");
    values[3].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    // One step of the high half is 2^32 units of 100 ns, about 429 seconds, while the low half
    // stays zero. Message 2 is thus some 14 minutes newer than message 0, and a later number is
    // newer.
    values[3].Value.ft.dwHighDateTime = 0x01C93300u + static_cast<DWORD>(i);
    HRESULT hr = pMessage->SetProps(4, values, nullptr);
    pMessage->Release();
    if (FAILED(hr)) return 5;
  }
  return 0;
}

// The inbox message with the subject, deleted by this process.
int DeleteBySubject(const char* szSubject) {
  CMAPIEX mapi;
  if (!mapi.Logon() || !mapi.OpenStore(L"SMS")) return 2;
  CMapiFolder* pInbox = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  if (pInbox == nullptr || mapi.GetContentsTable() == nullptr) return 3;
  // Each byte becomes one wide character, so the subject has to be plain ASCII, as "m4" is.
  std::wstring strSubject(szSubject, szSubject + std::strlen(szSubject));
  CMapiMessage message;
  while (mapi.NextMessage(message, false)) {
    if (message.GetSubject() != strSubject) continue;
    const CEntryID& id = message.GetEntryID();
    SBinary entry = {id.Size(), const_cast<BYTE*>(id.Bytes())};
    ENTRYLIST list = {1, &entry};
    // Returns at the first match, so the table is not read on after the deletion and a second
    // message with the same subject stays. When no subject matches, the result is 4.
    return pInbox->GetFolder()->DeleteMessages(&list, 0, nullptr, 0) == S_OK ? 0 : 5;
  }
  return 4;
}

LRESULT HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Zero until RunList stores the list after creating the window, so earlier messages take the
  // default path.
  auto* pList = reinterpret_cast<CMessageList*>(GetWindowLongPtrW(hWnd, GWL_USERDATA));
  if (pList != nullptr && uMsg >= WM_USER && pList->OnListMessage(uMsg, wParam, lParam)) return 0;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Returns only when the first reload or the store watch fails; otherwise it loops until the
// process is killed.
int RunList() {
  HeadlessScreen screen(240, 400);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &HostProc;
  wc.lpszClassName = L"ListHelperHost";
  RegisterClassW(&wc);
  HWND hWnd = CreateWindowW(L"ListHelperHost", L"", WS_VISIBLE, 0, 26, 240, 348, nullptr, nullptr,
                            nullptr, nullptr);
  CMessageList list;
  SetWindowLongPtrW(hWnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&list));
  list.Touch().SetParentWindow(hWnd);
  list.Touch().SetListArea(RECT{0, 53, 240, 348});
  list.Touch().SetRowHeight(59);
  list.SetList(TRUE);
  list.LoadAccounts();
  GetInboxContext().strAccountName = L"SMS";
  list.FindCurrentAccount();
  list.SetAccountMode(FALSE);
  if (!list.Reload(TRUE, FALSE) || !list.WatchStore()) return 2;
  std::fprintf(stdout, "running\n");
  // Output to a pipe is buffered, and this process never exits normally from here, so without the
  // flush a parent would not see the line.
  std::fflush(stdout);
  for (unsigned n = 0;; ++n) {
    screen.PumpUntilIdle();
    int nRows = list.RowCount();
    // Rows may not have arrived yet, or the inbox may be empty; the check also keeps the modulo
    // below from dividing by zero.
    if (nRows > 0) {
      // Walks the rows in turn: with three rows, n = 0, 1, 2, 3 selects 0, 1, 2, 0. The flag below
      // follows the parity of n, so row 0 is marked FALSE at n = 0 and TRUE at n = 3.
      list.Touch().SetSelection(static_cast<int>(n % static_cast<unsigned>(nRows)));
      list.MarkSelected((n & 1) != 0);  // a write, and a mend when its event comes back
    }
    // The results are ignored, since a reload may give up while an earlier load still runs; a
    // later turn asks again. The periods 7 and 11 fall together only every 77 turns, so reloads
    // and sorts meet the marking at shifting points.
    if (n % 7 == 0) list.Reload(FALSE, FALSE);
    if (n % 11 == 0) list.SortBy(SORT_KEY_SUBJECT);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  PlatformSetStorePath(argv[2]);
  RegisterStringResources(nullptr);
  SetStoreTextInstance(nullptr);
  PlatformSetDebugSink([](const std::wstring&) {});
  // A missing count falls through to 64, the code for a wrong call. A count that is not a number
  // reads as 0, which delivers nothing and still exits with 0 if the inbox opens.
  if (std::strcmp(argv[1], "deliver") == 0 && argc == 4) return Deliver(std::atoi(argv[3]));
  if (std::strcmp(argv[1], "run-list") == 0) return RunList();
  if (std::strcmp(argv[1], "delete") == 0 && argc == 4) return DeleteBySubject(argv[3]);
  return 64;
}
