/*
 * Looks up user-visible store texts in the string table of one process-wide instance handle, and
 * builds the damaged-store message from the platform's current store path.
 */
#include "app/store/store_text.h"

#include <atomic>

#include "platform/mapi/mapi.h"
#include "platform/sys/text.h"
#include "platform/win/resource.h"

namespace {

constexpr int STORE_TEXT_CHARS = 260;
// Atomic, so one thread may load strings while another sets the handle.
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

std::wstring DamagedStoreText() {
  char szPath[4096];
  const char* pszPath = PlatformGetStorePath(szPath, sizeof(szPath));
  std::wstring strText = L"The message store is damaged: ";
  // With no path, the text ends after the colon and space.
  if (pszPath != nullptr) strText += Utf8ToWide(pszPath);
  return strText;
}
