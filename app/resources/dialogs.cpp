/*
 * Describes the folder-name and folder dialogs as constant templates and registers each under its
 * identifier.
 */
#include "app/resources/dialogs.h"

#include "platform/win/resource.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"

namespace {

// The label ends at 3 + 10 = 13 and the edit control starts at 16, so they do not overlap; both
// end at 155 of the dialog's 160 units.
const DialogControlTemplate kFolderNameControls[] = {
    {L"STATIC", L"Enter folder name:", SS_LEFT, 5, 3, 150, 10, IDC_STATIC},
    {L"EDIT", L"", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 16, 150, 13,
     IDC_FOLDER_NAME_EDIT},
};

const DialogTemplate kFolderNameDialog = {DS_MODALFRAME,
                                          0,
                                          0,
                                          160,
                                          100,
                                          L"",
                                          kFolderNameControls,
                                          static_cast<int>(_countof(kFolderNameControls))};

// Without controls the array pointer is null, so the count has to stay 0.
const DialogTemplate kFoldersDialog = {DS_MODALFRAME,     0,       0, 171, 129,
                                       L"Manage Folders", nullptr, 0};

}  // namespace

void RegisterDialogResources(HINSTANCE hInstance) {
  RegisterResource(hInstance, ResourceType::Dialog, IDD_FOLDER_NAME, &kFolderNameDialog);
  RegisterResource(hInstance, ResourceType::Dialog, IDD_FOLDERS, &kFoldersDialog);
}
