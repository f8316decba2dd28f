// CMessageList: the one message list of the inbox. Its rows are the messages of the current
// folder of the current account (message mode) or the accounts (account mode). The rows are
// read on a load thread and published under the list's lock; store notifications mend them
// in place or reload; the main window forwards pen, key and timer messages to the list's
// touch side and lets it paint into its frame. The list is not a window: whatever must run
// on the window's thread is asked for by posting to the main window.
//
// Split by concern: message_list.cpp (rows, lock, queries), message_list_load.cpp,
// message_list_notify.cpp, message_list_accounts.cpp, list_painter.*, message_list_delete.cpp,
// message_list_actions.cpp; the input side is app/scroll/list_touch.*.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/list/message_item.h"
#include "app/scroll/list_touch.h"
#include "app/skin/offscreen_surface.h"
#include "app/skin/skin_images.h"
#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "platform/win/win.h"

// Sort keys of the Sort By menu (commands 2010 to 2013).
#define SORT_KEY_MESSAGE_TYPE 0
#define SORT_KEY_FROM 1
#define SORT_KEY_RECEIVED 2
#define SORT_KEY_SUBJECT 3

// Sort directions.
#define SORT_ASCENDING 0
#define SORT_DESCENDING 1

class CMessageList {
 public:
  CMessageList();
  CMessageList(const CMessageList&) = delete;
  CMessageList& operator=(const CMessageList&) = delete;
  // Stops a running load (waiting as Reload does) before the rows go.
  ~CMessageList();

  // ---- Set up by the main window ----
  void SetInstance(HINSTANCE hInstance) { m_hInstance = hInstance; }
  void SetLayoutIndex(int nLayout) { m_nLayout = nLayout; }
  void SetLandscape(BOOL bLandscape);
  // The two surfaces of the page slide (the main window's page snapshots 1 and 2).
  void SetSlideBuffers(COffscreenSurface* pFirst, COffscreenSurface* pSecond);
  // Icon catalogue, then the account rows. Called once, after the list was created.
  void InitListResources();
  CListTouch& Touch() { return m_touch; }
  const CListTouch& Touch() const { return m_touch; }
  // The list's private window messages that reach the main window (posted by the load thread
  // and the notification handlers). The main window passes them here; answers TRUE when the
  // message was the list's.
  BOOL OnListMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // ---- Loading and sorting ----
  BOOL Reload(BOOL bSwitchAccount, BOOL bUseSavedFolder);
  BOOL SelectSavedFolder();
  void SortBy(int nKey);
  int SortKey() const { return m_nSortKey; }
  int SortDirection() const { return m_nSortDirection; }
  // No load thread runs.
  bool IsIdle() const { return m_bIdle.load(); }

  // ---- Keeping the list current ----
  BOOL WatchStore();

  // ---- Accounts ----
  BOOL LoadAccounts();
  void ShowAccounts();
  void SetAccountMode(BOOL bAccounts);
  BOOL AccountMode() const { return m_bAccountMode; }
  void FindCurrentAccount();
  BOOL SelectAccount(int nIndex);
  void NextAccount();
  void PreviousAccount();
  BOOL DeleteSelectedAccount();
  std::wstring AccountName(int nIndex) const;
  int AccountCount() const;
  // The list's copies of the current account and folder names.
  const std::wstring& CurrentAccountName() const { return m_strAccountName; }
  const std::wstring& CurrentFolderName() const { return m_strFolderName; }
  // Stops the store notifications; TRUE also when there were none.
  BOOL UnwatchStore();

  // ---- Painting ----
  // Paints the list area into hdc (the main window's frame buffer or a slide buffer).
  void PaintList(HDC hdc);

  // ---- Delete mode and queries ----
  void SetDeleteMode(BOOL bDeleteMode) { m_bDeleteMode = bDeleteMode; }
  BOOL DeleteMode() const { return m_bDeleteMode; }
  HRESULT DeleteRow(int nRow);
  int SelectionIndex() const { return m_touch.Selection(); }
  int ItemCount() const;
  int UnreadCount() const;
  int RowCount() const;
  DWORD SelectedFlags() const;
  std::wstring SelectedClass() const;
  // A copy of row nRow; FALSE when there is no such row.
  BOOL GetRow(int nRow, MessageItem& item) const;
  BOOL IsCurrentFolder(ULONG ulPropTag);
  void DismissConfirmation();

  // ---- Message actions ----
  void OpenMessage(int nRow);
  int ComposeNew();
  int ReplyToSelected();
  int ForwardSelected();
  int MarkSelected(BOOL bRead);
  int MoveSelected(int nFolderRow);
  int DeleteAll();
  int DeleteAllRead();
  // Command 2022: the selected SMS to the SIM card, or the selected SIM message to the phone.
  HRESULT CopySelectedToSim();
  HRESULT CopySelectedToPhone();

  // ---- Touch and keys (forwarded to the touch side) ----
  void SetList(BOOL bResetToTop);
  void OnPen(UINT uMsg, int x, int y) { m_touch.OnPen(uMsg, x, y); }
  void OnKey(UINT uMsg, UINT uVirtualKey) { m_touch.OnKey(uMsg, uVirtualKey); }
  void OnScrollTimer(UINT_PTR uTimerId) { m_touch.OnScrollTimer(uTimerId); }

  // The list's own session (shared with the SIM copies).
  CMAPIEX& Mapi() { return m_mapi; }

 private:
  // Internal state is declared by the files that implement each concern; see above.
  // (The implementation adds its members here.)
  CListTouch m_touch;
  CMAPIEX m_mapi;
  HINSTANCE m_hInstance = nullptr;
  int m_nLayout = 1;
  BOOL m_bLandscape = FALSE;

  mutable std::mutex m_lock;  // rows, previous rows, counts, stop and idle flags
  std::vector<MessageItem> m_rows;
  std::vector<MessageItem> m_previousRows;
  int m_nItemCount = 0;
  int m_nUnreadCount = 0;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bIdle{true};

  int m_nSortKey = SORT_KEY_RECEIVED;
  int m_nSortDirection = SORT_DESCENDING;
  BOOL m_bAccountMode = TRUE;
  BOOL m_bDeleteMode = FALSE;
  std::wstring m_strAccountName;
  std::wstring m_strFolderName;
  int m_nAccountIndex = 0;

  BOOL m_bSlideRequest = FALSE;
  int m_nSlideDirection = 1;
  COffscreenSurface* m_pSlideFirst = nullptr;
  COffscreenSurface* m_pSlideSecond = nullptr;

  SkinImageList m_icons;
};
