#include "app/controls/folder_dialog.h"

#include "app/controls/folder_dialog_rows.h"
#include "app/list/inbox_context.h"
#include "app/resources/dialogs.h"
#include "app/resources/menus.h"
#include "app/resources/resource_ids.h"
#include "app/resources/ui_messages.h"
#include "app/skin/bitmap_draw.h"
#include "app/skin/font_table.h"
#include "app/skin/screen_layout.h"
#include "app/skin/shell/shell_helpers.h"
#include "app/store/mapi_folder.h"
#include "app/store/store_text.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/msgbox.h"

namespace {

// Done button and sized to the whole work area.
constexpr DWORD FULL_SCREEN_FLAGS = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
constexpr COLORREF SEPARATOR_COLOR = RGB(240, 240, 240);
constexpr int LIST_FONT_POINTS = 17;
constexpr int LIST_FONT_WEIGHT = 400;

// The list area below the header; the rows start at its top.
const RECT kListPortrait = {0, 53, 240, 348};
const RECT kListLandscape = {0, 47, 400, 186};

// Expander bands (exclusive) at depth d: 10d + 15 < x < 10d + 31 on an open folder, 5 pixels
// narrower on a closed one.
constexpr int EXPANDER_LEFT = 15;
constexpr int EXPANDER_RIGHT_OPEN = 31;
constexpr int EXPANDER_RIGHT_CLOSED = 26;
constexpr int INDENT_PER_LEVEL = 10;

// Texts of the string table go through buffers of 260 characters.
std::wstring LoadText(HINSTANCE hInstance, UINT nId) {
  WCHAR szText[MAX_PATH] = {0};
  // A string that cannot be loaded gives an empty text, so the caption is blank and the dialog
  // still opens.
  if (LoadStringW(hInstance, nId, szText, MAX_PATH) <= 0) return std::wstring();
  return szText;
}

}  // namespace

CFolderDialog::CFolderDialog() : m_scroller(FolderDialogScrollParams(), this) {}

CFolderDialog::~CFolderDialog() {
  // The window goes first: DestroyWindow sends WM_DESTROY before it returns, and OnDestroy still
  // needs the scroller, the session and the back buffer. The font and the pen outlive single
  // windows and are deleted only here.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  ReleaseBackBuffer();
  if (m_hListFont != nullptr) DeleteObject(m_hListFont);
  if (m_hSeparatorPen != nullptr) DeleteObject(m_hSeparatorPen);
  m_images.Clear();
}

HWND CFolderDialog::Open(int nMode, HINSTANCE hInstance, HWND hWndOwner) {
  // A window that still exists is shown again as it is; the mode, instance and owner passed in
  // take effect only when a new one is created.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    ShowWindow(m_hWnd, SW_SHOW);
    SetActiveWindow(m_hWnd);
    return m_hWnd;
  }
  // These must be set before CreateDialogParamW, which sends WM_INITDIALOG before it returns;
  // OnInitDialog already reads the mode and the instance.
  m_nMode = nMode;
  m_hInstance = hInstance;
  m_hWndOwner = hWndOwner;
  HWND hWnd = CreateDialogParamW(hInstance, MAKEINTRESOURCEW(IDD_FOLDERS), hWndOwner, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  if (hWnd == nullptr) return nullptr;
  ShowWindow(hWnd, SW_SHOWNORMAL);
  SetActiveWindow(hWnd);
  return hWnd;
}

// ---- Dispatch ---------------------------------------------------------------------------------

INT_PTR CFolderDialog::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CFolderDialog*>(lParam);
    // Stored before OnInitDialog runs, because messages sent during it, such as WM_SIZE, look the
    // object up here. Messages that come before WM_INITDIALOG find zero and get the default
    // handling.
    SetWindowLongPtrW(hDlg, DWL_USER, lParam);
    return self->OnInitDialog(hDlg);
  }
  auto* self = reinterpret_cast<CFolderDialog*>(GetWindowLongPtrW(hDlg, DWL_USER));
  if (self == nullptr) return FALSE;
  // Messages after WM_DESTROY no longer reach the object, which may be going away; this one still
  // does, through the pointer already read.
  if (uMsg == WM_DESTROY) SetWindowLongPtrW(hDlg, DWL_USER, 0);
  return self->HandleMessage(uMsg, wParam, lParam);
}

INT_PTR CFolderDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_SIZE:
      return OnSize();
    case WM_PAINT:
      return OnPaint();
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return OnPen(uMsg, lParam);
    case WM_KEYDOWN:
      return OnKeyDown(wParam);
    case WM_KEYUP:
      return OnKeyUp(wParam);
    case WM_TIMER:
      return OnTimer(wParam);
    case WM_ACTIVATE:
      return OnActivate(wParam);
    case WM_INITMENUPOPUP:
      return OnInitMenuPopup(wParam);
    case WM_COMMAND:
      return OnCommand(wParam);
    case UM_FOLDERS_CHANGED:
      return OnFoldersChanged();
    case WM_DESTROY:
      return OnDestroy();
  }
  return FALSE;
}

// ---- Opening and closing ------------------------------------------------------------------------

void CFolderDialog::LoadResources() {
  // Loaded once per object, not per window, so a dialog opened again reuses the images, the pen
  // and the font.
  if (m_bResourcesLoaded) return;
  m_bResourcesLoaded = true;
  LoadSkinImages(m_images, FolderListImageNames, SKIN_ICON_FOLDER);
  m_hSeparatorPen = CreatePen(PS_SOLID, 1, SEPARATOR_COLOR);
  HDC hdcScreen = GetDC(nullptr);
  m_hListFont = CreatePointFont(hdcScreen, LIST_FONT_POINTS, L"TAHOMA", LIST_FONT_WEIGHT);
  ReleaseDC(nullptr, hdcScreen);
}

INT_PTR CFolderDialog::OnInitDialog(HWND hDlg) {
  m_hWnd = hDlg;
  if (m_hInstance == nullptr) m_hInstance = PlatformWindowInstance(hDlg);
  m_scroller.SetHostWindow(hDlg);
  LoadResources();
  m_scroller.ResetToTop();
  m_scroller.tapPending = false;
  m_scroller.keyHeld = false;
  m_focusedID.Clear();
  m_openFolders.clear();
  m_bDamageTold = false;

  m_bMapiStarted = true;
  m_bLoggedOn = m_mapi.Initialize() && m_mapi.Logon();
  // Without a session the tree stays as it was; the dialog still gets its caption and keys
  // so that the user can leave it.
  if (m_bLoggedOn) ReloadTree(false);
  m_scroller.SetRowCount(CountVisibleFolders(&GetInboxContext().folderTree));

  if (m_nMode == FOLDER_DIALOG_MOVE) {
    m_strCaption = LoadText(m_hInstance, IDS_MOVE_MESSAGE);
    CreateSoftKeyBar(hDlg, IDR_FOLDER_MOVE_BAR);
  } else if (m_nMode == FOLDER_DIALOG_MANAGE) {
    m_strCaption = LoadText(m_hInstance, IDS_MANAGE_FOLDERS);
    CreateSoftKeyBar(hDlg, IDR_FOLDER_MANAGE_BAR);
  } else {
    m_strCaption.clear();
  }
  InitFullScreenDialog(hDlg, FULL_SCREEN_FLAGS);
  if (m_rcClient.right == 0) LayOut();  // no resize came (the dialog had its size already)

  // The first row is focused; an empty tree has nothing to focus.
  m_scroller.selection = m_scroller.RowCount() > 0 ? 0 : -1;
  NoteView();
  return TRUE;
}

INT_PTR CFolderDialog::OnDestroy() {
  m_scroller.StopAll();
  if (GetCapture() == m_hWnd) ReleaseCapture();
  if (m_bMapiStarted) {
    m_mapi.Logout();
    m_mapi.Uninitialize();
    m_bMapiStarted = false;
  }
  m_bLoggedOn = FALSE;
  ReleaseBackBuffer();
  m_scroller.SetHostWindow(nullptr);
  // A zero right edge tells the next OnInitDialog that no layout has been done yet.
  m_rcClient = {0, 0, 0, 0};
  m_hWnd = nullptr;
  return TRUE;
}

// ---- Layout -----------------------------------------------------------------------------------

void CFolderDialog::ReleaseBackBuffer() {
  if (m_hdcBack != nullptr) {
    // The old bitmap is selected back first, since a bitmap should not be deleted while a DC holds
    // it. The handles are cleared, so a second call does nothing.
    SelectObject(m_hdcBack, m_hbmBackOld);
    DeleteDC(m_hdcBack);
    m_hdcBack = nullptr;
  }
  if (m_hbmBack != nullptr) {
    DeleteObject(m_hbmBack);
    m_hbmBack = nullptr;
  }
  m_hbmBackOld = nullptr;
}

void CFolderDialog::LayOut() {
  GetClientRect(m_hWnd, &m_rcClient);
  const ScreenLayout layout =
      ScreenLayoutForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  m_nLayout = layout.nLayout;
  m_bLandscape = layout.bLandscape;
  // The list is cut to the client area before the scroller gets its height. With a client bottom
  // of 268, the portrait list runs from 53 to 268: 215 pixels instead of 295.
  m_rcList = m_bLandscape ? kListLandscape : kListPortrait;
  // On a short screen the dialog ends above the list's bottom; rows below it could never be
  // scrolled into view.
  if (m_rcList.bottom > m_rcClient.bottom) m_rcList.bottom = m_rcClient.bottom;
  // On a 320-pixel-wide screen the rows and their scroll bar end at the dialog's right edge.
  if (m_rcClient.right > 0 && m_rcList.right > m_rcClient.right) m_rcList.right = m_rcClient.right;
  m_scroller.SetLayout(ListRowHeight(m_nLayout, m_bLandscape),
                       CountVisibleFolders(&GetInboxContext().folderTree),
                       m_rcList.bottom - m_rcList.top, m_rcList.top, m_bLandscape);

  ReleaseBackBuffer();
  const int nWidth = m_rcClient.right > 0 ? m_rcClient.right : 1;
  const int nHeight = m_rcClient.bottom > 0 ? m_rcClient.bottom : 1;
  HDC hdc = GetDC(m_hWnd);
  m_hdcBack = CreateCompatibleDC(hdc);
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would be monochrome too.
  m_hbmBack = CreateCompatibleBitmap(hdc, nWidth, nHeight);
  if (m_hdcBack != nullptr && m_hbmBack != nullptr)
    m_hbmBackOld = SelectObject(m_hdcBack, m_hbmBack);
  ReleaseDC(m_hWnd, hdc);

  m_scroller.ResetToTop();
}

INT_PTR CFolderDialog::OnSize() {
  LayOut();
  Repaint();
  return TRUE;
}

void CFolderDialog::Repaint() {
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

// ---- Pen, keys, timers ----------------------------------------------------------------------

BOOL CFolderDialog::PressExpander(int nRow, int x) {
  FolderRow row;
  if (!FindFolderRow(&GetInboxContext().folderTree, nRow, &row)) return FALSE;
  FOLDERENTRY& entry = *row.pEntry;
  if (entry.nKind != FOLDER_KIND_PARENT) return FALSE;
  // Both bounds are excluded. At depth 2 an open folder reacts to x from 36 to 50, a closed one
  // from 36 to 45.
  const int nLeft = INDENT_PER_LEVEL * row.nDepth + EXPANDER_LEFT;
  const int nRight = INDENT_PER_LEVEL * row.nDepth +
                     (entry.bExpanded == 1 ? EXPANDER_RIGHT_OPEN : EXPANDER_RIGHT_CLOSED);
  if (!(x > nLeft && x < nRight)) return FALSE;
  entry.bExpanded = entry.bExpanded == 1 ? 0 : 1;
  // Opening or closing a folder changes the number of visible rows, which the scroller must know
  // for its range.
  m_scroller.SetRowCount(CountVisibleFolders(&GetInboxContext().folderTree));
  return TRUE;
}

INT_PTR CFolderDialog::OnPen(UINT uMsg, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (uMsg) {
    case WM_LBUTTONDOWN:
      m_scroller.PenDown(x, y);
      // Noted after PenDown, so that it records the selection and open folders as the press leaves
      // them.
      NoteView();
      break;
    case WM_MOUSEMOVE:
      // Without the capture the pen is only hovering, or the press began elsewhere, so the move is
      // not a drag.
      if (GetCapture() == m_hWnd) m_scroller.PenMove(x, y);
      break;
    case WM_LBUTTONUP:
      if (GetCapture() == m_hWnd) m_scroller.PenUp(x, y);
      break;
  }
  return TRUE;
}

INT_PTR CFolderDialog::OnKeyDown(WPARAM wParam) {
  // Other keys (Escape) are left to the dialog's default handling.
  if (wParam != VK_RETURN && wParam != VK_ACTION && wParam != VK_UP && wParam != VK_DOWN)
    return FALSE;
  m_scroller.KeyDown(static_cast<UINT>(wParam));
  return TRUE;
}

INT_PTR CFolderDialog::OnKeyUp(WPARAM wParam) {
  m_scroller.KeyUp(static_cast<UINT>(wParam));
  // A held arrow key repeats WM_KEYDOWN; the view is noted once, on release.
  if (wParam == VK_UP || wParam == VK_DOWN) NoteView();
  return TRUE;
}

INT_PTR CFolderDialog::OnTimer(WPARAM wParam) {
  m_scroller.OnTimer(static_cast<UINT_PTR>(wParam));
  Repaint();
  return TRUE;
}

INT_PTR CFolderDialog::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) != WA_INACTIVE) {
    m_scroller.Settle();
    Repaint();
  }
  return FALSE;  // the default handling keeps the focus
}

// ---- Commands -----------------------------------------------------------------------------------

INT_PTR CFolderDialog::OnCommand(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDM_FOLDER_SELECT: {
      // The owner gets a row number, not an ID. It is posted, so the owner handles it after this
      // handler has ended the dialog. Without a focused folder the dialog ends and nothing is
      // posted.
      CEntryID folderID;
      // Only a row that still shows the focused folder is an answer.
      if (FocusedFolder(&folderID))
        PostMessageW(m_hWndOwner, UM_FOLDER_CHOSEN, static_cast<WPARAM>(m_scroller.selection), 0);
      EndDialog(m_hWnd, IDM_FOLDER_SELECT);
      return TRUE;
    }
    case IDM_FOLDER_CANCEL:
    case IDOK:
    case IDCANCEL:
      EndDialog(m_hWnd, LOWORD(wParam));
      return TRUE;
    case IDM_FOLDER_NEW:
      NewFolder();
      return TRUE;
    case IDM_FOLDER_RENAME:
      RenameFolder();
      return TRUE;
    case IDM_FOLDER_DELETE:
      DeleteFolder();
      return TRUE;
  }
  return FALSE;
}

INT_PTR CFolderDialog::OnFoldersChanged() {
  // Without a session there is nothing to reload from, so the present tree is only repainted.
  if (m_bLoggedOn) ReloadTree(true);
  // What is shown must follow the store.
  Repaint();
  return TRUE;
}

// ---- The tree -----------------------------------------------------------------------------------

void CFolderDialog::NoteView() {
  CFolderNode* pTree = &GetInboxContext().folderTree;
  m_openFolders = OpenFolders(pTree);
  FolderRow row;
  if (FindFolderRow(pTree, m_scroller.selection, &row))
    m_focusedID = row.pEntry->entryID;
  else
    m_focusedID.Clear();
}

// Checks the selected row against the remembered ID, because after a rebuild the same row number
// can mean another folder. If the focused folder was on row 3 and one was added above it, the
// search finds it on row 4 and the selection moves there. When it is not found, the result is
// false and *pFolderID stays untouched.
bool CFolderDialog::FocusedFolder(CEntryID* pFolderID) {
  CFolderNode* pTree = &GetInboxContext().folderTree;
  FolderRow row;
  if (!m_focusedID.IsEmpty() && FindFolderRow(pTree, m_scroller.selection, &row) &&
      row.pEntry->entryID.Equals(m_focusedID)) {
    *pFolderID = m_focusedID;
    return true;
  }
  // The tree changed under the selection (rebuilt by the list): find the folder again.
  m_scroller.selection = FindRowOfFolder(pTree, m_focusedID);
  if (m_scroller.selection < 0) {
    m_focusedID.Clear();
    return false;
  }
  *pFolderID = m_focusedID;
  return true;
}

void CFolderDialog::ReloadTree(bool bKeepView) {
  CInboxContext& context = GetInboxContext();
  m_strAccountName = context.strAccountName;
  if (!m_mapi.OpenStore(m_strAccountName.empty() ? nullptr : m_strAccountName.c_str())) return;
  CMapiFolder* pRoot = m_mapi.OpenRootFolder(true);
  if (pRoot != nullptr && m_mapi.GetContentsTable() != nullptr) {
    ClearFolderTree(&context.folderTree);
    // Damaged folders: the rows that could be read are shown, and the user is told once an
    // opening why others are missing.
    if (!BuildFolderTree(pRoot, &context.folderTree) && !m_bDamageTold) {
      m_bDamageTold = true;
      MessageBoxW(m_hWnd, DamagedStoreText().c_str(), L"Inbox", MB_OK | MB_ICONERROR);
    }
  }
  CFolderNode* pTree = &context.folderTree;
  if (bKeepView) {
    SetOpenFolders(pTree, m_openFolders);
    m_scroller.selection = FindRowOfFolder(pTree, m_focusedID);
    if (m_scroller.selection < 0) m_focusedID.Clear();
  } else {
    m_openFolders.clear();
  }
  m_scroller.SetRowCount(CountVisibleFolders(pTree));
  // The folder dropdown shows the same tree: its current row moves with the folder.
  context.nFolderIndex = FindRowOfFolder(pTree, context.folderEntryID);
  // Fewer rows may leave the list beyond its end.
  if (m_hWnd != nullptr) m_scroller.Settle();
}
