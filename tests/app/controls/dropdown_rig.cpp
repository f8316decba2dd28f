/*
 * Gives the dropdown tests a grey owner window, contents for the inbox context and ways to read
 * the screen back. A test fills the context first and then opens a dropdown; what the dropdown
 * sends ends up in OnReport, which notes the context as it is at that moment. The context is
 * shared by the whole process, so it has to be reset between cases. Captures read the last
 * presented frame, so pending drawing must be pumped through beforehand.
 */
#include "tests/app/controls/dropdown_rig.h"

#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/win/screen.h"

HWND CDropdownOwner::Create() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CDropdownOwner::WindowProc;
  wc.lpszClassName = ClassName();
  // Later owners in the same process get 0 here because the name is taken, and use the class
  // already registered; the result is therefore not checked.
  RegisterClassW(&wc);
  const RECT rc = PlatformWorkArea();
  return CreateWindowExW(0, ClassName(), L"Owner", WS_VISIBLE, rc.left, rc.top, rc.right - rc.left,
                         rc.bottom - rc.top, nullptr, nullptr, nullptr, this);
}

LRESULT CDropdownOwner::OnReport(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  const CInboxContext& context = GetInboxContext();
  // The context's values are copied, so later changes to it don't alter a report already recorded.
  DropdownReport report = {uMsg,
                           wParam,
                           lParam,
                           hWndWatched != nullptr && IsWindowVisible(hWndWatched),
                           context.strFolderName,
                           context.nFolderIndex,
                           context.nAccountIndex,
                           context.folderEntryID};
  reports.push_back(report);
  return 0;
}

LRESULT CDropdownOwner::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  // A plain grey page, so the dropdown's own edges show in pictures.
  PAINTSTRUCT ps = {};
  HDC hdc = BeginPaint(m_hWnd, &ps);
  RECT rc = {};
  GetClientRect(m_hWnd, &rc);
  HBRUSH hBrush = CreateSolidBrush(RGB(200, 200, 200));
  FillRect(hdc, &rc, hBrush);
  DeleteObject(hBrush);
  EndPaint(m_hWnd, &ps);
  return 0;
}

void ResetInboxContext() {
  CInboxContext& context = GetInboxContext();
  ClearFolderTree(&context.folderTree);
  context.accountRows.clear();
  context.nAccountIndex = 0;
  context.nFolderIndex = 0;
  context.strAccountName.clear();
  context.strFolderName.clear();
  context.strFolderNameText.clear();
  context.folderEntryID.Clear();
}

CEntryID TestFolderID(int n) {
  // The number follows 0xF0 with its high byte first: 258 gives F0 00 01 02. Numbers up to
  // 0xFFFFFF stay distinct.
  const BYTE bytes[4] = {static_cast<BYTE>(0xF0), static_cast<BYTE>(n >> 16),
                         static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
  return CEntryID(4, bytes);
}

namespace {

// Adds lines[*pi..] at depth nDepth to pNode; stops at the first shallower line.
void AddLines(CFolderNode* pNode, const std::vector<TreeLine>& lines, size_t* pi, int nDepth) {
  // Depths 0, 1, 1, 0 make a folder with two children and then a sibling: the inner call stops at
  // the fourth line and the outer one goes on there. Depth must grow by one at a time; after a
  // jump from 0 to 2 no level matches and the remaining lines are left out.
  while (*pi < lines.size() && lines[*pi].nDepth == nDepth) {
    const TreeLine& line = lines[*pi];
    // Taken before the index moves on, so the first line gets TestFolderID(1).
    const CEntryID id = TestFolderID(static_cast<int>(*pi) + 1);
    ++*pi;
    if (*pi < lines.size() && lines[*pi].nDepth > nDepth) {
      auto pChild = std::make_unique<CFolderNode>();
      // The subtree is filled before its ownership passes to the parent.
      AddLines(pChild.get(), lines, pi, nDepth + 1);
      AddFolderWithChildren(pNode, std::move(pChild), id.Size(), id.Bytes(), line.szName,
                            line.bExpanded);
    } else {
      AddFolder(pNode, id.Size(), id.Bytes(), line.szName);
    }
  }
}

}  // namespace

void BuildContextTree(const std::vector<TreeLine>& lines, int nCurrent) {
  CInboxContext& context = GetInboxContext();
  ClearFolderTree(&context.folderTree);
  size_t i = 0;
  AddLines(&context.folderTree, lines, &i, 0);
  // nCurrent must not exceed the number of lines. With 0 the current folder in the context stays
  // as it was.
  if (nCurrent > 0) {
    const CEntryID id = TestFolderID(nCurrent);
    context.SetFolderEntryID(id.Size(), id.Bytes());
    context.strFolderName = lines[nCurrent - 1].szName;
  }
}

void BuildContextAccounts(const std::vector<AccountLine>& accounts, LONG nCurrent) {
  CInboxContext& context = GetInboxContext();
  context.accountRows.clear();
  for (const AccountLine& account : accounts) {
    MessageItem row;
    row.strName = account.szTitle;
    row.strTitle = account.szTitle;
    row.nCount = account.nUnread;
    context.accountRows.push_back(row);
  }
  // Has a title but no name, and comes after the accounts, so three accounts give four rows.
  MessageItem closing;
  closing.strTitle = L"New E-mail Account";
  context.accountRows.push_back(closing);
  context.nAccountIndex = nCurrent;
}

ScreenImage CaptureScreen(HeadlessScreen& screen) {
  ScreenImage image;
  image.pixels = screen.Backend()->LastFrame(&image.nWidth, &image.nHeight);
  return image;
}

ScreenImage CaptureScreen(HeadlessScreen& screen, const RECT& rc) {
  const ScreenImage whole = CaptureScreen(screen);
  ScreenImage part;
  // Right and bottom are exclusive and may equal the frame's size. An empty or outlying rectangle
  // returns before any pixel is addressed.
  if (rc.left < 0 || rc.top < 0 || rc.right > whole.nWidth || rc.bottom > whole.nHeight ||
      rc.left >= rc.right || rc.top >= rc.bottom)
    return part;
  part.nWidth = rc.right - rc.left;
  part.nHeight = rc.bottom - rc.top;
  for (int y = rc.top; y < rc.bottom; ++y) {
    const uint32_t* pRow = &whole.pixels[static_cast<size_t>(y) * whole.nWidth];
    part.pixels.insert(part.pixels.end(), pRow + rc.left, pRow + rc.right);
  }
  return part;
}

RECT ScreenRectOf(HWND hWnd) {
  RECT rc = {};
  GetWindowRect(hWnd, &rc);
  return rc;
}

// Both corners are converted from the screen: under an owner at y = 26, a top edge at 71 becomes
// 45.
RECT RectInParent(HWND hWnd) {
  RECT rc = ScreenRectOf(hWnd);
  POINT topLeft = {rc.left, rc.top};
  POINT bottomRight = {rc.right, rc.bottom};
  ScreenToClient(GetParent(hWnd), &topLeft);
  ScreenToClient(GetParent(hWnd), &bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

std::string RectText(const RECT& rc) {
  std::ostringstream out;
  out << "(" << rc.left << ", " << rc.top << ", " << rc.right << ", " << rc.bottom << ")";
  return out.str();
}

std::string ScreenshotPath(const std::string& strName) {
  return std::string(MORVANE_CONTROLS_SCREENSHOTS) + "/" + strName + ".png";
}
