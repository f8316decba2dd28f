// The full-screen folder dialog: the current account's folder tree under a header strip,
// scrolled by the kinetic engine. In the move mode "Select" posts UM_FOLDER_CHOSEN with the
// focused folder's row to the owner; in the manage mode its menu creates, renames and deletes
// folders. The main window keeps one object for the life of the program; the dialog window
// (resource 101, titled "Manage Folders" in both modes, so the message list can find it) is
// made at each opening and destroyed when it closes. The dialog logs its own session on when
// it opens and off when it closes.
#pragma once

#include <string>
#include <vector>

#include "app/scroll/kinetic_scroller.h"
#include "app/skin/skin_images.h"
#include "app/store/entry_id.h"
#include "app/store/mapiex.h"
#include "platform/gdi/gdi.h"
#include "platform/win/shellui/dialog.h"

#define FOLDER_DIALOG_MOVE 0
#define FOLDER_DIALOG_MANAGE 1

// Bitmaps of the header strip.
#define IDB_FOLDER_HEADER_LANDSCAPE 212
#define IDB_FOLDER_HEADER_PORTRAIT 213

// Slots of FolderListImageNames that the dialog draws.
#define FOLDER_SLOT_FOCUS 0         // + 1 in landscape
#define FOLDER_SLOT_PRESS 2         // + 1 in landscape
#define FOLDER_SLOT_OPEN_ARROW 4    // + 1 on the focused row
#define FOLDER_SLOT_CLOSED_ARROW 6  // + 1 on the focused row
#define FOLDER_SLOT_SCROLL_TRACK 8
#define FOLDER_SLOT_SCROLL_THUMB 9

// A folder name is cut to this many characters before it reaches the store.
#define FOLDER_NAME_STORE_CHARS 255

class CFolderNode;
struct FOLDERENTRY;

class CFolderDialog : public IScrollHost {
 public:
  CFolderDialog();
  ~CFolderDialog();
  CFolderDialog(const CFolderDialog&) = delete;
  CFolderDialog& operator=(const CFolderDialog&) = delete;

  // Shows the dialog when its window exists (keeping its mode); otherwise sets the mode and
  // creates it, owned by hWndOwner, from the templates of hInstance. Answers the window.
  HWND Open(int nMode, HINSTANCE hInstance, HWND hWndOwner);
  HWND GetHwnd() const { return m_hWnd; }
  int Mode() const { return m_nMode; }
  void SetMode(int nMode) { m_nMode = nMode; }

  // State read by tests and the owner.
  const std::wstring& Caption() const { return m_strCaption; }
  int Selection() const { return m_scroller.selection; }
  const CKineticScroller& Scroller() const { return m_scroller; }
  int RowHeight() const { return m_scroller.RowHeight(); }
  const RECT& ListRect() const { return m_rcList; }
  BOOL IsLandscape() const { return m_bLandscape; }
  BOOL HasSession() const { return m_bLoggedOn; }

  // IScrollHost
  void ActivateRow(int nRow) override {}  // a tap focuses at the press; nothing is activated
  void Repaint() override;
  BOOL PressExpander(int nRow, int x) override;

 private:
  static INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // Message handlers.
  INT_PTR OnInitDialog(HWND hDlg);
  INT_PTR OnSize();
  INT_PTR OnPaint();
  INT_PTR OnPen(UINT uMsg, LPARAM lParam);
  INT_PTR OnKeyDown(WPARAM wParam);
  INT_PTR OnKeyUp(WPARAM wParam);
  INT_PTR OnTimer(WPARAM wParam);
  INT_PTR OnActivate(WPARAM wParam);
  INT_PTR OnInitMenuPopup(WPARAM wParam);
  INT_PTR OnCommand(WPARAM wParam);
  INT_PTR OnFoldersChanged();
  INT_PTR OnDestroy();

  // Folder commands (folder_dialog_actions.cpp).
  void NewFolder();
  void RenameFolder();
  void DeleteFolder();
  bool IsSpecialFolder(const CEntryID& folderID);
  // The folder the commands act on: the focused row's, when the tree still shows the folder
  // that was focused there; found again by identifier when the tree changed; none otherwise
  // (the selection then becomes -1).
  bool FocusedFolder(CEntryID* pFolderID);
  // Asks for a name; the answer left in the inbox context, cut for the store and empty when
  // it is nothing but spaces.
  std::wstring AskFolderName(UINT nTitleId, const std::wstring& strInitial);

  // Rebuilds the shared tree from the store. bKeepView keeps the dialog's open folders and
  // focused folder (found again by identifier); without it every folder closes.
  void ReloadTree(bool bKeepView);
  // Records the focused folder and the open folders after the user changed them.
  void NoteView();
  void LayOut();
  void ReleaseBackBuffer();
  void LoadResources();

  // Painting (folder_dialog_paint.cpp).
  void PaintRows(HDC hdc);
  void PaintScrollBar(HDC hdc);
  void PaintHeader(HDC hdc);

  CKineticScroller m_scroller;
  CMAPIEX m_mapi;
  bool m_bMapiStarted = false;
  BOOL m_bLoggedOn = FALSE;
  bool m_bDamageTold = false;  // the damaged folders were told at this opening
  HWND m_hWnd = nullptr;
  HWND m_hWndOwner = nullptr;
  HINSTANCE m_hInstance = nullptr;
  int m_nMode = FOLDER_DIALOG_MOVE;
  std::wstring m_strCaption;
  std::wstring m_strAccountName;
  int m_nLayout = 1;
  BOOL m_bLandscape = FALSE;
  RECT m_rcClient = {0, 0, 0, 0};
  RECT m_rcList = {0, 0, 0, 0};
  HPEN m_hSeparatorPen = nullptr;
  HFONT m_hListFont = nullptr;
  SkinImageList m_images;
  bool m_bResourcesLoaded = false;
  HDC m_hdcBack = nullptr;
  HBITMAP m_hbmBack = nullptr;
  HGDIOBJ m_hbmBackOld = nullptr;
  // What the user last saw focused and opened, by identifier.
  CEntryID m_focusedID;
  std::vector<CEntryID> m_openFolders;
};
