// The skin: the four tables of PNG file names, and the lists of loaded images that the
// main window, the message list, the two dropdowns and the folder chooser dialog keep.
#pragma once

#include <vector>

#include "platform/imaging/imaging.h"

#define SKIN_TABLE_SLOTS 260
#define SKIN_NAME_CHARS MAX_PATH

// Folders of the skin below the program's folder.
#define SKIN_FOLDER L"\\inbox\\"
#define SKIN_ICON_FOLDER L"\\inbox\\inbox_icon\\"

typedef WCHAR SkinNameTable[SKIN_TABLE_SLOTS][SKIN_NAME_CHARS];

extern const SkinNameTable MainWindowImageNames;   // SKIN_FOLDER
extern const SkinNameTable DropdownImageNames;     // SKIN_FOLDER
extern const SkinNameTable FolderListImageNames;   // SKIN_ICON_FOLDER
extern const SkinNameTable MessageListImageNames;  // SKIN_ICON_FOLDER

// One loaded image and the slot of its file name.
struct SkinImage {
  int nSlot;
  IImage* pImage;  // owned by the list
};

// An owner's loaded images in ascending slot order; only the slots whose file loaded.
class SkinImageList {
 public:
  SkinImageList() = default;
  SkinImageList(const SkinImageList&) = delete;
  SkinImageList& operator=(const SkinImageList&) = delete;
  ~SkinImageList() { Clear(); }

  // Takes over the reference to pImage.
  void Append(int nSlot, IImage* pImage) { m_images.push_back({nSlot, pImage}); }
  // The image of that slot, or null when its file did not load.
  IImage* Find(int nSlot) const;
  void Clear();
  size_t Size() const { return m_images.size(); }
  const SkinImage& At(size_t i) const { return m_images[i]; }

 private:
  std::vector<SkinImage> m_images;
};

// Loads every named slot of the table from the folder below the program's folder into the
// list (expected empty). Missing or undecodable files are skipped. Always TRUE.
BOOL LoadSkinImages(SkinImageList& list, const SkinNameTable& names, LPCWSTR szFolder);
// The same, from an explicit program folder (no trailing separator).
BOOL LoadSkinImagesFrom(SkinImageList& list, const SkinNameTable& names, LPCWSTR szProgramDir,
                        LPCWSTR szFolder);

// Draws the image of a slot scaled into rc; nothing when the slot has no image.
BOOL DrawSkinImage(const SkinImageList& list, int nSlot, HDC hdc, const RECT& rc);

// The program file's folder: its path up to the last separator, which is dropped.
BOOL GetProgramFolder(LPWSTR szFolder, int cchFolder);
// Cuts a program file's path in place at its last separator ('\\' or '/'), which goes too;
// a path without one stays whole.
void CutAtLastSeparator(LPWSTR szPath);
