/*
 * Counts slide ticks that brought no new frame to the screen. Each tick compares the
 * presented-frame counter with the value stored at the tick before; OnLastTickChecked does this
 * for the final tick, then reports and clears the counts for the next slide.
 */
#include "app/shell/slide_frame_trace.h"

#include <cstdlib>
#include <string>

#include "platform/sys/debug.h"
#include "platform/sys/systime.h"
#include "platform/win/screen.h"

CSlideFrameTrace::CSlideFrameTrace() {
  const char* pszTrace = std::getenv("MORVANE_FRAME_TRACE");
  // Unset, empty or any value starting with '0' leaves tracing off.
  m_bEnabled = pszTrace != nullptr && pszTrace[0] != '\0' && pszTrace[0] != '0';
}

// A tick that found no new frame since the previous one was a frame missed.
void CSlideFrameTrace::CheckFrameSinceTick(DWORD dwNow) {
  // The first tick has no earlier one to compare with.
  if (m_nTicks > 0) {
    if (PlatformPresentedFrames() == m_nFramesAtTick) ++m_nMissed;
    DWORD dwGap = dwNow - m_dwLastTick;
    if (dwGap > m_dwLongestGap) m_dwLongestGap = dwGap;
  }
}

BOOL CSlideFrameTrace::OnSlideTick(BOOL bSliding) {
  if (!m_bEnabled) return FALSE;
  DWORD dwNow = GetTickCount();
  CheckFrameSinceTick(dwNow);
  ++m_nTicks;
  m_dwLastTick = dwNow;
  // Stored after the check, which still needs the previous tick's value.
  m_nFramesAtTick = PlatformPresentedFrames();
  return bSliding ? FALSE : TRUE;
}

void CSlideFrameTrace::OnLastTickChecked() {
  if (!m_bEnabled || m_nTicks == 0) return;
  if (PlatformPresentedFrames() == m_nFramesAtTick) ++m_nMissed;
  Report();
}

void CSlideFrameTrace::Report() {
  std::wstring strLine = L"slide frames: " + std::to_wstring(m_nTicks) + L" ticks, " +
                         std::to_wstring(m_nMissed) + L" without a frame, longest tick gap " +
                         std::to_wstring(m_dwLongestGap) + L" ms";
  OutputDebugStringW(strLine.c_str());
  m_nTicks = 0;
  m_nMissed = 0;
  m_dwLongestGap = 0;
}
