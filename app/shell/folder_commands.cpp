// The commands that leave the list itself: emptying Deleted Items, clearing an account, and
// the MMS settings.
#include "app/resources/resource_ids.h"
#include "app/shell/bounded_text.h"
#include "app/shell/main_window.h"
#include "app/shell/message_loop.h"
#include "app/store/store_session.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/module.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/msgbox.h"

namespace {

const wchar_t kMmsSettingsExport[] = L"DoMMSGeneralSettings";
typedef int (*MmsSettingsProc)(int, int, HWND, int);

// Confirmations: the question box and its icon.
const UINT kQuestionStyle = MB_YESNO | MB_ICONEXCLAMATION;
// The Clear question names the account in a text of at most this many characters.
const size_t kClearTextChars = 512;

std::wstring LoadText(UINT id) {
  WCHAR buffer[MAIN_WINDOW_TEXT_CHARS] = {0};
  LoadStringW(_Module.GetInstance(), id, buffer, MAIN_WINDOW_TEXT_CHARS);
  return buffer;
}

}  // namespace

void CMainWindow::RepaintStatusStrip() {
  RECT rcStatus = GeometryRect(GEO_STATUS_STRIP);
  InvalidateRect(m_hWnd, &rcStatus, FALSE);
}

LRESULT CMainWindow::EmptyDeletedItems() {
  const std::wstring strText = LoadText(IDS_EMPTY_DELETED_ITEMS_QUESTION);
  const std::wstring strCaption = LoadText(IDS_EMPTY_DELETED_ITEMS);
  if (MessageBoxW(m_hWnd, strText.c_str(), strCaption.c_str(), kQuestionStyle) != IDYES) return 0;
  {
    CStoreSession session(m_strAccountName.c_str());
    session.OpenFolderByProperty(PR_IPM_WASTEBASKET_ENTRYID);
    session.EmptyFolder();
    RepaintStatusStrip();
  }
  return 1;
}

std::wstring CMainWindow::ClearQuestionText() const {
  const std::wstring strFormat = LoadText(IDS_CLEAR_ALL_QUESTION);
  // Cut cleanly when the account name is long; never overrun.
  return FormatBoundedTo(kClearTextChars, strFormat.c_str(),
                         AccountDisplayName(m_strAccountName, m_accountTexts).c_str());
}

LRESULT CMainWindow::ClearAccount() {
  const std::wstring strCaption = LoadText(IDS_CLEAR_ALL);
  const std::wstring strText = ClearQuestionText();
  if (MessageBoxW(m_hWnd, strText.c_str(), strCaption.c_str(), kQuestionStyle) != IDYES) return 0;
  {
    CStoreSession session(m_strAccountName.c_str());
    // The Inbox is emptied even when Sent Items cannot be opened.
    session.OpenFolderByProperty(PR_IPM_SENTMAIL_ENTRYID);
    session.EmptyFolder();
    session.OpenFolderByProperty(PR_STORE_INBOX_ENTRYID);
    session.EmptyFolder();
    RepaintStatusStrip();
  }
  return 0;
}

LRESULT CMainWindow::ShowMmsOptions() {
  if (m_hMmsLibrary == nullptr) return 0;
  MmsSettingsProc pfnSettings =
      reinterpret_cast<MmsSettingsProc>(GetProcAddressW(m_hMmsLibrary, kMmsSettingsExport));
  if (pfnSettings == nullptr) return 0;
  return pfnSettings(0, 0, m_hWnd, 0) > 0 ? S_OK : E_FAIL;
}

LRESULT CMainWindow::OpenFolderDialog(int nMode) {
  // Open already: shown again in the mode it has.
  m_folderDialog.Open(nMode, m_hInstance, m_hWnd);
  return 0;
}
