// The mail application's entry points.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/mail/account_sync.h"
#include "platform/mail/mail.h"
#include "platform/mail/mail_forms.h"
#include "platform/mail/mail_service.h"
#include "platform/mail/mail_store.h"
#include "platform/mail/mail_wizard.h"
#include "platform/mapi/entry_id.h"
#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/msgbox.h"

namespace {
// Guards g_currentAccount, and is held only for the moment of reading or writing it, not while a
// form is open or a store is looked up, so a slow dialog on one thread does not block the others.
std::mutex g_accountLock;
std::wstring g_currentAccount;

// Null when the store cannot be acquired; each caller tests for that and answers E_FAIL. The
// returned shared_ptr keeps the store open while the caller works on it.
std::shared_ptr<CStoreDb> OpenStoreDb() {
  std::string error;
  return CStoreDb::Acquire(ResolveStorePath(), &error);
}

// A search from the back limited to position 0 tests only the start of the string: "IPM.SMStext"
// passes and "IPM.Note" does not. The comparison is case-sensitive.
bool IsTextClass(const std::wstring& cls) {
  return cls.rfind(L"IPM.SMS", 0) == 0;
}

// Carries the texts of a failure from the thread that synced to the one that asked, so it is
// allocated with new and owned by whoever holds the pointer last.
struct SyncFailure {
  std::wstring strCaption, strText;
};

// Takes ownership of the SyncFailure made in MailSyncMessages and frees it once the message box is
// closed.
void ShowSyncFailure(void* context) {
  std::unique_ptr<SyncFailure> failure(static_cast<SyncFailure*>(context));
  MessageBoxW(GetActiveWindow(), failure->strText.c_str(), failure->strCaption.c_str(),
              MB_OK | MB_ICONEXCLAMATION);
}

// Null becomes an empty string, since a std::wstring must not be built from a null pointer.
std::wstring Or(LPCWSTR text) {
  return text ? text : L"";
}
}  // namespace

HRESULT MailDisplayMessage(LPBYTE pbEntryId, DWORD cbEntryId) {
  EntryRef ref;
  // The kind is looked at only after the decoding succeeded; a valid id of something other than a
  // message is refused too.
  if (!DecodeEntryId(cbEntryId, pbEntryId, &ref) || ref.ulKind != MAPI_MESSAGE) return E_INVALIDARG;
  auto db = OpenStoreDb();
  if (!db) return E_FAIL;
  MessageView view;
  HRESULT hr = LoadMessageView(*db, ref.nId, &view);
  if (FAILED(hr)) return hr;
  // Marked read as it is shown; the store announces the change to every sink.
  hr = MarkMessageRead(*db, ref.nId);
  if (FAILED(hr)) return hr;
  FormSpec spec;
  spec.strTitle = view.strSubject.empty() ? L"Message" : view.strSubject;
  spec.fields = {{L"From:", view.strSender, false},
                 {L"Address:", view.strAddress, false},
                 {L"Received:", view.strTime, false}};
  // A text message carries its words in the subject, so they go in the text area and no Subject
  // row is added; an e-mail shows both subject and body.
  if (!IsTextClass(view.strClass)) spec.fields.push_back({L"Subject:", view.strSubject, false});
  spec.bTextArea = true;
  spec.bTextAreaEditable = false;
  spec.strTextArea = IsTextClass(view.strClass) ? view.strSubject : view.strBody;
  spec.uMenuId = kViewerMenuId;
  return RunForm(GetActiveWindow(), &spec) < 0 ? E_FAIL : S_OK;
}

HRESULT MailComposeMessage(MAILCOMPOSEFIELDS* pFields) {
  // 44 is three 4-byte members and eight 4-byte pointers. Where pointers are 8 bytes sizeof is
  // larger, so either size is accepted.
  if (!pFields || (pFields->cbSize != sizeof(MAILCOMPOSEFIELDS) &&
                   pFields->cbSize != MAILCOMPOSEFIELDS_PHONE_SIZE))
    return E_INVALIDARG;
  std::wstring account = Or(pFields->pszAccount);
  // A name given without MCF_ACCOUNT_IS_NAME is ignored. The current account takes its place, or
  // "SMS" when none was switched to.
  if (!(pFields->dwFlags & MCF_ACCOUNT_IS_NAME) || account.empty()) {
    std::lock_guard<std::mutex> lock(g_accountLock);
    account = g_currentAccount.empty() ? L"SMS" : g_currentAccount;
  }
  // The caller's class wins; without one the account decides, so "SMS" gives a text message and
  // any other account an e-mail.
  std::wstring cls = pFields->pszMsgClass ? pFields->pszMsgClass
                                          : (account == L"SMS" ? L"IPM.SMStext" : L"IPM.Note");
  bool text = IsTextClass(cls);
  FormSpec spec;
  spec.strTitle = text ? L"New Text Message" : L"New E-mail";
  // The order matters: the texts are read back by index below, To at 0 and Subject at 1, and the
  // second row exists only for an e-mail.
  spec.fields = {{L"To:", Or(pFields->pszTo), true}};
  if (!text) spec.fields.push_back({L"Subject:", Or(pFields->pszSubject), true});
  spec.bTextArea = true;
  spec.strTextArea = Or(pFields->pszBody);
  spec.uMenuId = kComposerMenuId;
  INT_PTR answer = RunForm(GetActiveWindow(), &spec);
  if (answer < 0) return E_FAIL;
  if (answer != IDOK) return S_FALSE;  // cancelled: nothing is kept
  auto db = OpenStoreDb();
  if (!db) return E_FAIL;
  return FileComposedMessage(*db, account, cls, spec.fields[0].strText,
                             text ? std::wstring() : spec.fields[1].strText, spec.strTextArea);
}

HRESULT MailSwitchToAccount(LPCWSTR pszAccount, DWORD dwFlags) {
  if (!pszAccount || !*pszAccount) return E_INVALIDARG;
  auto db = OpenStoreDb();
  StoreInfo store;
  // The name must belong to a store before it becomes current; a failed lookup leaves the earlier
  // account in place.
  if (!db || !FindStoreByName(*db, WideToUtf8(pszAccount), &store)) return E_FAIL;
  std::lock_guard<std::mutex> lock(g_accountLock);
  g_currentAccount = pszAccount;
  return S_OK;
}

HRESULT MailSyncMessages(LPCWSTR pszAccount, DWORD dwFlags) {
  std::wstring account = Or(pszAccount);
  if (account.empty()) {
    std::lock_guard<std::mutex> lock(g_accountLock);
    account = g_currentAccount;
  }
  if (account.empty()) return E_INVALIDARG;
  auto db = OpenStoreDb();
  if (!db) return E_FAIL;
  StoreInfo store;
  if (!FindStoreByName(*db, WideToUtf8(account), &store)) return MAPI_E_NOT_FOUND;
  // An account with servers is synced on the mail service's thread; its changes come to the
  // inbox as store notifications.
  if (AccountHasServers(*db, store.nId)) {
    // A failure is shown once, on the thread that asked, naming the account and the cause.
    DWORD thread = GetCurrentThreadId();
    std::string name = store.strName;
    // Runs after this function may have returned, so it captures the thread id and the name by
    // value.
    auto show = [thread, name](const std::string& cause) {
      auto* failure = new SyncFailure{Utf8ToWide("Send/Receive: " + name), Utf8ToWide(cause)};
      // If the post fails, ShowSyncFailure will not run to free the object, so it is freed here.
      if (!PlatformPostThreadCallback(thread, ShowSyncFailure, failure)) delete failure;
    };
    // A thread without a message queue could not run the posted callback, so it passes an empty
    // function and gets no message box.
    MailServiceQueueSync(db->Path(), store.strName,
                         PlatformThreadHasQueue(thread)
                             ? std::function<void(const std::string&)>(show)
                             : std::function<void(const std::string&)>());
    // Means that the sync was queued, not that it has succeeded.
    return S_OK;
  }
  // An account without servers is synced here, before the call returns, and the caller gets its
  // result directly.
  return SyncAccount(*db, account);
}

HRESULT MailLaunchNewAccountWizard(HWND hwndOwner, DWORD dwFlags) {
  return RunAccountWizard(hwndOwner ? hwndOwner : GetActiveWindow());
}

const wchar_t* PlatformMailCurrentAccount() {
  // The copy belongs to the calling thread, so the returned pointer outlives the lock and a switch
  // on another thread cannot change it. It holds until the same thread calls again.
  static thread_local std::wstring copy;
  std::lock_guard<std::mutex> lock(g_accountLock);
  copy = g_currentAccount;
  return copy.c_str();
}
