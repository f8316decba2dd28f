/*
 * Loads resource texts from the module given to SetStoreTextInstance; a text that cannot be loaded
 * comes back empty, one over 259 characters is cut.
 */
#include "app/store/store_text.h"

#include <atomic>

#include "platform/win/resource.h"

namespace {

constexpr int STORE_TEXT_CHARS = 260;
std::atomic<HINSTANCE> g_hTextInstance{nullptr};

}  // namespace

void SetStoreTextInstance(HINSTANCE hInstance) {
  g_hTextInstance = hInstance;
}

std::wstring LoadStoreString(UINT nId) {
  WCHAR buffer[STORE_TEXT_CHARS] = {0};
  if (LoadStringW(g_hTextInstance.load(), nId, buffer, STORE_TEXT_CHARS) <= 0) return L"";
  return buffer;
}
