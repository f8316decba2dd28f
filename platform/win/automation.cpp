#include "platform/win/automation.h"

#include "platform/backend/clock.h"
#include "platform/win/surface_internal.h"
#include "platform/win/window_internal.h"

namespace win {

std::function<void()>& CloseHook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void(const InputEvent&)>& InputHook() {
  static std::function<void(const InputEvent&)> hook;
  return hook;
}

}  // namespace win

void PlatformAttachBackend(std::unique_ptr<Backend> backend) {
  SetBackend(std::move(backend));
  win::EnsureQueue();
  win::SetInputThread(GetCurrentThreadId());
  win::ResetScreen();
}

void PlatformSetCloseHook(std::function<void()> hook) {
  win::CloseHook() = std::move(hook);
}

void PlatformSetInputHook(std::function<void(const InputEvent&)> hook) {
  win::InputHook() = std::move(hook);
}

bool PlatformUiIdle(uint32_t withinMs) {
  if (win::HasPendingWork()) return false;
  uint64_t due;
  // A timer due exactly at the limit still counts as work.
  return !win::NextTimerDue(&due) || due > PlatformClockNowMs() + withinMs;
}

void PlatformComposeScreen() {
  win::ComposeNow();
}

bool PlatformSaveScreenPng(const char* path) {
  return cairo_surface_write_to_png(PlatformScreenSurface(), path) == CAIRO_STATUS_SUCCESS;
}

void PlatformReleaseScreen() {
  win::ResetScreen();
  win::ReleaseTaskbarFonts();
}
