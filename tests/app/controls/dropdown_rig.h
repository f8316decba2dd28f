// The two dropdowns on the headless screen under a stand-in for the main window: a window
// over the work area that records the reports the dropdowns send, with what the inbox
// context and the dropdown looked like when each report arrived.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/list/inbox_context.h"
#include "app/resources/ui_messages.h"
#include "platform/win/testing.h"
#include "platform/win/window_impl.h"

// The work area's top on the screen: owner client y + kWorkTop = screen y.
constexpr int kWorkTop = 26;

struct DropdownReport {
  UINT uMsg;
  WPARAM wParam;
  LPARAM lParam;
  BOOL bSenderVisible;  // the dropdown had hidden itself before reporting
  std::wstring strFolderName;
  LONG nFolderIndex;
  LONG nAccountIndex;
  CEntryID folderEntryID;
};

class CDropdownOwner : public CWindowImpl<CDropdownOwner> {
 public:
  CDropdownOwner() = default;
  ~CDropdownOwner() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  }
  static LPCWSTR ClassName() { return L"MorvaneDropdownTestOwner"; }
  HWND Create();

  std::vector<DropdownReport> reports;
  HWND hWndWatched = nullptr;  // the dropdown whose visibility a report records

  BEGIN_MESSAGE_MAP(CDropdownOwner)
  MESSAGE_HANDLER(UM_ACCOUNT_PICKED, CDropdownOwner::OnReport)
  MESSAGE_HANDLER(UM_FOLDER_PICKED, CDropdownOwner::OnReport)
  MESSAGE_HANDLER(WM_PAINT, CDropdownOwner::OnPaint)
  END_MESSAGE_MAP()

 private:
  LRESULT OnReport(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
};

// Empties the process-wide inbox context.
void ResetInboxContext();

// Folder identifiers of the tests: four bytes of a number.
CEntryID TestFolderID(int n);

// One folder of a tree written as a list: a folder is a parent when the next one is deeper.
struct TreeLine {
  int nDepth;
  const wchar_t* szName;
  LONG bExpanded = 0;
};
// Fills the inbox context's tree; the folders' identifiers are TestFolderID(1), (2), ... in
// list order. Makes folder nCurrent (1-based, 0 for none) the current folder.
void BuildContextTree(const std::vector<TreeLine>& lines, int nCurrent = 0);
// nStores account rows titled by the texts (unread counts beside), then the closing row.
struct AccountLine {
  const wchar_t* szTitle;
  LONG nUnread = 0;
};
void BuildContextAccounts(const std::vector<AccountLine>& accounts, LONG nCurrent = 0);

// Pixels 0xAARRGGBB of the last presented frame, row by row.
struct ScreenImage {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<uint32_t> pixels;
};
ScreenImage CaptureScreen(HeadlessScreen& screen);
// The part rc (screen pixels) of it; empty when rc does not lie inside.
ScreenImage CaptureScreen(HeadlessScreen& screen, const RECT& rc);

// Screen rectangle of a window.
RECT ScreenRectOf(HWND hWnd);
// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hWnd);
std::string RectText(const RECT& rc);

// Where the reference pictures lie.
std::string ScreenshotPath(const std::string& strName);
