// One row of the message list: a message of the current folder, or an account (a message
// store) while the list shows accounts. The row owns a private copy of its entry identifier.
#pragma once

#include <string>
#include <vector>

#include "app/store/entry_id.h"
#include "platform/sys/types.h"

enum class MessageKind { Sms, Mms, Email, SimSms, Other };

// MAPI's read flag in dwFlags.
constexpr DWORD MSGFLAG_READ_BIT = 0x1;

// Rows are told apart by at most this many leading bytes of their entry identifiers.
constexpr DWORD ENTRYID_MATCH_BYTES = 16;

struct MessageItem {
  DWORD dwFlags = 0;
  DWORD dwStatus = 0;
  LONG nCount = 0;
  CEntryID entryID;
  std::wstring strName;
  std::wstring strAddress;
  std::wstring strTime;
  std::wstring strTitle;
  std::wstring strDetail;
  std::wstring strSubject;
  std::wstring strClass;
  LONG nSimIndex = 0;

  DWORD cbEntryID() const { return entryID.Size(); }
  // Null when the row has no identifier.
  const BYTE* lpEntryID() const { return entryID.Bytes(); }
  // Releases the bytes held before and keeps a private copy; a count of 0 leaves none.
  void SetEntryID(DWORD cb, const BYTE* bytes) { entryID.Assign(cb, bytes); }
  // Same count, then the first 16 bytes (all of them when shorter).
  bool MatchesEntryID(DWORD cb, const BYTE* bytes) const;

  bool IsRead() const { return (dwFlags & MSGFLAG_READ_BIT) != 0; }
  MessageKind Kind() const;
};

MessageKind ClassifyMessageClass(const std::wstring& strClass);

// Index of the first row whose identifier matches, or -1.
int FindRowByEntryID(const std::vector<MessageItem>& rows, DWORD cb, const BYTE* bytes);

// File name of a message row's icon in the list's icon catalogue, with the "_press" twin
// when the row is drawn highlighted; empty when the row has no icon.
std::wstring MessageIconName(const MessageItem& item, bool highlighted);

// File name of the icon of account row `index` among `rowCount` account rows (the last one
// offers a new account).
std::wstring AccountIconName(const MessageItem& item, size_t index, size_t rowCount);
