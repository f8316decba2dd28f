// What the mail application does to the store: reading a message for display, marking it
// read, filing composed messages, sending and receiving, creating accounts.
#pragma once

#include <string>

#include "platform/mapi/store_db.h"

struct MessageView {
  std::wstring strSender;
  std::wstring strAddress;
  std::wstring strTime;  // local time, "yyyy-MM-dd hh:mm"
  std::wstring strSubject;
  std::wstring strBody;
  std::wstring strClass;
};

// The viewer holds at most this many characters of a message's text and subject, with
// kViewerCutMark after them, so that it opens at once whatever the store holds.
constexpr size_t kMaxViewerTextChars = 16384;
extern const wchar_t kViewerCutMark[];

HRESULT LoadMessageView(CStoreDb& db, int64_t messageId, MessageView* view);
// Sets the read flag; a message already read is left as it is.
HRESULT MarkMessageRead(CStoreDb& db, int64_t messageId);
// A text message goes to Sent Items at once; an e-mail waits in the Outbox.
HRESULT FileComposedMessage(CStoreDb& db, const std::wstring& account, const std::wstring& cls,
                            const std::wstring& to, const std::wstring& subject,
                            const std::wstring& body);
// Outbox to Sent Items, then the mail waiting for the account into its Inbox.
HRESULT SyncAccount(CStoreDb& db, const std::wstring& account);
// MAPI_E_COLLISION when an account of that name exists.
HRESULT CreateMailAccount(CStoreDb& db, const std::wstring& name, const std::wstring& email);
