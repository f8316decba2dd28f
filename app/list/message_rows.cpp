// The message list's rows and counts under their lock, and the loads' publications into them.
#include "app/list/message_rows.h"

#include <algorithm>
#include <utility>

int CMessageRows::RowCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_rows.size());
}

int CMessageRows::ItemCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nItemCount;
}

int CMessageRows::UnreadCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nUnreadCount;
}

BOOL CMessageRows::GetRow(int nRow, MessageItem& item) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size()) return FALSE;
  item = m_rows[static_cast<size_t>(nRow)];
  return TRUE;
}

int CMessageRows::FindLocked(const CEntryID& id) const {
  return FindRowByEntryID(m_rows, id.Size(), id.Bytes());
}

int CMessageRows::FindRow(const CEntryID& id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return FindLocked(id);
}

void CMessageRows::ReadRows(
    const std::function<void(const std::vector<MessageItem>&)>& fnRead) const {
  std::lock_guard<std::mutex> guard(m_lock);
  fnRead(m_rows);
}

int CMessageRows::ClampSelection(int nSelection, int nRows) {
  return std::max(std::min(nSelection, nRows - 1), 0);
}

void CMessageRows::SetItemCount(int nItems) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_nItemCount = nItems;
}

void CMessageRows::SetUnreadCount(int nUnread) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_nUnreadCount = nUnread;
}

void CMessageRows::SetCounts(int nItems, int nUnread) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (nItems >= 0) m_nItemCount = nItems;
  m_nUnreadCount = nUnread;
}

void CMessageRows::SetRows(const std::vector<MessageItem>& rows) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_rows = rows;
}

void CMessageRows::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_rows.clear();
}

BOOL CMessageRows::RemoveRow(const CEntryID& id, int* pIndex, MessageItem* pRemoved) {
  std::lock_guard<std::mutex> guard(m_lock);
  int nIndex = FindLocked(id);
  if (nIndex < 0) return FALSE;
  if (pIndex != nullptr) *pIndex = nIndex;
  if (pRemoved != nullptr) *pRemoved = m_rows[static_cast<size_t>(nIndex)];
  m_rows.erase(m_rows.begin() + nIndex);
  return TRUE;
}

BOOL CMessageRows::MarkRead(const CEntryID& id, bool bRead) {
  std::lock_guard<std::mutex> guard(m_lock);
  int nIndex = FindLocked(id);
  if (nIndex < 0) return FALSE;
  DWORD& dwFlags = m_rows[static_cast<size_t>(nIndex)].dwFlags;
  dwFlags = bRead ? (dwFlags | MSGFLAG_READ_BIT) : (dwFlags & ~MSGFLAG_READ_BIT);
  return TRUE;
}

BOOL CMessageRows::MendRow(const CEntryID& id, const MessageItem& fresh) {
  std::lock_guard<std::mutex> guard(m_lock);
  int nIndex = FindLocked(id);
  if (nIndex < 0) return FALSE;
  MessageItem& row = m_rows[static_cast<size_t>(nIndex)];
  row.strName = fresh.strName;
  row.strSubject = fresh.strSubject;
  row.strTime = fresh.strTime;
  row.dwFlags = fresh.dwFlags;
  row.strAddress = fresh.strAddress;
  row.strClass = fresh.strClass;
  row.dwStatus = fresh.dwStatus;
  return TRUE;
}

LONG CMessageRows::BeginLoad() {
  std::lock_guard<std::mutex> guard(m_lock);
  return ++m_nLoadNumber;
}

void CMessageRows::DropLoad() {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_nLoadNumber;
}

void CMessageRows::SetAside() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_previousRows = std::move(m_rows);
  m_rows.clear();
}

void CMessageRows::ReleaseSetAside() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_previousRows.clear();
}

void CMessageRows::TakeSetAside(RowPublication& publication) {
  std::lock_guard<std::mutex> guard(m_lock);
  publication.previous.swap(m_previousRows);
  publication.nExpected = m_nItemCount > 0 ? static_cast<size_t>(m_nItemCount) : 0;
}

// The first publication replaces what the list showed (a sort starts with the rows of the
// order before); those rows are lent on as well, so a reload of a large folder makes and frees
// next to nothing per row.
void CMessageRows::Publish(LONG nLoad, MessageItem* pItem, RowPublication& publication) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Dropped by the window's thread (the account page came up): its rows are not ours.
  if (nLoad != m_nLoadNumber.load()) return;
  if (!publication.bStarted) {
    publication.bStarted = true;
    std::vector<MessageItem>& previous = publication.previous;
    if (publication.nReused == previous.size()) {
      previous.swap(m_rows);
      publication.nReused = 0;
    } else {
      for (MessageItem& row : m_rows) previous.push_back(std::move(row));
    }
    m_rows.clear();
    if (m_rows.capacity() < publication.nExpected) m_rows.reserve(publication.nExpected);
  }
  if (pItem != nullptr) m_rows.push_back(std::move(*pItem));
}

BOOL CMessageRows::SetItemCountFor(LONG nLoad, int nItems) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (nLoad != m_nLoadNumber.load()) return FALSE;
  m_nItemCount = nItems;
  return TRUE;
}

BOOL CMessageRows::SetUnreadCountFor(LONG nLoad, int nUnread) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (nLoad != m_nLoadNumber.load()) return FALSE;
  m_nUnreadCount = nUnread;
  return TRUE;
}
