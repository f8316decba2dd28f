/*
 * Turns a FormSpec into a modal dialog that fills the work area, and brings the typed texts back
 * in the same FormSpec. RunForm lays out the rows as an in-memory template and passes the spec as
 * the dialog's parameter; FormProc keeps that pointer in the window, so every later message works
 * on the caller's object. The menu keys arrive as commands: the texts are read back, an optional
 * handler may refuse an OK, and otherwise the dialog ends with the key's id, which RunForm
 * returns. The spec and its handler must therefore live until RunForm returns.
 */
#include "platform/mail/mail_forms.h"

#include <mutex>

#include "platform/win/resource.h"
#include "platform/win/screen.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/menu.h"
#include "platform/win/shellui/softkey.h"

namespace {
// Only its address is used, as an instance handle that is unique in the process. Menus are
// registered and looked up under this same handle, so both sides must go through MailInstance.
int g_instanceTag;
HINSTANCE MailInstance() {
  return reinterpret_cast<HINSTANCE>(&g_instanceTag);
}

// The ids are IDOK and IDCANCEL because OnCommand ends a form on these two only; a key with
// another id would do nothing.
const MenuResourceItem kViewerKeys[] = {{MF_STRING, IDOK, L"Close", {nullptr, 0}}};
const MenuResourceItem kComposerKeys[] = {{MF_STRING, IDOK, L"Send", {nullptr, 0}},
                                          {MF_STRING, IDCANCEL, L"Cancel", {nullptr, 0}}};
const MenuResourceItem kWizardKeys[] = {{MF_STRING, IDOK, L"Create", {nullptr, 0}},
                                        {MF_STRING, IDCANCEL, L"Cancel", {nullptr, 0}}};
const MenuResourceItem kSettingsKeys[] = {{MF_STRING, IDOK, L"Save", {nullptr, 0}},
                                          {MF_STRING, IDCANCEL, L"Cancel", {nullptr, 0}}};
// The number is the count of items in the array before it and must be changed together with it.
const MenuResource kViewerMenu = {kViewerKeys, 1};
const MenuResource kSettingsMenu = {kSettingsKeys, 2};
const MenuResource kComposerMenu = {kComposerKeys, 2};
const MenuResource kWizardMenu = {kWizardKeys, 2};

// Runs at the first form and does nothing afterwards, from whichever thread. The tables are
// registered by pointer, which works because they have static storage.
void RegisterMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterResource(MailInstance(), ResourceType::Menu, kViewerMenuId, &kViewerMenu);
    RegisterResource(MailInstance(), ResourceType::Menu, kComposerMenuId, &kComposerMenu);
    RegisterResource(MailInstance(), ResourceType::Menu, kWizardMenuId, &kWizardMenu);
    RegisterResource(MailInstance(), ResourceType::Menu, kSettingsMenuId, &kSettingsMenu);
  });
}

// Dialog units of a 240-pixel-wide work area: 160 across.
constexpr short kWidth = 160;
constexpr short kLabelHeight = 9;
constexpr short kFieldHeight = 12;
constexpr short kMargin = 4;

void FitToWorkArea(HWND hwnd) {
  RECT work = PlatformWorkArea();
  MoveWindow(hwnd, work.left, work.top, work.right - work.left, work.bottom - work.top, FALSE);
}

// Row i has the control id kFirstFieldId + i, the numbering RunForm gives out. Read-only rows are
// skipped: their controls only display, and the spec already holds their text.
void ReadBack(HWND hwnd, FormSpec* spec) {
  for (size_t i = 0; i < spec->fields.size(); ++i) {
    if (!spec->fields[i].bEditable) continue;
    spec->fields[i].strText = FormText(hwnd, kFirstFieldId + static_cast<int>(i));
  }
  if (spec->bTextArea && spec->bTextAreaEditable) spec->strTextArea = FormText(hwnd, kTextAreaId);
}

bool OnCommand(HWND hwnd, FormSpec* spec, int id, int code) {
  CFormHandler* handler = spec ? spec->pHandler : nullptr;
  int index = id - kFirstFieldId;
  // Edits are reported by row index, and the range check keeps out the text area and other
  // controls whose ids are not those of rows.
  if (code == EN_CHANGE && handler && index >= 0 && index < static_cast<int>(spec->fields.size())) {
    handler->OnFieldChanged(hwnd, index);
    return true;
  }
  if (id != IDOK && id != IDCANCEL) return false;
  // Must come before OnAccept, so that the handler finds the typed texts in the spec. It runs for
  // Cancel as well, so a caller has to go by the result and not by whether the texts changed.
  if (spec) ReadBack(hwnd, spec);
  // A refusal leaves the form open with what was typed; the command still counts as handled.
  if (id == IDOK && handler && !handler->OnAccept(hwnd)) return true;
  EndDialog(hwnd, id);
  return true;
}

INT_PTR FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Stored first, because commands, timers and posted messages find the spec only through this
      // slot. Until then it reads as null, which the other branches test for.
      SetWindowLongPtrW(hwnd, DWL_USER, lParam);
      FormSpec* spec = reinterpret_cast<FormSpec*>(lParam);
      FitToWorkArea(hwnd);
      SHMENUBARINFO bar = {};
      bar.cbSize = sizeof bar;
      bar.hwndParent = hwnd;
      bar.nToolBarId = spec->uMenuId;
      bar.hInstRes = MailInstance();
      SHCreateMenuBar(&bar);
      // Called last, when the window has its size, its menu bar and its spec, so the handler can
      // use the controls at once.
      if (spec->pHandler) spec->pHandler->OnInit(hwnd);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* spec = reinterpret_cast<FormSpec*>(GetWindowLongPtrW(hwnd, DWL_USER));
      return OnCommand(hwnd, spec, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    case WM_SETTINGCHANGE:
      FitToWorkArea(hwnd);
      return TRUE;
  }
  // Messages from WM_APP upwards and timers are left to the handler, which lets work done
  // elsewhere report to an open form. Without a handler they count as not handled.
  if (msg >= WM_APP || msg == WM_TIMER) {
    auto* spec = reinterpret_cast<FormSpec*>(GetWindowLongPtrW(hwnd, DWL_USER));
    if (!spec || !spec->pHandler) return FALSE;
    spec->pHandler->OnMessage(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  return FALSE;
}
}  // namespace

// The buffer has one place more than the text for the terminating null, which the resize then
// drops: "abc" needs 4 and returns 3. A missing control gives an empty string.
std::wstring FormText(HWND form, int id) {
  HWND control = GetDlgItem(form, id);
  if (!control) return L"";
  int length = static_cast<int>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

INT_PTR RunForm(HWND owner, FormSpec* spec) {
  RegisterMenus();
  PlatformRegisterEditClass();
  std::vector<DialogControlTemplate> controls;
  short y = kMargin;
  // Compact: the label takes the left part of the row and the field the rest.
  short labelWidth = spec->bCompact ? 62 : kWidth - 2 * kMargin;
  // Compact puts the field at 4 + 62 = 66, leaving 160 - 4 - 66 = 90 units; otherwise it starts at
  // 4 and is 152 wide.
  short fieldX = spec->bCompact ? kMargin + labelWidth : kMargin;
  for (size_t i = 0; i < spec->fields.size(); ++i) {
    const FormField& field = spec->fields[i];
    // The template borrows its text pointers from the spec, so the rows must not be changed before
    // the dialog is built. In a compact row the label is lowered by 2 to sit level with the taller
    // field.
    controls.push_back({L"STATIC", field.strLabel.c_str(), SS_LEFT | SS_NOPREFIX, kMargin,
                        static_cast<short>(y + (spec->bCompact ? 2 : 0)), labelWidth, kLabelHeight,
                        IDC_STATIC});
    if (!spec->bCompact) y += kLabelHeight;
    // A field to read only (a sender, a subject: outside texts of any length) is one line that
    // ends in an ellipsis when it is too long; a field to fill in scrolls with its caret.
    const wchar_t* szClass = field.bEditable ? L"EDIT" : L"STATIC";
    DWORD style = field.bEditable
                      ? static_cast<DWORD>(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL |
                                           (field.bPassword ? ES_PASSWORD : 0))
                      : static_cast<DWORD>(SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS | SS_NOPREFIX);
    controls.push_back({szClass, field.strText.c_str(), style, fieldX, y,
                        static_cast<short>(kWidth - kMargin - fieldX), kFieldHeight,
                        kFirstFieldId + static_cast<int>(i)});
    // A stacked row takes 9 + 12 + 2 = 23 units, a compact one 14.
    y += kFieldHeight + 2;
  }
  if (spec->bTextArea) {
    // A text to read takes the focus too, so that the keys scroll it.
    DWORD style =
        ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP |
        (spec->bTextAreaEditable ? static_cast<DWORD>(WS_BORDER) : static_cast<DWORD>(ES_READONLY));
    // Fills down to 220: after three stacked rows y is 4 + 3 * 23 = 73 and the height 147. With
    // many rows it stays at 24 rather than shrinking to nothing.
    short height = static_cast<short>(std::max(24, 220 - y));
    controls.push_back({L"EDIT", spec->strTextArea.c_str(), style, kMargin, y, kWidth - 2 * kMargin,
                        height, kTextAreaId});
  }
  DialogTemplate dialog = {WS_POPUP,
                           0,
                           0,
                           kWidth,
                           232,
                           spec->strTitle.c_str(),
                           controls.data(),
                           static_cast<int>(controls.size())};
  // Blocks until EndDialog and returns the id given there; a negative value means the dialog could
  // not be shown.
  return DialogBoxIndirectParamW(MailInstance(), &dialog, owner, FormProc,
                                 reinterpret_cast<LPARAM>(spec));
}
