// CMessageRows: the rows the message list shows, their counts and the number of the load that
// may publish into them. The load thread writes rows while the window's thread paints, mends
// and queries them, so every access goes through these methods under the one lock; callers
// get copies, never references that outlive the lock. The selection index itself stays with
// the touch side (it scrolls with it); the rows keep it on a row.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "app/list/message_item.h"
#include "app/store/entry_id.h"
#include "platform/sys/types.h"

// What one load carries from publication to publication: the rows of the load before, whose
// texts' storage the rows read now take over, and how many are expected.
struct RowPublication {
  std::vector<MessageItem> previous;
  size_t nReused = 0;     // rows of previous handed out so far
  size_t nExpected = 0;   // the item count when the load started
  bool bStarted = false;  // the first publication replaced the rows shown before
};

class CMessageRows {
 public:
  CMessageRows() = default;
  CMessageRows(const CMessageRows&) = delete;
  CMessageRows& operator=(const CMessageRows&) = delete;

  // ---- Queries (any thread) ----
  int RowCount() const;
  // The folder's item count: the table's until the load has read its rows, then theirs.
  int ItemCount() const;
  int UnreadCount() const;
  // A copy of row nRow; FALSE when there is no such row.
  BOOL GetRow(int nRow, MessageItem& item) const;
  // Index of the row with this identifier, or -1.
  int FindRow(const CEntryID& id) const;
  BOOL HasRow(const CEntryID& id) const { return FindRow(id) >= 0; }
  // The rows under the lock, for the painter; fnRead must not call back into the rows.
  void ReadRows(const std::function<void(const std::vector<MessageItem>&)>& fnRead) const;
  // A selection kept on a row: a removed last row leaves the index at the row count.
  static int ClampSelection(int nSelection, int nRows);

  // ---- Counts ----
  void SetItemCount(int nItems);
  void SetUnreadCount(int nUnread);
  // Both at once, as the folder tells them; a negative item count keeps the one there is.
  void SetCounts(int nItems, int nUnread);

  // ---- Replacing and mending (window's thread) ----
  void SetRows(const std::vector<MessageItem>& rows);
  void Clear();
  // Removes the row with this identifier; its index and a copy go to the pointers given.
  BOOL RemoveRow(const CEntryID& id, int* pIndex, MessageItem* pRemoved);
  // Sets or clears the read flag of the row with this identifier.
  BOOL MarkRead(const CEntryID& id, bool bRead);
  // The row with this identifier takes the texts, flags and status read afresh.
  BOOL MendRow(const CEntryID& id, const MessageItem& fresh);

  // ---- Loads ----
  // A new load may publish; the one before may not any more. Answers its number.
  LONG BeginLoad();
  // No load may publish (the one running ends soon and its rows are not wanted).
  void DropLoad();
  LONG LoadNumber() const { return m_nLoadNumber.load(); }
  // A load is about to start: the rows shown go aside for it to reuse, the list is empty.
  void SetAside();
  // The load did not start: nothing will take the rows set aside.
  void ReleaseSetAside();
  // On the load thread: the rows set aside and the item count to expect.
  void TakeSetAside(RowPublication& publication);
  // On the load thread: one row read by load nLoad (null: none, but the rows before go).
  // Nothing happens when that load was dropped or followed by another.
  void Publish(LONG nLoad, MessageItem* pItem, RowPublication& publication);
  // The counts a load has read; nothing when the load is no longer the current one.
  BOOL SetItemCountFor(LONG nLoad, int nItems);
  BOOL SetUnreadCountFor(LONG nLoad, int nUnread);

 private:
  // Row index of the identifier; the lock is held.
  int FindLocked(const CEntryID& id) const;

  mutable std::mutex m_lock;  // every field below but the load number's reads
  std::vector<MessageItem> m_rows;
  std::vector<MessageItem> m_previousRows;
  int m_nItemCount = 0;
  int m_nUnreadCount = 0;
  // Changed under the lock, so a publication never follows the step that dropped its load;
  // read alone by the window's thread to drop a stopped load's late messages.
  std::atomic<LONG> m_nLoadNumber{0};
};
