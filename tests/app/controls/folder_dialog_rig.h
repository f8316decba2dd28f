// The folder dialog on the headless screen over a real store in a temporary folder: an owner
// window that keeps what the dialog posts to it, the shared inbox context set to the "SMS"
// account, and helpers to reach rows, folders and the dialog's questions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/folder_dialog.h"
#include "platform/win/testing.h"
#include "tests/support/store_test_support.h"

struct PostedMessage {
  UINT uMsg;
  WPARAM wParam;
  LPARAM lParam;
};

// A top-level window standing in for the main window.
class COwnerWindow {
 public:
  COwnerWindow();
  ~COwnerWindow();
  HWND hwnd() const { return m_hWnd; }
  std::vector<PostedMessage> Received(UINT uMsg) const;

 private:
  static LRESULT Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  HWND m_hWnd = nullptr;
  std::vector<PostedMessage> m_received;
};

class FolderDialogTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A screen of another size (before the dialog opens).
  void UseScreen(int nWidth, int nHeight);
  void OpenDialog(int nMode);
  HWND Dialog() const { return m_dialog->GetHwnd(); }
  CFolderDialog& Object() { return *m_dialog; }
  HeadlessScreen& Screen() { return *m_screen; }

  // Screen point of a row's middle (x in client pixels), as the list now lies.
  POINT RowPoint(int nRow, int x = 120);
  // Scrolls the row into view first when it lies below the list's bottom.
  void TapRow(int nRow, int x = 120);
  // Drags the list by dy pixels slowly (so that it hardly glides) and lets it settle.
  void DragListBy(int dy);
  void Command(UINT nId);
  // The rows the dialog shows, by name, "  " per level of depth.
  std::vector<std::wstring> Rows();
  int RowOf(const std::wstring& strName);

  // A folder of the "SMS" store named by a store property, and subfolders of it or of another.
  CEntryID SmsFolderID(ULONG ulPropTag) { return SpecialFolderID(L"SMS", ulPropTag); }
  CEntryID AddFolder(ULONG ulParentTag, const std::wstring& strName);
  CEntryID AddFolderUnder(const CEntryID& parentID, const std::wstring& strName);
  // Names of the direct subfolders of a folder, in store order.
  std::vector<std::wstring> ChildNames(const CEntryID& folderID);
  bool FolderExists(const CEntryID& folderID);

  // Runs one of the dialog's commands while a script answers the questions it asks: the
  // steps run one per idle moment of the modal loop.
  void CommandAnswering(UINT nId, const std::vector<std::function<void()>>& steps);
  // Steps for the folder-name question.
  std::function<void()> TypeText(const std::wstring& strText);
  std::function<void()> PressKey(int vk);

  std::unique_ptr<HeadlessScreen> m_screen;
  std::unique_ptr<COwnerWindow> m_owner;
  std::unique_ptr<CFolderDialog> m_dialog;
  // What the name question showed when it opened: its initial text and selection.
  std::wstring m_strAskedInitialText;
  DWORD m_dwAskedSelStart = 0;
  DWORD m_dwAskedSelEnd = 0;
  int m_nQuestions = 0;
};
