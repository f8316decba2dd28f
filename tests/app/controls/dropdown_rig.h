// The two dropdowns on the headless screen under a stand-in for the main window: a window
// over the work area that records the reports the dropdowns send, with what the inbox
// context and the dropdown looked like when each report arrived.
#pragma once

#include <gtest/gtest.h>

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

// Tests that start and end with an empty inbox context.
class DropdownTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInboxContext(); }
  void TearDown() override { ResetInboxContext(); }
};

// One dropdown (CAccountDropDown or CFolderDropDown) under the owner on a headless screen.
template <class TDropDown>
class CDropdownRig {
 public:
  CDropdownRig(int nWidth, int nHeight) : screen(nWidth, nHeight) {
    owner.Create();
    screen.PumpUntilIdle();
  }
  // Opens the dropdown; the owner's reports record its visibility.
  void Open() {
    ASSERT_TRUE(dropdown.Open(owner.m_hWnd, nullptr));
    owner.hWndWatched = dropdown.m_hWnd;
    screen.PumpUntilIdle();
  }
  // A point of the dropdown's client area on the screen.
  POINT At(int x, int y) {
    const RECT rc = ScreenRectOf(dropdown.m_hWnd);
    return POINT{rc.left + x, rc.top + y};
  }
  void Tap(int x, int y) {
    const POINT p = At(x, y);
    screen.Tap(p.x, p.y);
  }
  RECT Place() { return RectInParent(dropdown.m_hWnd); }

  HeadlessScreen screen;
  CDropdownOwner owner;
  TDropDown dropdown;
};

struct ScreenSize {
  int nWidth;
  int nHeight;
};
inline bool IsLandscape(const ScreenSize& size) {
  return size.nWidth >= size.nHeight;
}
inline std::string SizeText(const ScreenSize& size) {
  return std::to_string(size.nWidth) + "x" + std::to_string(size.nHeight);
}
// A dropdown's place cut at the bottom of the owner's client area (the work area between
// the taskbar and the soft-key bar, 26 pixels each), as the dropdowns cut it.
inline RECT CutToWorkArea(RECT rc, const ScreenSize& size) {
  const LONG nBottom = size.nHeight - 2 * 26;
  if (rc.bottom > nBottom) rc.bottom = nBottom;
  return rc;
}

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
