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
  bool bPassword = false;  // typed characters show as dots
};

// A form that does more than take its fields when it closes: it follows what is typed, may
// keep itself open when its first soft key is pressed, and takes its own timers and posted
// messages (WM_APP and above).
class CFormHandler {
 public:
  virtual ~CFormHandler() = default;
  virtual void OnInit(HWND form) {}
  virtual void OnFieldChanged(HWND form, int index) {}
  // False keeps the form open; the handler ends it later with EndDialog(form, IDOK).
  virtual bool OnAccept(HWND form) { return true; }
  virtual void OnMessage(HWND form, UINT msg, WPARAM wParam, LPARAM lParam) {}
};

struct FormSpec {
  std::wstring strTitle;
  std::vector<FormField> fields;
  bool bTextArea = false;  // a multi-line area under the fields
  bool bTextAreaEditable = true;
  std::wstring strTextArea;
  UINT uMenuId = 0;       // soft keys: a menu of one or two commands (IDOK, IDCANCEL)
  bool bCompact = false;  // each label beside its field, for forms of many short fields
  CFormHandler* pHandler = nullptr;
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
// The text of a form's field or text area, as typed so far.
std::wstring FormText(HWND form, int id);
