// CMessageList: the one message list of the inbox. Its rows are the messages of the current
// folder of the current account (message mode) or the accounts (account mode). The rows are
// read on a load thread and published under the list's lock; store notifications mend them
// in place or reload; the main window forwards pen, key and timer messages to the list's
// touch side and lets it paint into its frame. The list is not a window: whatever must run
// on the window's thread is asked for by posting to the main window.
//
// Split by concern: message_rows.* (the rows, their lock and counts), message_list.cpp (the
// queries over them and the window steps), message_list_load.cpp,
// message_list_notify.cpp, message_list_accounts.cpp, list_painter.*, message_list_delete.cpp,
// message_list_actions.cpp; the input side is app/scroll/list_touch.*.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "app/list/message_item.h"
#include "app/list/message_rows.h"
#include "app/list/post_pacer.h"
#include "app/list/sim_copy.h"
#include "app/scroll/list_touch.h"
#include "app/skin/offscreen_surface.h"
#include "app/skin/skin_images.h"
#include "app/store/entry_id.h"
#include "app/store/mapi_message.h"
#include "app/store/mapiex.h"
#include "platform/win/win.h"

// The list's questions go through this; tests answer them here. Null restores MessageBoxW.
typedef int (*MessageListBoxProc)(HWND hWndOwner, LPCWSTR text, LPCWSTR caption, UINT type);
void SetMessageListMessageBox(MessageListBoxProc pfnMessageBox);

// lParam bits of UM_LIST_ROWS_CHANGED: the window steps after rows changed in place.
#define LIST_STEP_SETTLE 0x1  // pull the list back into range
#define LIST_STEP_SELECT 0x2  // the selection becomes wParam (clamped to the rows)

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
  // The skin's icons and the accounts; a store that is damaged is told in a message box.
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
  // The store could not be opened (damaged, foreign, newer, unreadable): its reason is told.
  void TellRefusedStore();
  // Damage met after the start (a load reading a damaged folder), told once; window's thread.
  void TellDamageFound();
  // The folder tree was read from damaged folders: told once, as a load's damage is.
  void TellFolderDamage();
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
  // Move... was chosen: the selected row and its folder are kept for the folder the user then
  // picks, whatever reloads the list meanwhile.
  void PrepareMove();
  int MoveSelected(int nFolderRow);
  int DeleteAll();
  int DeleteAllRead();
  // Command 2022 on the selected row: "Copy to SIM" of a phone message, "Copy to Phone" of a
  // SIM message. The copy works on a snapshot of the row taken before any question.
  HRESULT CopySelectedToSim();
  HRESULT CopySelectedToPhone();

  // ---- Touch and keys (forwarded to the touch side) ----
  void SetList(BOOL bResetToTop);
  void OnPen(UINT uMsg, int x, int y) { m_touch.OnPen(uMsg, x, y); }
  void OnKey(UINT uMsg, UINT uVirtualKey) { m_touch.OnKey(uMsg, uVirtualKey); }
  void OnScrollTimer(UINT_PTR uTimerId) { m_touch.OnScrollTimer(uTimerId); }

  // The list's own session (shared with the SIM copies).
  CMAPIEX& Mapi() { return m_mapi; }

  // Notification entry points (the advise sinks call these through their callbacks).
  LONG OnStoreEvent(ULONG cNotification, LPNOTIFICATION lpNotifications);
  LONG OnSessionEvent(ULONG cNotification, LPNOTIFICATION lpNotifications);

 private:
  // What one load thread works with, fixed when it starts.
  struct LoadJob {
    CMessageList* pList = nullptr;
    LONG nLoad = 0;
    int nRowsPerPage = 0;
    int nSortKey = SORT_KEY_RECEIVED;
    int nSortDirection = SORT_DESCENDING;
    std::wstring strNoRecipient;
    std::wstring strNoSubject;
  };

  // ---- message_list.cpp ----
  HWND Parent() const { return m_touch.ParentWindow(); }
  void Post(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void RepaintListArea() const;
  void RepaintWindow() const;
  // A copy of the selected row, when there is one.
  BOOL CopySelectedRow(MessageItem& item) const;
  // The copy request for the selected row alone; rows holds its copy while the request lives.
  SimCopyRequest SelectedCopyRequest(std::vector<MessageItem>& rows);
  void OnRowsChanged(int nSelection, LPARAM lSteps);
  // Paints the rows given (the rows' own, under their lock).
  void PaintRows(HDC hdc, const std::vector<MessageItem>& rows) const;
  static int Ask(HWND hWndOwner, const std::wstring& strText, const std::wstring& strCaption,
                 UINT uType);
  // A change the store refused (not one whose message or folder has gone) is told in a box.
  void TellRefusedChange(HRESULT hr, const std::wstring& strCaption);
  // Delete All and Delete All Read: the question, then the folder's messages for good.
  void DeleteEveryMessage(bool bReadOnly);
  // A message to move: its identifier, its folder and account when it was chosen.
  struct MoveRequest {
    CEntryID messageID;
    CEntryID folderID;
    std::wstring strAccountName;
  };
  MoveRequest SelectedMove() const;

  // ---- message_list_load.cpp ----
  // Sets the stop request and waits (at most 1000 ms) for a running load to end; FALSE when
  // it did not end.
  BOOL StopLoad();
  BOOL StartLoad(const CEntryID& folderID);
  // Flags, job and thread; the caller has seen the list idle.
  BOOL StartLoadThread();
  static DWORD LoadThread(LPVOID pParameter);
  void RunLoad(const LoadJob& job);
  void ShowRows(LONG nLoad);
  // On the load thread: the current folder's unread count, then UM_COUNTS_CHANGED; nothing
  // when the load nLoad was dropped meanwhile.
  void TakeUnreadCount(LONG nLoad);
  // Stops a running load without waiting and drops what it would still publish.
  void DropLoad();
  static void FillRow(const CMapiMessage& message, const std::wstring& strNoRecipient,
                      const std::wstring& strNoSubject, MessageItem& item);
  CEntryID CurrentFolderID() const;

  // ---- message_list_notify.cpp ----
  // A store notification kept until it is worked off; owns its identifiers.
  struct StoreEvent {
    ULONG ulEventType = 0;
    ULONG ulObjType = 0;
    CEntryID id, parentID, oldID, oldParentID;
    // Taken again after a load that was running when it came: that load's last publication
    // holds the rows as it read them.
    bool bReplay = false;
  };
  // The window steps that the events of one slice ask for, taken once at its end.
  struct NotifySteps {
    bool bRowsChanged = false;
    int nSelection = -1;
    LPARAM lSteps = 0;
    bool bRowRemoved = false;  // UM_ITEMS_CHANGED when the folder is then empty
    bool bCount = false;       // count, then UM_COUNTS_CHANGED
    bool bRepaint = false;
    bool bFolders = false;  // refresh the folder tree
  };
  // What a reload for notifications does once it has started.
  enum : UINT {
    RELOAD_FOR_ARRIVAL = 0x1,  // UM_ITEMS_CHANGED when the folder was empty before
    RELOAD_FOR_MOVE_IN = 0x2,  // the item count becomes 1 and UM_ITEMS_CHANGED
    RELOAD_FOR_CHANGE = 0x4,   // UM_ITEMS_CHANGED when the folder holds 0 or 1 items
  };
  static LONG StoreEventCallback(LPVOID lpvContext, ULONG cNotification, LPNOTIFICATION lpNotif);
  static LONG SessionEventCallback(LPVOID lpvContext, ULONG cNotification, LPNOTIFICATION lpNotif);
  // Works off queued store events for at most one slice of time, then asks for the rest.
  void WorkOffEvents();
  void OnLoadEnded();
  void HandleEvent(const StoreEvent& event, NotifySteps& steps);
  void TakeSteps(const NotifySteps& steps);
  void AskReload(UINT uReasons);
  void ReloadForArrivals();
  void OnMessageCreated(const StoreEvent& event);
  void OnMessageDeleted(const StoreEvent& event, NotifySteps& steps);
  void OnMessageModified(const StoreEvent& event, NotifySteps& steps);
  void OnMessageMoved(const StoreEvent& event, NotifySteps& steps);
  void OnMessageCopied(const StoreEvent& event);
  void OnStoreObjectEvent(const NOTIFICATION& notification);
  BOOL SameEntry(ULONG cb1, const BYTE* lpb1, const CEntryID& id2);
  BOOL SameEntry(const CEntryID& id1, const CEntryID& id2);
  BOOL IsShownFolder(const CEntryID& parentID);
  BOOL MendRow(const CEntryID& entryID);
  void Count();
  void RefreshFolderTree();
  void ReadSpecialFolders();
  void RebuildAccounts();

  // ---- message_list_accounts.cpp ----
  BOOL OpenAccount();
  BOOL LoadAccountsWith(CMAPIEX& mapi);
  void LocateFolderRow();
  void SwitchAccount(int nDirection);

  CListTouch m_touch;
  CMAPIEX m_mapi;
  HINSTANCE m_hInstance = nullptr;
  int m_nLayout = 1;
  BOOL m_bLandscape = FALSE;

  CMessageRows m_rows;  // rows, counts and the load that may publish
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bIdle{true};
  // The user was told the store is damaged (or a load has asked to tell it): once is enough.
  std::atomic<bool> m_bDamageTold{false};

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

  // Loading (message_list_load.cpp).
  HANDLE m_hLoadThread = nullptr;
  HANDLE m_hThreadEnd = nullptr;  // "InboxThreadEnd", held so that its signal is kept
  CMapiMessage m_loadMessage;     // the load thread's reader
  int m_nRowsPerPage = 0;

  // Notifications (message_list_notify.cpp).
  BOOL m_bReloadOnChange = FALSE;
  BOOL m_bAccountsChanged = FALSE;
  BOOL m_bReloadPending = FALSE;  // a reload for notifications is asked for and not started
  UINT m_uReloadReasons = 0;      // RELOAD_FOR_...
  int m_nItemsBeforeReload = 0;
  std::deque<StoreEvent> m_events;  // window's thread only
  std::vector<StoreEvent> m_eventsDuringLoad;
  BOOL m_bNotifyPosted = FALSE;  // UM_LIST_NOTIFY is on its way
  CPostPacer m_notifyPacer;      // brings the next slice after a frame
  CEntryID m_inboxID;            // the current store's inbox
  CEntryID m_outboxID;           // and its second special folder

  std::wstring m_strConfirmation;  // caption of DeleteRow's question, for DismissConfirmation
  MoveRequest m_move;              // kept by PrepareMove until the folder is chosen
};
