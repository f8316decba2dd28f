// The program's dialog templates: 100, the folder-name dialog (a label and edit control
// 999), and 101, the folder dialog ("Manage Folders", no controls of its own).
#pragma once

#include "platform/sys/types.h"

#define IDD_FOLDER_NAME 100
#define IDD_FOLDERS 101
#define IDC_FOLDER_NAME_EDIT 999

// Registers dialogs 100 and 101 under hInstance.
void RegisterDialogResources(HINSTANCE hInstance);
