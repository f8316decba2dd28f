// The soft-key menus' commands and delete mode.
#include "app/list/inbox_context.h"
#include "app/resources/menus.h"
#include "app/resources/resource_ids.h"
#include "app/shell/main_window.h"
#include "platform/mail/mail.h"
#include "platform/sys/systime.h"

namespace {

// Lets the menu's choice show before a slow action runs.
const DWORD kAfterDeleteModeMs = 20;

}  // namespace

// Runs the command where its id is known; an unknown id clears bHandled, so the message map does
// not count it as taken here.
LRESULT CMainWindow::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  switch (LOWORD(wParam)) {
    case IDM_DELETE_MODE:
      EnterDeleteMode();
      return 0;
    case IDM_NEW:
      m_list.ComposeNew();
      return 0;
    case IDM_REPLY:
    case IDM_REPLY_ALL:
      m_list.ReplyToSelected();
      return 0;
    case IDM_FORWARD:
      m_list.ForwardSelected();
      return 0;
    case IDM_MARK_AS_READ: {
      // One command serves both directions: with m_bSelectedItemIsRead set it passes FALSE, and
      // the message goes back to unread.
      m_list.MarkSelected(m_bSelectedItemIsRead ? FALSE : TRUE);
      RECT rcStatus = GeometryRect(GEO_STATUS_STRIP);
      InvalidateRect(m_hWnd, &rcStatus, FALSE);
      return 0;
    }
    case IDM_MOVE:
      m_list.PrepareMove();
      return OpenFolderDialog(FOLDER_DIALOG_MOVE);
    case IDM_MANAGE_FOLDERS:
      return OpenFolderDialog(FOLDER_DIALOG_MANAGE);
    case IDM_DELETE_ALL:
      m_list.DeleteAll();
      return 0;
    case IDM_DELETE_ALL_READ:
      m_list.DeleteAllRead();
      return 0;
    case IDM_SORT_BY_TYPE:
    case IDM_SORT_BY_FROM:
    case IDM_SORT_BY_RECEIVED:
    case IDM_SORT_BY_SUBJECT:
      // The sort key is the id's distance from IDM_SORT_BY_TYPE, so sorting by type passes 0;
      // renumbering the sort ids changes the keys.
      m_list.SortBy(LOWORD(wParam) - IDM_SORT_BY_TYPE);
      return 0;
    case IDM_EMPTY_DELETED_ITEMS:
      return EmptyDeletedItems();
    case IDM_CLEAR:
      return ClearAccount();
    case IDM_CONVERSATION_MODE:
      m_conversationMode.Toggle(m_hWnd, m_hInstance);
      return 0;
    case IDM_NEW_ACCOUNT:
      MailLaunchNewAccountWizard(m_hWnd, 0);
      return 0;
    case IDM_COPY_TO_SIM:
      return m_bCopyToSim ? m_list.CopySelectedToSim() : m_list.CopySelectedToPhone();
    case IDM_SEND_RECEIVE:
      MailSwitchToAccount(m_strAccountName.c_str(), 1);
      MailSyncMessages(m_strAccountName.c_str(), 1);
      return 0;
    case IDM_MMS_OPTIONS:
      return ShowMmsOptions();
    case IDM_ACCOUNT_SELECT:
      // The selection is an account row only on page 1; on the message page the same index would
      // mean a message.
      if (m_nPage == 1) OpenAccountRow(m_list.SelectionIndex());
      return 0;
    case IDM_ACCOUNT_OPTIONS:
      return 0;
    case IDM_ACCOUNT_DELETE:
      m_list.DeleteSelectedAccount();
      return 1;
    case IDM_DELETE_MODE_DONE:
      LeaveDeleteMode();
      return 0;
    case IDM_DELETE_MODE_ALL:
      // Declining leaves delete mode too: the bar goes back to the main one either way.
      m_list.DeleteAll();
      LeaveDeleteMode();
      return 0;
    default:
      bHandled = FALSE;
      return 0;
  }
}

// The list's mode is set before UM_ITEMS_CHANGED is posted, because that message's handling picks
// the soft-key bar by the mode.
void CMainWindow::EnterDeleteMode() {
  m_list.SetDeleteMode(TRUE);
  m_strTitle = Text(IDS_DELETE_MODE);
  MakeBarCurrent(m_hDeleteModeBar);
  PostItemsChanged();
  CloseDropdowns();
  Repaint();
}

// Also ends the delete-all command, whatever the user answered. The list leaves the mode before
// the main bar returns, so the posted update applies to that bar. The sleep holds the UI thread,
// so both that update and the repaint wait until it is over.
void CMainWindow::LeaveDeleteMode() {
  m_list.SetDeleteMode(FALSE);
  MakeBarCurrent(m_hMainBar);
  PostItemsChanged();
  Sleep(kAfterDeleteModeMs);
  Repaint();
}
