// The mail application's full-screen forms: labelled fields, an optional text area and two
// soft keys, run as modal dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/win/shellui/dialog.h"
#include "platform/win/win.h"

struct FormField {
  std::wstring strLabel;
  std::wstring strText;
  bool bEditable = true;
};

struct FormSpec {
  std::wstring strTitle;
  std::vector<FormField> fields;
  bool bTextArea = false;  // a multi-line area under the fields
  bool bTextAreaEditable = true;
  std::wstring strTextArea;
  UINT uMenuId = 0;  // soft keys: a menu of one or two commands (IDOK, IDCANCEL)
};

// Control identifiers of the fields (kFirstFieldId + index) and of the text area.
constexpr int kFirstFieldId = 1001;
constexpr int kTextAreaId = 1100;

// Menus of the forms' soft keys.
constexpr UINT kViewerMenuId = 9100;
constexpr UINT kComposerMenuId = 9101;
constexpr UINT kWizardMenuId = 9102;
constexpr UINT kSettingsMenuId = 9103;

// Runs the form; answers the command that closed it (IDOK, IDCANCEL) and leaves the edited
// texts in its fields.
INT_PTR RunForm(HWND owner, FormSpec* spec);
