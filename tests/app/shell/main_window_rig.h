// The inbox's frame and main window over a real store on the headless screen, for tests
// that drive the whole program: start it with a command line, wait for its load thread,
// answer its questions through idle hooks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/list/inbox_context.h"
#include "app/resources/resources.h"
#include "app/shell/main_frame.h"
#include "app/shell/main_window.h"
#include "app/shell/message_loop.h"
#include "platform/win/testing.h"
#include "tests/support/store_test_support.h"

class MainWindowRig : public StoreTest {
 protected:
  static HINSTANCE TestInstance() {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
  }
  // The process-wide context outlives each test: start every test with none opened.
  static void ResetInboxContext() {
    CInboxContext& context = GetInboxContext();
    context.strAccountName.clear();
    context.strFolderName.clear();
    context.nAccountIndex = 0;
    context.nFolderIndex = 0;
    context.accountRows.clear();
    context.folderEntryID.Clear();
    ClearFolderTree(&context.folderTree);
  }

  void SetUp() override {
    StoreTest::SetUp();
    ResetInboxContext();
  }
  void TearDown() override {
    if (m_frame) Stop();
    m_screen.reset();
    ResetInboxContext();
    StoreTest::TearDown();
  }

  // A new SMS "Fresh" from "New sender" arrives in the inbox, as from another program.
  void DeliverFreshSms() {
    TestMessage msg;
    msg.strSubject = L"Fresh";
    msg.strSenderName = L"New sender";
    msg.bHasDeliveryTime = true;
    msg.ftDelivery = UtcFileTime(2026, 12, 24, 9, 0, 0);
    AddMessage(L"SMS", PR_STORE_INBOX_ENTRYID, msg);
  }

  void Start(const std::wstring& strCommandLine, int width = 240, int height = 400) {
    m_screen.reset();  // one headless screen at a time
    m_screen.reset(new HeadlessScreen(width, height));
    RegisterProgramResources(TestInstance());
    _Module.Init(TestInstance());
    _Module.AddMessageLoop(&m_loop);
    m_frame.reset(new CMainFrame());
    m_frame->SetCommandLine(strCommandLine);
    m_frame->Create(TestInstance(), L"Morvane");
    ShowWindow(m_frame->m_hWnd, SW_SHOW);
    WaitForLoad();
  }
  void Stop() {
    if (!m_frame) return;
    m_screen->SetIdleHook(nullptr);
    if (m_frame && m_frame->m_hWnd != nullptr) DestroyWindow(m_frame->m_hWnd);
    m_screen->PumpUntilIdle();
    m_frame.reset();
    _Module.RemoveMessageLoop();
    _Module.Term();
  }
  // The load runs on its own thread: pump until it has ended and its work reached the
  // window. Bounded, so a hung load fails the test instead of the suite.
  void WaitForLoad() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      m_screen->PumpUntilIdle();
      if (View().List().IsIdle()) break;
      std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < deadline);
    m_screen->PumpUntilIdle();
    ASSERT_TRUE(View().List().IsIdle());
  }
  // Pumps until the condition holds (store notifications come through the watcher thread).
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      m_screen->PumpUntilIdle();
      std::this_thread::yield();
    }
    WaitForLoad();
    return condition();
  }
  // Answers the first window titled strCaption with the key vk (down and up).
  void AnswerWith(const std::wstring& strCaption, int vk, bool* pAnswered) {
    *pAnswered = false;
    m_screen->SetIdleHook([this, strCaption, vk, pAnswered] {
      if (*pAnswered || FindWindowW(nullptr, strCaption.c_str()) == nullptr) return false;
      *pAnswered = true;
      m_screen->InjectKey(vk);
      return true;
    });
  }
  CMainWindow& View() { return m_frame->MainWindow(); }
  // The row of the account named strName among the list's accounts, or -1.
  int AccountRow(const std::wstring& strName) {
    for (int i = 0; i < View().List().AccountCount(); ++i)
      if (View().List().AccountName(i) == strName) return i;
    return -1;
  }

  std::unique_ptr<HeadlessScreen> m_screen;
  CMessageLoop m_loop;
  std::unique_ptr<CMainFrame> m_frame;
};
