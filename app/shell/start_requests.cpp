// Which account the inbox opens, and the account page: the start requests of the command
// line, of a second start and of the list after the accounts changed.
#include "app/list/inbox_context.h"
#include "app/resources/resource_ids.h"
#include "app/shell/main_window.h"
#include "platform/mail/mail.h"

namespace {

const wchar_t kShowAccountPage[] = L"N";
const wchar_t kOpenSmsAccount[] = L"M";
const wchar_t kReturnToCurrentAccount[] = L"Start From NewAccount";
const wchar_t kNewAccountCommandLine[] = L"New Account";
const wchar_t kSmsAccount[] = L"SMS";

}  // namespace

void CMainWindow::HandleStartRequest(const std::wstring& strRequest) {
  m_strLastStartRequest = strRequest;
  if (strRequest == kShowAccountPage) {
    ShowAccountPage();
  } else if (strRequest == kReturnToCurrentAccount) {
    ReturnToCurrentAccount();
  } else if (strRequest == kOpenSmsAccount) {
    OpenSmsAccount();
  } else if (GetInboxContext().strAccountName.empty()) {
    // The first start: nothing is open yet.
    OpenSmsAccount();
  }
}

void CMainWindow::MakeBarCurrent(HWND hWndBar) {
  if (hWndBar != nullptr) ShowWindow(hWndBar, SW_SHOW);
}

// Each page the requests show starts outside delete mode: its bar replaces the delete-mode
// bar, whose Done would no longer be reachable.
void CMainWindow::EndDeleteMode() {
  if (!m_list.DeleteMode()) return;
  m_list.SetDeleteMode(FALSE);
  PostItemsChanged();
}

void CMainWindow::ShowAccountPage() {
  EndDeleteMode();
  m_nPage = 1;
  MakeBarCurrent(m_hAccountBar);
  m_list.ShowAccounts();
  LayOutList();
  m_list.SetAccountMode(TRUE);
  m_strTitle = Text(IDS_SELECT_ACCOUNT);
  Repaint();
}

void CMainWindow::ReturnToCurrentAccount() {
  EndDeleteMode();
  m_nPage = 0;
  MakeBarCurrent(m_hMainBar);
  LayOutList();
  m_list.SetAccountMode(FALSE);
  ReopenCurrentAccount();
  CopyListNames();
  RebuildAccountAndFolderButtons();
  Repaint();
}

void CMainWindow::OpenSmsAccount() {
  // Coming from the account page the list still holds the account rows: they must not be
  // shown as messages, so the account is opened again even when it is already SMS.
  const BOOL bShowedAccounts = m_list.AccountMode();
  EndDeleteMode();
  m_nPage = 0;
  MakeBarCurrent(m_hMainBar);
  LayOutList();
  m_list.SetAccountMode(FALSE);
  CInboxContext& context = GetInboxContext();
  if (context.strAccountName != kSmsAccount || bShowedAccounts) {
    context.strAccountName = kSmsAccount;
    SelectCurrentAccountRow();
    ReopenCurrentAccount();
  }
  CopyListNames();
  RebuildAccountAndFolderButtons();
  Repaint();
}

void CMainWindow::SelectCurrentAccountRow() {
  m_list.FindCurrentAccount();
}

void CMainWindow::ReopenCurrentAccount() {
  if (!m_list.UnwatchStore()) return;
  // Whatever the reload answers, the store shown (the new one, or the old one when the
  // reload gave up) goes on telling its changes.
  m_list.Reload(TRUE, FALSE);
  m_list.WatchStore();
}

void CMainWindow::CopyListNames() {
  m_strFolderName = m_list.CurrentFolderName();
  m_strAccountName = m_list.CurrentAccountName();
}

void CMainWindow::OpenAccountRow(int nRow) {
  const int nRows = m_list.AccountCount();
  if (nRow < 0 || nRow >= nRows) return;
  if (nRow == nRows - 1) {
    // The closing row sets up a new account; the list hears of it through the store.
    MailLaunchNewAccountWizard(m_hWnd, 0);
    return;
  }
  CInboxContext& context = GetInboxContext();
  context.strAccountName = m_list.AccountName(nRow);
  context.nAccountIndex = nRow;
  HandleStartRequest(kReturnToCurrentAccount);
}

// UM_START_REQUEST sent to this window directly; the frame handles a second start's copy.
LRESULT CMainWindow::OnStartRequest(UINT, WPARAM, LPARAM, BOOL&) {
  if (m_strCommandLine == kNewAccountCommandLine) {
    ReopenCurrentAccount();
  } else {
    CInboxContext& context = GetInboxContext();
    if (context.strAccountName != kSmsAccount) {
      context.strAccountName = kSmsAccount;
      SelectCurrentAccountRow();
      ReopenCurrentAccount();
    }
  }
  CopyListNames();
  return 0;
}

LRESULT CMainWindow::OnAccountsChanged(UINT, WPARAM, LPARAM, BOOL&) {
  m_nPage = 0;
  HandleStartRequest(kReturnToCurrentAccount);
  return 1;
}
