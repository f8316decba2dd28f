/*
 * Puts the folder dialog on a headless screen over a real store and drives it by pen, key and
 * command. SetUp points the shared inbox context at the "SMS" account's Inbox and builds the
 * screen, the owner window and the dialog, in that order; a test then opens the dialog and acts on
 * it. What the dialog shows is read from the shared folder tree, and what really happened from the
 * store, by entry ID through MAPI. A command that asks a question blocks in a modal loop, so its
 * answers are queued as a script before the command is posted.
 */
#include "tests/app/controls/folder_dialog_rig.h"

#include <cwchar>

#include "app/controls/folder_dialog_rows.h"
#include "app/list/inbox_context.h"
#include "app/resources/resources.h"
#include "app/store/mapiex.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"
#include "tests/support/shellui_test_util.h"

namespace {

// MAPI takes entry IDs through a non-const pointer, hence the cast. The result points at the bytes
// of id and must not be used after id is gone.
LPENTRYID Eid(const CEntryID& id) {
  return reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(id.Bytes()));
}

// Tells a dialog by its window class and answers false for a null handle. TypeText uses it to make
// sure that it types into a question.
bool IsDialogWindow(HWND hWnd) {
  WCHAR szClass[32] = {0};
  return hWnd != nullptr && GetClassNameW(hWnd, szClass, 32) > 0 &&
         wcscmp(szClass, DIALOG_CLASS_NAME) == 0;
}

}  // namespace

// ---- Owner ------------------------------------------------------------------------------------

COwnerWindow::COwnerWindow() {
  WNDCLASSW wc = {};
  // The class stays registered after a window is destroyed, and each test makes a new owner, so it
  // is registered the first time only.
  if (!GetClassInfoW(nullptr, L"FolderDialogOwner", &wc)) {
    wc.lpfnWndProc = &COwnerWindow::Proc;
    wc.lpszClassName = L"FolderDialogOwner";
    RegisterClassW(&wc);
  }
  // The object passes itself as the creation parameter; Proc picks it up at WM_CREATE.
  m_hWnd =
      CreateWindowExW(0, L"FolderDialogOwner", L"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, this);
}

COwnerWindow::~COwnerWindow() {
  if (IsWindow(m_hWnd)) {
    // The pointer is cleared first, so that messages sent during the destruction no longer reach
    // an object that is going away.
    SetWindowLongPtrW(m_hWnd, GWL_USERDATA, 0);
    DestroyWindow(m_hWnd);
  }
}

// Copies of the messages with this number, in the order of arrival; the record itself is kept.
std::vector<PostedMessage> COwnerWindow::Received(UINT uMsg) const {
  std::vector<PostedMessage> found;
  for (const PostedMessage& m : m_received)
    if (m.uMsg == uMsg) found.push_back(m);
  return found;
}

LRESULT COwnerWindow::Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_CREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<COwnerWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
  // Messages that come before WM_CREATE find no object and take the default path. Private ones,
  // from WM_USER up to but not including WM_APP, are recorded and go no further.
  if (self != nullptr && uMsg >= WM_USER && uMsg < WM_APP) {
    self->m_received.push_back({uMsg, wParam, lParam});
    return 0;
  }
  return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

// ---- Fixture ----------------------------------------------------------------------------------

void FolderDialogTest::SetUp() {
  // The store comes first, since the folder IDs needed below are read from it.
  StoreTest::SetUp();
  RegisterProgramResources(nullptr);
  CInboxContext& context = GetInboxContext();
  // The context is shared by the whole program, so folders left by an earlier test have to go
  // before this one starts.
  ClearFolderTree(&context.folderTree);
  context.strAccountName = L"SMS";
  context.strFolderName = L"Inbox";
  context.strFolderNameText.clear();
  context.nFolderIndex = 0;
  CEntryID inbox = SmsFolderID(PR_STORE_INBOX_ENTRYID);
  context.SetFolderEntryID(inbox.Size(), inbox.Bytes());
  UseScreen(240, 400);
}

void FolderDialogTest::TearDown() {
  // The dialog can hold a store session while it is open, so it goes before the store is torn
  // down, and the windows go before the screen.
  m_dialog.reset();
  m_owner.reset();
  m_screen.reset();
  CInboxContext& context = GetInboxContext();
  ClearFolderTree(&context.folderTree);
  context.folderEntryID.Clear();
  StoreTest::TearDown();
}

// SetUp has already built a 240 by 400 screen, so a test calling this replaces the screen, the
// owner and the dialog together. The store and the shared context stay as they are.
void FolderDialogTest::UseScreen(int nWidth, int nHeight) {
  m_dialog.reset();
  m_owner.reset();
  // Assigning the new screen directly would construct it while the old one still existed; the
  // reset keeps the two apart.
  m_screen.reset();
  m_screen = std::make_unique<HeadlessScreen>(nWidth, nHeight);
  InstallWakingIdleHook(*m_screen);
  m_owner = std::make_unique<COwnerWindow>();
  m_dialog = std::make_unique<CFolderDialog>();
  m_screen->PumpUntilIdle();
}

// The assertion leaves this helper and not the calling test, which goes on after a failed opening.
void FolderDialogTest::OpenDialog(int nMode) {
  ASSERT_NE(nullptr, m_dialog->Open(nMode, nullptr, m_owner->hwnd()));
  m_screen->PumpUntilIdle();
}

// With the list's top at 53, rows of 59 pixels and no scrolling, row 1 gives 53 + 59 + 29 = 141 in
// client pixels. A list scrolled up has a negative offset, which moves the point up with the rows.
POINT FolderDialogTest::RowPoint(int nRow, int x) {
  const int nRowHeight = m_dialog->RowHeight();
  POINT pt = {x, m_dialog->ListRect().top + nRow * nRowHeight + nRowHeight / 2 +
                     static_cast<int>(m_dialog->Scroller().offset)};
  ClientToScreen(Dialog(), &pt);
  return pt;
}

// Centers the drag on the list's middle so that both ends stay inside the list. For a list from 53
// to 348 and dy -250 the pen goes from 325 to 75. Taking dy - dy / 2 for the second half keeps the
// distance exact for an odd dy.
void FolderDialogTest::DragListBy(int dy) {
  const RECT& rcList = m_dialog->ListRect();
  const int nMiddle = (rcList.top + rcList.bottom) / 2;
  POINT ptFrom = {120, nMiddle - dy / 2};
  POINT ptTo = {120, nMiddle + dy - dy / 2};
  ClientToScreen(Dialog(), &ptFrom);
  ClientToScreen(Dialog(), &ptTo);
  m_screen->Drag(ptFrom.x, ptFrom.y, ptTo.x, ptTo.y, static_cast<uint32_t>(dy < 0 ? -dy : dy));
  m_screen->Advance(1500);
}

// Row 5 on the 240 by 400 screen would end at 53 + 6 * 59 = 407, below the list's bottom of 348,
// so the list is first dragged up by 59. A row scrolled off above the top is not brought back.
void FolderDialogTest::TapRow(int nRow, int x) {
  const int nRowHeight = m_dialog->RowHeight();
  const int nBottom = m_dialog->ListRect().top + (nRow + 1) * nRowHeight +
                      static_cast<int>(m_dialog->Scroller().offset);
  if (nBottom > m_dialog->ListRect().bottom) DragListBy(m_dialog->ListRect().bottom - nBottom);
  // Worked out after the drag, as the scroll offset has changed by then.
  POINT pt = RowPoint(nRow, x);
  m_screen->Tap(pt.x, pt.y);
}

// Sends the command and returns when it is done, so it suits commands that ask nothing. One that
// opens a question needs CommandAnswering.
void FolderDialogTest::Command(UINT nId) {
  SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(nId, 0), 0);
  m_screen->PumpUntilIdle();
}

std::vector<std::wstring> FolderDialogTest::Rows() {
  std::vector<std::wstring> rows;
  // Walks the tree that the dialog shares with the list, so the rows are those of the data and not
  // of the painted picture. Returning true continues the walk.
  ForEachVisibleFolder(&GetInboxContext().folderTree, [&](int, const FolderRow& row) {
    rows.push_back(std::wstring(2 * row.nDepth, L' ') + row.pEntry->strName);
    return true;
  });
  return rows;
}

// Drops the indentation before comparing, so a name is found at any depth, and the first match
// counts. Folders inside a closed one have no row and give -1.
int FolderDialogTest::RowOf(const std::wstring& strName) {
  std::vector<std::wstring> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    size_t nStart = rows[i].find_first_not_of(L' ');
    if (rows[i].substr(nStart) == strName) return static_cast<int>(i);
  }
  return -1;
}

CEntryID FolderDialogTest::AddFolder(ULONG ulParentTag, const std::wstring& strName) {
  return AddFolderUnder(SmsFolderID(ulParentTag), strName);
}

// Makes the folder in the store itself; an open dialog learns of it only when told. A failure at
// any step returns an empty ID.
CEntryID FolderDialogTest::AddFolderUnder(const CEntryID& parentID, const std::wstring& strName) {
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  if (FAILED(Session()->OpenEntry(parentID.Size(), Eid(parentID), nullptr, MAPI_MODIFY, &ulType,
                                  &pUnknown)))
    return CEntryID();
  auto* pParent = static_cast<IMAPIFolder*>(pUnknown);
  IMAPIFolder* pChild = AddSubfolder(pParent, strName);
  pParent->Release();
  if (pChild == nullptr) return CEntryID();
  // Laid out like a MAPI property tag array with one entry, so that it can be passed as one.
  struct {
    ULONG cValues;
    ULONG aulPropTag[1];
  } tags = {1, {PR_ENTRYID}};
  ULONG cValues = 0;
  LPSPropValue pProps = nullptr;
  CEntryID id;
  if (SUCCEEDED(pChild->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &cValues,
                                 &pProps)) &&
      cValues == 1 && pProps[0].ulPropTag == PR_ENTRYID)
    id.Assign(pProps[0].Value.bin.cb, pProps[0].Value.bin.lpb);
  // The ID's bytes lie inside this buffer, so Assign has to run before it is freed.
  MAPIFreeBuffer(pProps);
  pChild->Release();
  return id;
}

// A folder that cannot be opened gives the same empty list as one without subfolders. The
// hierarchy table is asked for without flags, so deeper folders do not appear.
std::vector<std::wstring> FolderDialogTest::ChildNames(const CEntryID& folderID) {
  std::vector<std::wstring> names;
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  if (FAILED(Session()->OpenEntry(folderID.Size(), Eid(folderID), nullptr, 0, &ulType, &pUnknown)))
    return names;
  auto* pFolder = static_cast<IMAPIFolder*>(pUnknown);
  IMAPITable* pTable = nullptr;
  if (SUCCEEDED(pFolder->GetHierarchyTable(0, &pTable))) {
    struct {
      ULONG cValues;
      ULONG aulPropTag[1];
    } columns = {1, {PR_DISPLAY_NAME_W}};
    pTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
    // Reads one row at a time until the table yields none. The last, empty row set must be freed
    // too, and each name is copied out before its row set goes.
    for (;;) {
      LPSRowSet pRows = nullptr;
      if (FAILED(pTable->QueryRows(1, 0, &pRows)) || pRows == nullptr || pRows->cRows != 1) {
        if (pRows != nullptr) FreeProws(pRows);
        break;
      }
      names.push_back(pRows->aRow[0].lpProps[0].Value.lpszW);
      FreeProws(pRows);
    }
    pTable->Release();
  }
  pFolder->Release();
  return names;
}

bool FolderDialogTest::FolderExists(const CEntryID& folderID) {
  ULONG ulType = 0;
  IUnknown* pUnknown = nullptr;
  if (FAILED(Session()->OpenEntry(folderID.Size(), Eid(folderID), nullptr, 0, &ulType, &pUnknown)))
    return false;
  // An opened object of a deleted folder reads nothing.
  struct {
    ULONG cValues;
    ULONG aulPropTag[1];
  } tags = {1, {PR_DISPLAY_NAME_W}};
  ULONG cValues = 0;
  LPSPropValue pProps = nullptr;
  HRESULT hr = static_cast<IMAPIProp*>(pUnknown)->GetProps(reinterpret_cast<LPSPropTagArray>(&tags),
                                                           MAPI_UNICODE, &cValues, &pProps);
  // GetProps can succeed with a warning and put an error value in place of a property, so the
  // result code, the count and the returned tag are all checked.
  bool bExists = hr == S_OK && cValues == 1 && pProps[0].ulPropTag == PR_DISPLAY_NAME_W;
  MAPIFreeBuffer(pProps);
  pUnknown->Release();
  return bExists;
}

// Posting the command instead of sending it lets it run inside the pump, with the script already
// in place to serve the modal loop. Steps left over mean that an expected question never came; an
// Escape pressed by the script means that one came without an answer.
void FolderDialogTest::CommandAnswering(UINT nId, const std::vector<std::function<void()>>& steps) {
  CUserScript script(*m_screen);
  for (const auto& step : steps) script.Then(step);
  PostMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(nId, 0), 0);
  m_screen->PumpUntilIdle();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(0, script.EscapesPressed()) << "a question was left unanswered";
}

// The text is captured by value because the step runs later, inside the question's loop. Reading
// the initial text and selection comes before the typing, which would change both.
std::function<void()> FolderDialogTest::TypeText(const std::wstring& strText) {
  return [this, strText] {
    HWND hEdit = GetFocus();
    HWND hQuestion = GetActiveWindow();
    ASSERT_TRUE(IsDialogWindow(hQuestion));
    ASSERT_NE(hQuestion, Dialog()) << "the name question is not open";
    // Counted after the assertions, so a step that finds no question open adds nothing.
    ++m_nQuestions;
    WCHAR szText[300] = {0};
    GetWindowTextW(hEdit, szText, 300);
    m_strAskedInitialText = szText;
    SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&m_dwAskedSelStart),
                 reinterpret_cast<LPARAM>(&m_dwAskedSelEnd));
    // Posted, so the characters reach the edit after this step returns. The next step waits for
    // the following idle moment and therefore sees the whole text.
    for (wchar_t ch : strText) PostMessageW(hEdit, WM_CHAR, static_cast<WPARAM>(ch), 0);
  };
}

std::function<void()> FolderDialogTest::PressKey(int vk) {
  return [this, vk] { m_screen->InjectKey(vk); };
}
