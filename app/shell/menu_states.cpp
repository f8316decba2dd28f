/*
 * Adapts the soft-key popups at the moment they open. InitMessagePageMenu picks the rules by the
 * popup's position, and InitAccountPageMenu serves the account bar; both read the list and account
 * through IMenuStateSource and change the HMENU in place. A popup keeps its changes between
 * openings, so the account items are removed and inserted afresh. The read state and copy
 * direction found on opening go into MenuMemory for the command chosen afterwards.
 * UpdateSoftKeyState stands apart and follows only the page, the mode and the message count.
 */
#include "app/shell/menu_states.h"

#include <cwctype>

#include "app/resources/menus.h"
#include "app/resources/resource_ids.h"
#include "app/shell/bounded_text.h"
#include "app/shell/title_area.h"
#include "app/skin/shell/shell_helpers.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/softkey.h"

namespace {

// The store properties that name the account's Inbox and Outbox.
const ULONG kInboxProperty = 0x81060102;
const ULONG kOutboxProperty = 0x81040102;

// Positions of the account items of the "Menu" popup once the others are in place.
const UINT kPosCopyToSim = 10;
// Both values put "MMS Options" right after the item that stands at 10 once the account items are
// removed: alone it goes in at 11, but "Copy to Sim" inserted at 10 pushes that item to 11, so 12
// is needed.
const UINT kPosMmsOptionsAfterCopy = 12;
const UINT kPosMmsOptionsAlone = 11;

const DWORD kMessageRead = 0x1;

std::wstring LoadText(HINSTANCE hInstance, UINT uId) {
  // The zeroed buffer makes a string that fails to load come back empty; a longer text is cut to
  // SHELL_TEXT_CHARS - 1 characters.
  WCHAR sz[SHELL_TEXT_CHARS] = {0};
  LoadStringW(hInstance, uId, sz, SHELL_TEXT_CHARS);
  return sz;
}

// Message classes compare without regard to case, as the store keeps them.
bool SameClass(const std::wstring& strClass, const wchar_t* szExpected) {
  size_t i = 0;
  for (; i < strClass.size() && szExpected[i] != 0; ++i)
    if (std::towlower(strClass[i]) != std::towlower(szExpected[i])) return false;
  // Both must end together, so a prefix does not match: "IPM.MMS.X" against "IPM.MMS" stops at i =
  // 7 while the class has 9 characters, which gives false.
  return i == strClass.size() && szExpected[i] == 0;
}

void Gray(HMENU hMenu, UINT uId) {
  EnableMenuItem(hMenu, uId, MF_BYCOMMAND | MF_GRAYED);
}

void Enable(HMENU hMenu, UINT uId, bool bEnable) {
  EnableMenuItem(hMenu, uId, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED));
}

// Removal goes by command, so it works wherever the items stand, and an item that is not there is
// simply not removed.
void RemoveAccountItems(HMENU hMenu) {
  RemoveMenu(hMenu, IDM_COPY_TO_SIM, MF_BYCOMMAND);
  RemoveMenu(hMenu, IDM_MMS_OPTIONS, MF_BYCOMMAND);
}

void InitMessageItems(HMENU hMenu, IMenuStateSource& source, HINSTANCE hInstance,
                      MenuMemory& memory) {
  int nItems = source.ItemCount();
  // The selection is not looked at in an empty folder, and memory keeps its earlier value because
  // the item that depends on it is gray.
  if (nItems == 0) {
    Gray(hMenu, IDM_MARK_AS_READ);
    Gray(hMenu, IDM_MOVE);
    Gray(hMenu, IDM_DELETE_ALL);
    Gray(hMenu, IDM_DELETE_ALL_READ);
    return;
  }
  // Needs at least one read message: 5 messages with 5 unread give 0 and gray the item, 5 with 3
  // unread give 2 and enable it.
  Enable(hMenu, IDM_DELETE_ALL_READ, nItems - source.UnreadCount() > 0);
  Enable(hMenu, IDM_DELETE_ALL, true);
  if (source.SelectionIndex() == -1) {
    Gray(hMenu, IDM_MARK_AS_READ);
    Gray(hMenu, IDM_MOVE);
    return;
  }
  Enable(hMenu, IDM_MOVE, true);
  // The title offers the opposite of the present state. Retitling also enables the item, which
  // undoes the gray left by an earlier opening without a selection.
  if (source.SelectedFlags() & kMessageRead) {
    RetitleMenuItem(hMenu, IDM_MARK_AS_READ, LoadText(hInstance, IDS_MARK_AS_UNREAD).c_str());
    memory.bSelectedItemIsRead = TRUE;
  } else {
    RetitleMenuItem(hMenu, IDM_MARK_AS_READ, LoadText(hInstance, IDS_MARK_AS_READ).c_str());
    memory.bSelectedItemIsRead = FALSE;
  }
}

void InitAccountItems(HMENU hMenu, IMenuStateSource& source, HINSTANCE hInstance,
                      MenuMemory& memory) {
  std::wstring strAccount = source.AccountName();
  if (strAccount == L"SMS") {
    Gray(hMenu, IDM_SEND_RECEIVE);
    // Must come before the inserts below: items left from the last opening would appear twice and
    // shift the fixed positions.
    RemoveAccountItems(hMenu);
    if (!source.IsCurrentFolder(kInboxProperty)) {
      InsertMenuW(hMenu, kPosMmsOptionsAlone, MF_BYPOSITION | MF_STRING, IDM_MMS_OPTIONS,
                  L"MMS Options");
      return;
    }
    // Has to go in before "MMS Options", whose position 12 counts this item.
    InsertMenuW(hMenu, kPosCopyToSim, MF_BYPOSITION | MF_STRING, IDM_COPY_TO_SIM, L"Copy to Sim");
    InsertMenuW(hMenu, kPosMmsOptionsAfterCopy, MF_BYPOSITION | MF_STRING, IDM_MMS_OPTIONS,
                L"MMS Options");
    std::wstring strClass = source.SelectedClass();
    // With no class, or with an MMS, there is nothing to copy to the SIM. bCopyToSim may stay as
    // it was, since a gray item cannot be chosen.
    if (strClass.empty() || SameClass(strClass, L"IPM.MMS")) {
      Gray(hMenu, IDM_COPY_TO_SIM);
    } else if (SameClass(strClass, L"IPM.SMStext.SIM")) {
      // A message already on the SIM can only go the other way, so the same command gets another
      // title and bCopyToSim tells its handler the direction.
      RetitleMenuItem(hMenu, IDM_COPY_TO_SIM, LoadText(hInstance, IDS_COPY_TO_PHONE).c_str());
      memory.bCopyToSim = FALSE;
    } else {
      Enable(hMenu, IDM_COPY_TO_SIM, true);
      memory.bCopyToSim = TRUE;
    }
    return;
  }
  // ActiveSync synchronises by itself; e-mail accounts are sent and received on demand.
  Enable(hMenu, IDM_SEND_RECEIVE, strAccount != L"ActiveSync");
  RemoveAccountItems(hMenu);
}

void InitReplyItems(HMENU hMenu, IMenuStateSource& source) {
  // Nothing to answer in an empty folder, nor in the Outbox where messages wait to go.
  bool bEnable = source.ItemCount() != 0 && !source.IsCurrentFolder(kOutboxProperty);
  Enable(hMenu, IDM_REPLY, bEnable);
  Enable(hMenu, IDM_REPLY_ALL, bEnable);
  Enable(hMenu, IDM_FORWARD, bEnable);
}

void InitSortItems(HMENU hMenu, IMenuStateSource& source) {
  int nKey = source.SortKey();
  // The key is used as an offset into the run of sort commands: 0 checks IDM_SORT_BY_TYPE, and the
  // highest allowed key checks IDM_SORT_BY_SUBJECT. A key outside that run leaves the present mark
  // alone.
  if (nKey < 0 || nKey > IDM_SORT_BY_SUBJECT - IDM_SORT_BY_TYPE) return;
  CheckMenuRadioItem(hMenu, IDM_SORT_BY_TYPE, IDM_SORT_BY_SUBJECT, IDM_SORT_BY_TYPE + nKey,
                     MF_BYCOMMAND);
}

void InitToolsItems(HMENU hMenu, IMenuStateSource& source, HINSTANCE hInstance) {
  std::wstring strAccount = source.AccountName();
  std::wstring strName = AccountDisplayName(strAccount, LoadAccountTexts(hInstance));
  // The temporary string from LoadText lives until the whole call has finished, so its c_str() is
  // valid while the text is formatted.
  std::wstring strClear =
      FormatBounded(L"%s %s", LoadText(hInstance, IDS_CLEAR).c_str(), strName.c_str());
  // Retitle first and gray afterwards: the new item comes in enabled, so the other order would
  // lose the gray state.
  RetitleMenuItem(hMenu, IDM_CLEAR, strClear.c_str());
  // ActiveSync's messages belong to the desktop it synchronises with.
  if (strAccount == L"ActiveSync") Gray(hMenu, IDM_CLEAR);

  UINT uTextId = source.ConversationModeOff() != 0 ? IDS_ENABLE_CONVERSATION_MODE
                                                   : IDS_DISABLE_CONVERSATION_MODE;
  RetitleMenuItem(hMenu, IDM_CONVERSATION_MODE, LoadText(hInstance, uTextId).c_str());
}

}  // namespace

BOOL RetitleMenuItem(HMENU hMenu, UINT uId, LPCWSTR szText) {
  return ReplaceMenuItem(hMenu, uId, MF_BYCOMMAND | MF_STRING | MF_ENABLED, uId, szText);
}

void InitMessagePageMenu(HMENU hPopup, int nPosition, IMenuStateSource& source, HINSTANCE hInstance,
                         MenuMemory& memory) {
  if (hPopup == nullptr) return;
  switch (nPosition) {
    case 0:
      InitMessageItems(hPopup, source, hInstance, memory);
      InitAccountItems(hPopup, source, hInstance, memory);
      break;
    case MAIN_MENU_POS_REPLY:
      InitReplyItems(hPopup, source);
      break;
    case MAIN_MENU_POS_SORT_BY:
      InitSortItems(hPopup, source);
      break;
    case MAIN_MENU_POS_TOOLS:
      InitToolsItems(hPopup, source, hInstance);
      break;
    default:
      break;
  }
}

void InitAccountPageMenu(HMENU hPopup, int nPosition, IMenuStateSource& source) {
  if (hPopup == nullptr || nPosition != 0) return;
  int nSelection = source.SelectionIndex();
  int nRows = source.RowCount();
  // The platform's own accounts cannot be deleted, nor can the row that sets up a new one;
  // without a selected account there is nothing to delete either.
  bool bDeletable = nSelection >= 0 && nSelection < nRows - 1;
  // The row's name is asked for only once the index is known to be an account row; with 4 rows
  // that means 0 to 2, as row 3 sets up a new account.
  if (bDeletable) {
    std::wstring strAccount = source.AccountNameAt(nSelection);
    bDeletable = strAccount != L"SMS" && strAccount != L"ActiveSync";
  }
  Enable(hPopup, IDM_ACCOUNT_DELETE, bDeletable);
}

void UpdateSoftKeyState(HWND hMainBar, HWND hDeleteModeBar, int nPage, BOOL bDeleteMode,
                        int nItemCount) {
  if (nPage != 0) return;
  HWND hBar = bDeleteMode ? hDeleteModeBar : hMainBar;
  if (hBar == nullptr) return;
  // The TRUE makes 0 an index, the left key, and not a command id.
  SHEnableSoftkey(hBar, 0, TRUE, nItemCount >= 1);
}
