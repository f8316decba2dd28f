// The message list against real stores in temporary folders, owned by a small host window
// on the headless screen that hands the list its private messages and records what the list
// posts to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/list/message_list.h"
#include "platform/win/testing.h"
#include "tests/support/store_test_support.h"

struct AskedQuestion {
  std::wstring strText;
  std::wstring strCaption;
  UINT uType;
};

class MessageListTest : public StoreTest {
 public:
  // The list's rows per page on this host.
  static constexpr int kRowsPerPage = 5;

 protected:
  void SetUp() override;
  void TearDown() override;

  // Lists the accounts and opens the named one, as the first start request does.
  void OpenAccount(const std::wstring& strName);
  // Waits for the load thread to end, then runs the window steps it asked for.
  void FinishLoad();
  // Pumps the host's queue until pred holds (store notifications arrive from the store
  // service's watcher); false after timeoutMs of real time.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
  // Messages that reached the host, in order (the list's own steps included).
  int Posted(UINT uMsg) const;
  std::vector<UINT> PostedOfList() const;
  void ClearPosted();

  std::vector<std::wstring> RowSubjects() const;
  CEntryID AddSms(const std::wstring& strSubject, int nMinute, ULONG ulFlags = 0,
                  const std::wstring& strFrom = L"Ann");
  // Moves or deletes a message through the test's own session, as another program would.
  void MoveMessage(const CEntryID& id, ULONG ulFromTag, ULONG ulToTag);
  void DeleteMessage(const CEntryID& id, ULONG ulFolderTag);

  std::unique_ptr<HeadlessScreen> m_pScreen;
  std::unique_ptr<CMessageList> m_pList;
  HWND m_hWnd = nullptr;
  static std::vector<AskedQuestion> s_questions;
  static int s_nAnswer;

 private:
  static int Answer(HWND, LPCWSTR text, LPCWSTR caption, UINT type);
};
