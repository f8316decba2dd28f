// The message list's queries over its rows, and the window steps it asks for by posting.
#include "app/list/message_list.h"

#include <algorithm>
#include <cwctype>

#include "app/list/action_folder.h"
#include "app/list/inbox_context.h"
#include "app/list/list_painter.h"
#include "app/resources/resource_ids.h"
#include "app/resources/ui_messages.h"
#include "app/store/mapi_folder.h"
#include "app/store/store_session.h"
#include "app/store/store_text.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/sync.h"
#include "platform/sys/text.h"
#include "platform/win/shellui/msgbox.h"

namespace {

std::atomic<MessageListBoxProc> g_pfnMessageBox{nullptr};

const wchar_t kThreadEndEvent[] = L"InboxThreadEnd";

}  // namespace

void SetMessageListMessageBox(MessageListBoxProc pfnMessageBox) {
  g_pfnMessageBox = pfnMessageBox;
}

CMessageList::CMessageList() {
  // Held for the list's life, so that a load's end signal is kept until a reload waits.
  m_hThreadEnd = CreateEventW(nullptr, FALSE, FALSE, kThreadEndEvent);
  m_strConfirmation = LoadStoreString(IDS_CONFIRMATION);
  if (m_mapi.Logon())
    m_mapi.AdviseSession(&CMessageList::SessionEventCallback, this, SESSION_EVENT_MASK);
}

CMessageList::~CMessageList() {
  m_bStop = true;
  // The thread ends after its current row; it must not outlive the rows it writes.
  if (m_hLoadThread != nullptr) {
    WaitForSingleObject(m_hLoadThread, INFINITE);
    CloseHandle(m_hLoadThread);
    m_hLoadThread = nullptr;
  }
  m_mapi.Logout();
  if (m_hThreadEnd != nullptr) CloseHandle(m_hThreadEnd);
}

void CMessageList::SetLandscape(BOOL bLandscape) {
  m_bLandscape = bLandscape;
}

void CMessageList::SetSlideBuffers(COffscreenSurface* pFirst, COffscreenSurface* pSecond) {
  m_pSlideFirst = pFirst;
  m_pSlideSecond = pSecond;
}

void CMessageList::InitListResources() {
  m_icons.Clear();
  LoadSkinImages(m_icons, MessageListImageNames, SKIN_ICON_FOLDER);
  if (!LoadAccounts()) TellRefusedStore();
}

// A store that cannot be opened - damaged, another program's file, made by a newer version,
// unreadable - would show as an empty inbox with blank buttons: the user is told the reason
// the store service gives instead (it has named it on the debug output too).
void CMessageList::TellRefusedStore() {
  std::string strError = PlatformGetLastStoreError();
  if (strError.empty()) return;
  std::wstring strText = Utf8ToWide(strError);
  // A sentence of its own: "The message store is damaged: PATH", "Not a Morvane message ...".
  strText[0] = static_cast<wchar_t>(towupper(static_cast<wint_t>(strText[0])));
  m_bDamageTold = true;
  Ask(Parent(), strText, L"Inbox", MB_OK | MB_ICONERROR);
}

// The load thread has only posted; the box is asked here, on the window's thread.
void CMessageList::TellDamageFound() {
  Ask(Parent(), DamagedStoreText(), L"Inbox", MB_OK | MB_ICONERROR);
}

// Folders that loop back or nest past any real tree: the tree shows what it could read, and the
// user is told once, on the window's thread.
void CMessageList::TellFolderDamage() {
  if (!m_bDamageTold.exchange(true)) Post(UM_LIST_STORE_DAMAGED);
}

void CMessageList::Post(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
  HWND hWnd = Parent();
  if (hWnd != nullptr) PostMessageW(hWnd, uMsg, wParam, lParam);
}

void CMessageList::RepaintListArea() const {
  HWND hWnd = Parent();
  if (hWnd == nullptr) return;
  RECT rc = m_touch.ListArea();
  InvalidateRect(hWnd, &rc, FALSE);
}

void CMessageList::RepaintWindow() const {
  HWND hWnd = Parent();
  if (hWnd != nullptr) InvalidateRect(hWnd, nullptr, FALSE);
}

int CMessageList::Ask(HWND hWndOwner, const std::wstring& strText, const std::wstring& strCaption,
                      UINT uType) {
  MessageListBoxProc pfn = g_pfnMessageBox.load();
  if (pfn == nullptr) pfn = &MessageBoxW;
  return pfn(hWndOwner, strText.c_str(), strCaption.c_str(), uType);
}

void CMessageList::TellRefusedChange(HRESULT hr, const std::wstring& strCaption) {
  if (!StoreRefusedChange(hr)) return;
  Ask(Parent(), LoadStoreString(IDS_CHANGE_REFUSED), strCaption, MB_OK | MB_ICONERROR);
}

BOOL CMessageList::OnListMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case UM_LIST_SHOW_ROWS:
      ShowRows(static_cast<LONG>(wParam));
      return TRUE;
    case UM_LIST_RELOAD:
      ReloadForArrivals();
      return TRUE;
    case UM_LIST_NOTIFY:
      WorkOffEvents();
      return TRUE;
    case UM_LIST_LOAD_ENDED:
      OnLoadEnded();
      return TRUE;
    case UM_LIST_STORE_DAMAGED:
      TellDamageFound();
      return TRUE;
    case UM_LIST_ROWS_CHANGED:
      OnRowsChanged(static_cast<int>(static_cast<INT_PTR>(wParam)), lParam);
      return TRUE;
    default:
      return FALSE;
  }
}

void CMessageList::OnRowsChanged(int nSelection, LPARAM lSteps) {
  int nRows = RowCount();
  m_touch.SetList(nRows, FALSE);
  if ((lSteps & LIST_STEP_SELECT) != 0) {
    m_touch.SetSelection(CMessageRows::ClampSelection(nSelection, nRows));
  }
  if ((lSteps & LIST_STEP_SETTLE) != 0) m_touch.Settle();
  RepaintListArea();
}

void CMessageList::SetList(BOOL bResetToTop) {
  m_touch.SetList(RowCount(), bResetToTop);
}

void CMessageList::PaintList(HDC hdc) {
  m_rows.ReadRows([&](const std::vector<MessageItem>& rows) { PaintRows(hdc, rows); });
}

void CMessageList::PaintRows(HDC hdc, const std::vector<MessageItem>& rows) const {
  ListPaintParams params;
  params.hInstance = m_hInstance;
  params.nLayout = m_nLayout;
  params.bLandscape = m_bLandscape;
  params.bAccountMode = m_bAccountMode;
  params.bDeleteMode = m_bDeleteMode;
  params.pRows = &rows;
  params.pTouch = &m_touch;
  params.pIcons = &m_icons;
  PaintMessageList(hdc, params);
}

// ---- Queries ----

int CMessageList::ItemCount() const {
  return m_rows.ItemCount();
}

int CMessageList::UnreadCount() const {
  return m_rows.UnreadCount();
}

int CMessageList::RowCount() const {
  return m_rows.RowCount();
}

BOOL CMessageList::GetRow(int nRow, MessageItem& item) const {
  return m_rows.GetRow(nRow, item);
}

BOOL CMessageList::CopySelectedRow(MessageItem& item) const {
  return GetRow(SelectionIndex(), item);
}

DWORD CMessageList::SelectedFlags() const {
  MessageItem item;
  return CopySelectedRow(item) ? item.dwFlags : 0;
}

std::wstring CMessageList::SelectedClass() const {
  MessageItem item;
  return CopySelectedRow(item) ? item.strClass : std::wstring();
}

BOOL CMessageList::IsCurrentFolder(ULONG ulPropTag) {
  CEntryID current = CurrentFolderID();
  if (current.IsEmpty()) return FALSE;
  CStoreSession session(m_strAccountName.c_str());
  CEntryID special = session.OpenFolderByProperty(ulPropTag);
  if (special.IsEmpty()) return FALSE;
  return m_mapi.CompareEntryIDs(current.Size(), current.Bytes(), special.Size(), special.Bytes()) !=
         0;
}

void CMessageList::DismissConfirmation() {
  if (m_strConfirmation.empty()) return;
  HWND hWnd = FindWindowW(nullptr, m_strConfirmation.c_str());
  // The question then answers 1, which no question takes for a Yes.
  if (hWnd != nullptr) EndDialog(hWnd, 1);
}

// ---- SIM copies ----

SimCopyRequest CMessageList::SelectedCopyRequest(std::vector<MessageItem>& rows) {
  rows.assign(1, MessageItem());
  SimCopyRequest request;
  if (CopySelectedRow(rows[0])) request.nSelection = 0;
  request.pRows = &rows;
  request.strAccountName = m_strAccountName;
  request.pMapi = &m_mapi;
  request.hWndOwner = Parent();
  return request;
}

HRESULT CMessageList::CopySelectedToSim() {
  std::vector<MessageItem> rows;
  return CopyToSim(SelectedCopyRequest(rows));
}

HRESULT CMessageList::CopySelectedToPhone() {
  std::vector<MessageItem> rows;
  return CopyToPhone(SelectedCopyRequest(rows), 0);
}
