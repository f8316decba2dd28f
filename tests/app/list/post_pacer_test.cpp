// The pacer's post after a pause: promised, it counts as a pending post of the platform until
// it is in the window's queue, so that a script's `wait idle` (which waits for pending posts
// as for running threads) does not take a shot between two slices of work.
#include "app/list/post_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sys/sync.h"
#include "platform/win/testing.h"

namespace {

constexpr UINT kPaced = WM_USER + 7;
int g_nPaced = 0;

LRESULT PacedProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == kPaced) {
    ++g_nPaced;
    return 0;
  }
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

class PostPacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nPaced = 0;
    m_pScreen = std::make_unique<HeadlessScreen>(240, 400);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &PacedProc;
    wc.lpszClassName = L"PostPacerTestHost";
    RegisterClassW(&wc);
    m_hWnd = CreateWindowW(L"PostPacerTestHost", L"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(m_hWnd, nullptr);
  }
  void TearDown() override {
    m_pScreen.reset();
    UnregisterClassW(L"PostPacerTestHost", nullptr);
  }
  // Pumps until the paced message has been handled; false after 10 s of real time.
  bool PumpUntilPaced(int nCount) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_nPaced < nCount && std::chrono::steady_clock::now() < deadline) {
      m_pScreen->PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the pacer's own thread
    }
    return g_nPaced == nCount;
  }
  std::unique_ptr<HeadlessScreen> m_pScreen;
  HWND m_hWnd = nullptr;
};

TEST_F(PostPacerTest, APromisedPostIsPendingUntilItIsMade) {
  const int nBefore = PlatformPendingPostCount();
  CPostPacer pacer;
  pacer.PostAfter(m_hWnd, kPaced, std::chrono::milliseconds(20));
  EXPECT_EQ(PlatformPendingPostCount(), nBefore + 1);
  // A request while one waits replaces it: still one post to come.
  pacer.PostAfter(m_hWnd, kPaced, std::chrono::milliseconds(20));
  EXPECT_EQ(PlatformPendingPostCount(), nBefore + 1);
  ASSERT_TRUE(PumpUntilPaced(1));
  EXPECT_EQ(PlatformPendingPostCount(), nBefore);
  // Asked again, and dropped when the pacer goes.
  {
    CPostPacer dropped;
    dropped.PostAfter(m_hWnd, kPaced, std::chrono::hours(1));
    EXPECT_EQ(PlatformPendingPostCount(), nBefore + 1);
  }
  EXPECT_EQ(PlatformPendingPostCount(), nBefore);
}

}  // namespace
