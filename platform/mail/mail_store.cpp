/*
 * Turns stored message properties into what the viewer shows, and the mail application's actions
 * into changes of the store. FileComposedMessage leaves an e-mail unsent in the Outbox;
 * SyncAccount later clears that mark, files it in Sent Items and brings the account's rows of
 * mail_queue into the Inbox. The functions keep no state between calls: each finds its message or
 * account in the database it is given and answers an HRESULT. Text is UTF-8 in the store and wide
 * towards the forms.
 */
#include "platform/mail/mail_store.h"

#include <ctime>

#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "platform/sys/filetime.h"

namespace {
std::wstring TimeText(int64_t filetime) {
  return Utf8ToWide(TicksToLocalText(static_cast<uint64_t>(filetime)));
}

const PropVal* Find(const std::vector<PropVal>& props, ULONG tag) {
  // Only the identifier half of the tag is compared, so a property stored under another type still
  // matches. One that holds an error counts as absent.
  for (const PropVal& prop : props)
    if (PROP_ID(prop.ulTag) == PROP_ID(tag) && !prop.IsError()) return &prop;
  return nullptr;
}

std::wstring TextOf(const std::vector<PropVal>& props, ULONG tag) {
  const PropVal* prop = Find(props, tag);
  return prop ? Utf8ToWide(prop->strText) : std::wstring();
}

// A text for the viewer: cut after kMaxViewerTextChars characters, before it is widened.
std::wstring ViewTextOf(const std::vector<PropVal>& props, ULONG tag) {
  const PropVal* prop = Find(props, tag);
  if (!prop) return std::wstring();
  const std::string& text = prop->strText;
  // Characters are counted by their first bytes: a UTF-8 continuation byte (10xxxxxx) adds
  // nothing, so the bytes C3 A9 count once. The loop stops on the first byte of character 16385,
  // which makes end a character boundary; a text of exactly 16384 characters runs to its end and
  // gets no mark.
  size_t chars = 0, end = 0;
  for (; end < text.size(); ++end)
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && ++chars > kMaxViewerTextChars)
      break;
  if (end == text.size()) return Utf8ToWide(text);
  return Utf8ToWide(text.data(), end) + kViewerCutMark;
}

bool StoreOf(CStoreDb& db, const std::wstring& account, StoreInfo* store) {
  return FindStoreByName(db, WideToUtf8(account), store);
}
}  // namespace

const wchar_t kViewerCutMark[] = L"\n\n[\u2026 the rest is not shown: the text is too long]";

HRESULT LoadMessageView(CStoreDb& db, int64_t messageId, MessageView* view) {
  int64_t storeId = 0, folderId = 0;
  std::vector<PropVal> props;
  // The view is filled only once the message is loaded; on MAPI_E_NOT_FOUND it is left as it was.
  if (!LoadMessageProps(db, messageId, &storeId, &folderId, &props)) return MAPI_E_NOT_FOUND;
  view->strSender = TextOf(props, PR_SENDER_NAME_W);
  view->strAddress = TextOf(props, PR_SENDER_EMAIL_ADDRESS_W);
  view->strSubject = ViewTextOf(props, PR_SUBJECT_W);  // a text message's text
  view->strBody = ViewTextOf(props, PR_BODY_W);
  view->strClass = TextOf(props, PR_MESSAGE_CLASS_W);
  // A zero delivery time is no time at all: the message shows when it was last changed.
  const PropVal* time = Find(props, PR_MESSAGE_DELIVERY_TIME);
  if (!time || time->nValue <= 0) time = Find(props, PR_LAST_MODIFICATION_TIME);
  view->strTime = time ? TimeText(time->nValue) : std::wstring();
  return S_OK;
}

HRESULT MarkMessageRead(CStoreDb& db, int64_t messageId) {
  int64_t storeId = 0, folderId = 0;
  std::vector<PropVal> props;
  if (!LoadMessageProps(db, messageId, &storeId, &folderId, &props)) return MAPI_E_NOT_FOUND;
  const PropVal* flags = Find(props, PR_MESSAGE_FLAGS);
  LONGLONG value = flags ? flags->nValue : 0;
  // Returning here spares the store a write each time a read message is opened again.
  if (value & MSGFLAG_READ) return S_OK;
  // The bit is added to the flags already there: an unsent message with 8 becomes 9 and stays
  // unsent.
  return UpdateMessage(db, messageId, {PropVal::Long(PR_MESSAGE_FLAGS, value | MSGFLAG_READ)},
                       nullptr);
}

HRESULT FileComposedMessage(CStoreDb& db, const std::wstring& account, const std::wstring& cls,
                            const std::wstring& to, const std::wstring& subject,
                            const std::wstring& body) {
  StoreInfo store;
  if (!StoreOf(db, account, &store)) return MAPI_E_NOT_FOUND;
  // A prefix test, so a class that continues after IPM.SMS is a text message too.
  bool text = cls.rfind(L"IPM.SMS", 0) == 0;
  int64_t folder = FolderOfRole(db, store.nId, text ? kRoleSentItems : kRoleOutbox);
  if (!folder) return MAPI_E_NOT_FOUND;
  // A text message has no subject of its own: its text is shown as the subject.
  std::string shown = WideToUtf8(text ? body : subject);
  // The recipient is stored as the sender as well, so LoadMessageView shows whom the message was
  // written to. The size counts wide characters of subject and body, not bytes.
  std::vector<PropVal> props = {
      PropVal::Text(PR_MESSAGE_CLASS_W, WideToUtf8(cls)),
      PropVal::Text(PR_SENDER_NAME_W, WideToUtf8(to)),
      PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, WideToUtf8(to)),
      PropVal::Text(PR_DISPLAY_TO_W, WideToUtf8(to)),
      PropVal::Text(PR_SUBJECT_W, shown),
      PropVal::Long(PR_MESSAGE_FLAGS, text ? MSGFLAG_READ : (MSGFLAG_READ | MSGFLAG_UNSENT)),
      PropVal::Long(PR_MSG_STATUS, 0),
      PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(subject.size() + body.size())),
  };
  if (!text) props.push_back(PropVal::Text(PR_BODY_W, WideToUtf8(body)));
  // An e-mail gets its delivery time when SyncAccount sends it; until then LoadMessageView falls
  // back to the time of the last change.
  if (text) props.push_back(PropVal::Long(PR_MESSAGE_DELIVERY_TIME, FileTimeNow()));
  int64_t id = 0;
  return InsertMessage(db, folder, props, &id);
}

HRESULT SyncAccount(CStoreDb& db, const std::wstring& account) {
  StoreInfo store;
  if (!StoreOf(db, account, &store)) return MAPI_E_NOT_FOUND;
  int64_t outbox = FolderOfRole(db, store.nId, kRoleOutbox);
  int64_t sent = FolderOfRole(db, store.nId, kRoleSentItems);
  int64_t inbox = FolderOfRole(db, store.nId, kRoleInbox);
  // Both directions run in one write transaction body, and the first failure returns out of it at
  // once.
  return RunWriteTxn(db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    std::vector<std::pair<int64_t, int64_t>> outgoing;
    {
      // The rows are gathered and the statement closed before any message changes, so no read is
      // open on the table while it is updated.
      CStatement stmt =
          db.Prepare("SELECT id, flags FROM messages WHERE folder_id = ? ORDER BY id");
      stmt.Bind(1, outbox);
      while (stmt.Step() == SQLITE_ROW) outgoing.push_back({stmt.Int(0), stmt.Int(1)});
    }
    std::vector<int64_t> ids;
    for (const auto& message : outgoing) {
      // Flags 9 (read and unsent) become (9 | 1) & ~8 = 1. They are set before the move, so the
      // message reaches Sent Items already marked as sent.
      std::vector<PropVal> sentProps = {
          PropVal::Long(PR_MESSAGE_FLAGS, (message.second | MSGFLAG_READ) & ~MSGFLAG_UNSENT),
          PropVal::Long(PR_MESSAGE_DELIVERY_TIME, FileTimeNow())};
      HRESULT hr = UpdateMessage(db, message.first, sentProps, nullptr);
      if (FAILED(hr)) return hr;
      ids.push_back(message.first);
    }
    if (!ids.empty()) {
      HRESULT hr = CopyMessages(db, outbox, ids, sent, true);
      if (FAILED(hr)) return hr;
    }
    struct Waiting {
      int64_t nId;
      std::string name, address, subject, body;
      int64_t nTime;
    };
    std::vector<Waiting> waiting;
    {
      // coalesce turns NULL columns into empty texts and a zero time, so the reads below need no
      // test for NULL.
      CStatement stmt = db.Prepare(
          "SELECT id, coalesce(sender_name, ''), coalesce(sender_addr, ''), coalesce(subject, ''),"
          " coalesce(body, ''), coalesce(delivery_time, 0) FROM mail_queue WHERE store_id = ?"
          " ORDER BY id");
      stmt.Bind(1, store.nId);
      while (stmt.Step() == SQLITE_ROW)
        waiting.push_back(
            {stmt.Int(0), stmt.Text(1), stmt.Text(2), stmt.Text(3), stmt.Text(4), stmt.Int(5)});
    }
    for (const Waiting& w : waiting) {
      // New mail arrives with flags 0, which is unread. A queued time of 0 means none was given
      // and the present time is used. The size is taken from the widened texts, to count as
      // FileComposedMessage does.
      std::vector<PropVal> props = {
          PropVal::Text(PR_SENDER_NAME_W, w.name),
          PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, w.address),
          PropVal::Text(PR_SUBJECT_W, w.subject),
          PropVal::Text(PR_BODY_W, w.body),
          PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.Note"),
          PropVal::Long(PR_MESSAGE_DELIVERY_TIME, w.nTime ? w.nTime : FileTimeNow()),
          PropVal::Long(PR_MESSAGE_FLAGS, 0),
          PropVal::Long(PR_MSG_STATUS, 0),
          PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(Utf8ToWide(w.subject).size() +
                                                               Utf8ToWide(w.body).size())),
      };
      int64_t id = 0;
      HRESULT hr = InsertMessage(db, inbox, props, &id);
      if (FAILED(hr)) return hr;
      // The row goes as soon as its message is in the Inbox; left behind, it would be delivered
      // again by the next sync.
      CStatement del = db.Prepare("DELETE FROM mail_queue WHERE id = ?");
      del.Bind(1, w.nId);
      if (del.Step() != SQLITE_DONE) return MAPI_E_DISK_ERROR;
    }
    return S_OK;
  });
}

HRESULT CreateMailAccount(CStoreDb& db, const std::wstring& name, const std::wstring& email) {
  // A name of blanks only is refused, but blanks around a name are kept: trimming is the caller's
  // part.
  if (name.find_first_not_of(L" \t") == std::wstring::npos || email.empty())
    return MAPI_E_INVALID_PARAMETER;
  StoreInfo existing;
  if (StoreOf(db, name, &existing)) return MAPI_E_COLLISION;
  std::wstring address =
      email.find(L'<') == std::wstring::npos ? name + L" <" + email + L">" : email;
  int64_t id = 0;
  return CreateStore(db, WideToUtf8(name), WideToUtf8(address), &id);
}
