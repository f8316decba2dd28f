// Loading the skin's images through the imaging library, and finding them by slot.
#include "app/skin/skin_images.h"

#include <cwchar>

#include "platform/sys/module.h"

// The pointer is lent without an extra reference: callers must not release it, and it stays good
// only until the list is cleared or destroyed.
IImage* SkinImageList::Find(int nSlot) const {
  for (const SkinImage& image : m_images) {
    if (image.nSlot == nSlot) return image.pImage;
  }
  return nullptr;
}

// Gives back the one reference per image that Append took over; emptying the vector afterwards
// keeps the destructor from releasing them again.
void SkinImageList::Clear() {
  for (SkinImage& image : m_images) {
    if (image.pImage != nullptr) image.pImage->Release();
  }
  m_images.clear();
}

namespace {

BOOL GetProgramPath(LPWSTR szPath, int cchPath) {
  DWORD n = GetModuleFileNameW(nullptr, szPath, DWORD(cchPath));
  // A path that does not fit is cut and answered with the full buffer size, so a length equal to
  // cchPath is a failure too.
  return n > 0 && int(n) < cchPath;
}

}  // namespace

BOOL GetProgramFolder(LPWSTR szFolder, int cchFolder) {
  if (szFolder == nullptr || cchFolder <= 0) return FALSE;
  szFolder[0] = 0;
  if (!GetProgramPath(szFolder, cchFolder)) {
    szFolder[0] = 0;
    return FALSE;
  }
  // "\app\mail.exe" becomes "\app", while "\mail.exe" becomes an empty string; the skin folder
  // names start with a separator, so both can be continued.
  CutAtLastSeparator(szFolder);
  return TRUE;
}

void CutAtLastSeparator(LPWSTR szPath) {
  if (szPath == nullptr) return;
  WCHAR* cut = nullptr;
  for (WCHAR* p = szPath; *p != 0; ++p) {
    // Keeps overwriting the position, so the last separator wins.
    if (*p == L'\\' || *p == L'/') cut = p;
  }
  if (cut != nullptr) *cut = 0;
}

BOOL LoadSkinImagesFrom(SkinImageList& list, const SkinNameTable& names, LPCWSTR szProgramDir,
                        LPCWSTR szFolder) {
  // COM has to be running before the factory can be created, and the factory is released before
  // CoUninitialize below.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IImagingFactory* pFactory = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IImagingFactory, reinterpret_cast<void**>(&pFactory));
  if (SUCCEEDED(hr) && pFactory != nullptr) {
    for (int nSlot = 0; nSlot < SKIN_TABLE_SLOTS; ++nSlot) {
      if (names[nSlot][0] == 0) continue;  // an empty slot names no file
      WCHAR szPath[MAX_PATH];
      // The three parts are joined as they are, so szFolder must bring its separators at both
      // ends.
      int n = swprintf(szPath, MAX_PATH, L"%ls%ls%ls", szProgramDir, szFolder, names[nSlot]);
      if (n < 0 || n >= MAX_PATH) continue;  // a path that does not fit is not tried
      IImage* pImage = nullptr;
      if (SUCCEEDED(pFactory->CreateImageFromFile(szPath, &pImage)) && pImage != nullptr) {
        // The list takes over the reference, so there is no Release here. Going through the slots
        // upwards is what keeps the list in ascending order.
        list.Append(nSlot, pImage);
      }
    }
    pFactory->Release();
  }
  CoUninitialize();
  return TRUE;
}

BOOL LoadSkinImages(SkinImageList& list, const SkinNameTable& names, LPCWSTR szFolder) {
  WCHAR szProgramDir[MAX_PATH];
  // Without a program folder the paths simply start at szFolder.
  if (!GetProgramFolder(szProgramDir, MAX_PATH)) szProgramDir[0] = 0;
  return LoadSkinImagesFrom(list, names, szProgramDir, szFolder);
}

BOOL DrawSkinImage(const SkinImageList& list, int nSlot, HDC hdc, const RECT& rc) {
  IImage* pImage = list.Find(nSlot);
  if (pImage == nullptr) return FALSE;
  return SUCCEEDED(pImage->Draw(hdc, &rc, nullptr));
}
