// Pictures of the folder dialog and the folder-name question compared with the references
// beside this file (screenshots/).
#include <gtest/gtest.h>

#include <string>

#include "app/resources/menus.h"
#include "platform/win/automation.h"
#include "tests/app/controls/folder_dialog_rig.h"
#include "tests/support/screenshot.h"

namespace {

// The folder comes from a macro that the build has to define as a string.
std::string Reference(const char* szName) {
  return std::string(MORVANE_CONTROLS_SCREENSHOTS) + "/" + szName + ".png";
}

class FolderDialogPictureTest : public FolderDialogTest {
 protected:
  // Saves the present screen to the test's folder and compares that file with the reference of the
  // same name. If no picture can be saved, the comparison is skipped and the test fails there.
  void ExpectScreen(const char* szName) {
    const std::string strShot = m_dir + "/" + szName + ".png";
    ASSERT_TRUE(Screen().SavePng(strShot));
    // Font smoothing and blending may differ by a few levels here and there.
    ScreenshotTolerance tolerance;
    tolerance.nChannel = 24;
    tolerance.nPixels = 200;
    EXPECT_TRUE(MatchesScreenshotFile(strShot, Reference(szName), tolerance));
  }
  // Has to run before the dialog opens, so that its tree includes these folders.
  void MakeFolders() {
    CEntryID work = AddFolder(PR_STORE_INBOX_ENTRYID, L"Work");
    AddFolderUnder(work, L"Projects");
    AddFolder(PR_STORE_INBOX_ENTRYID, L"Family");
  }
};

TEST_F(FolderDialogPictureTest, ManagingInPortrait) {
  MakeFolders();
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0, 20);
  TapRow(1);
  ExpectScreen("folder_dialog_manage_portrait");
}

TEST_F(FolderDialogPictureTest, MovingInLandscapeWithTheScrollBar) {
  MakeFolders();
  // The folders made before this call remain, since UseScreen leaves the store alone.
  UseScreen(400, 240);
  OpenDialog(FOLDER_DIALOG_MOVE);
  TapRow(0, 20);
  TapRow(2);
  ExpectScreen("folder_dialog_move_landscape");
}

TEST_F(FolderDialogPictureTest, TheFolderNameQuestion) {
  OpenDialog(FOLDER_DIALOG_MANAGE);
  TapRow(0);
  CommandAnswering(IDM_FOLDER_NEW, {TypeText(L"Holidays"),
                                    [this] {
                                      // The picture is taken inside the modal loop, so the screen
                                      // is composed explicitly first. The typed text is already in
                                      // the edit, as this step runs an idle moment after the
                                      // typing.
                                      PlatformComposeScreen();
                                      ExpectScreen("folder_name_dialog_portrait");
                                    },
                                    PressKey(VK_ESCAPE)});
}

}  // namespace
