// Dialogs from templates: one window class whose procedure hands messages to the dialog
// procedure first, the modal loop, and the default dialog behaviour.
#include <map>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/controls.h"
#include "platform/win/shellui/dialog_internal.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/look.h"
#include "platform/win/taskbar.h"

namespace {

// The map is allocated once and not freed, so it stays usable for windows that go away while the
// program exits.
std::map<HWND, std::unique_ptr<DialogState>>& States() {
  static auto* states = new std::map<HWND, std::unique_ptr<DialogState>>;
  return *states;
}

// The state of the dialog being created, taken over by its first message.
thread_local std::unique_ptr<DialogState> tPendingState;

// CreateWindowExW sends messages before it returns the handle. The first one to arrive moves the
// pending state into the map under its hwnd, so the dialog procedure is already known for the
// messages that follow.
DialogState* AdoptState(HWND hwnd) {
  DialogState* state = FindDialogState(hwnd);
  if (state == nullptr && tPendingState) {
    state = tPendingState.get();
    States()[hwnd] = std::move(tPendingState);
  }
  return state;
}

// A dialog that goes gives the Done button back to the window it took it from, so a
// full-screen dialog keeps its button after a dialog it opened has closed.
void ForgetDialog(HWND hwnd) {
  DialogState* state = FindDialogState(hwnd);
  if (state == nullptr) return;
  HWND hwndOwner = nullptr;
  // The button is handed back only if this dialog still owns it and the earlier owner still
  // exists.
  if (PlatformGetTaskbarDoneButton(&hwndOwner) != TASKBAR_BUTTON_NONE && hwndOwner == hwnd &&
      state->hwndPreviousDoneOwner != nullptr && IsWindow(state->hwndPreviousDoneOwner))
    PlatformSetTaskbarDoneButton(state->hwndPreviousDoneOwner, state->nPreviousDoneKind);
  // This frees the state; a DialogState pointer obtained earlier must not be used after it.
  States().erase(hwnd);
}

bool AnswersDirectly(UINT msg) {
  return msg == WM_INITDIALOG;
}

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* state = AdoptState(hwnd);
  // WM_CREATE goes to the default handling only; the dialog procedure does its setup in
  // WM_INITDIALOG, when the controls exist.
  if (state != nullptr && state->pfnProc != nullptr && msg != WM_CREATE) {
    // Clearing the slot keeps the result of an earlier message from leaking into this one. A
    // nested message to the same dialog clears it too, so a dialog procedure should set
    // DWL_MSGRESULT just before it returns TRUE.
    SetWindowLongPtrW(hwnd, DWL_MSGRESULT, 0);
    // The procedure may destroy the dialog, so state is not touched after this call.
    INT_PTR handled = state->pfnProc(hwnd, msg, wParam, lParam);
    if (handled) {
      // A handled message does not reach DefDlgProcW, which would otherwise drop the state.
      if (msg == WM_DESTROY) ForgetDialog(hwnd);
      // WM_INITDIALOG's own return value is the answer, because CreateFromTemplate uses it to
      // decide about the focus.
      return AnswersDirectly(msg) ? handled : GetWindowLongPtrW(hwnd, DWL_MSGRESULT);
    }
  }
  return DefDlgProcW(hwnd, msg, wParam, lParam);
}

// Integer arithmetic that drops the fraction: 10 units are 10 * 6 / 4 = 15 pixels, 3 units are 18
// / 4 = 4.
int ToPixelsX(int units) {
  return units * DIALOG_BASE_UNIT_X / 4;
}
int ToPixelsY(int units) {
  return units * DIALOG_BASE_UNIT_Y / 8;
}

// Whether hwnd is a control (at any depth) of the dialog.
bool IsChildOf(HWND hwnd, HWND dialog) {
  for (HWND h = hwnd; h != nullptr && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD);) {
    h = GetParent(h);
    if (h == dialog) return true;
  }
  return false;
}

// Creates the controls in template order and answers the first one with WS_TABSTOP, or null. A
// control that cannot be created is passed over and the rest still appear.
HWND CreateControls(HWND hwnd, HINSTANCE hInstance, const DialogTemplate* dialog) {
  HWND hwndFirstStop = nullptr;
  for (int i = 0; i < dialog->cControls; ++i) {
    const DialogControlTemplate& control = dialog->pControls[i];
    DWORD style = control.dwStyle | WS_CHILD | WS_VISIBLE;
    // For a child window the menu argument carries the control's identifier, by which GetDlgItem
    // finds it later.
    HWND hwndControl = CreateWindowExW(
        0, control.pszClass, control.pszText != nullptr ? control.pszText : L"", style,
        ToPixelsX(control.x), ToPixelsY(control.y), ToPixelsX(control.cx), ToPixelsY(control.cy),
        hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(control.nId)), hInstance, nullptr);
    if (hwndFirstStop == nullptr && hwndControl != nullptr && (style & WS_TABSTOP))
      hwndFirstStop = hwndControl;
  }
  return hwndFirstStop;
}

// Creates the dialog and its controls and runs WM_INITDIALOG; the window is not shown yet.
HWND CreateFromTemplate(HINSTANCE hInstance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                        LPARAM param, bool bModal) {
  if (dialog == nullptr) return nullptr;
  RegisterShellControlClasses();
  RegisterDialogClass();
  RECT work = {0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Must be filled before CreateWindowExW, since DialogProc takes it over during that call.
  tPendingState = std::make_unique<DialogState>();
  tPendingState->pfnProc = proc;
  tPendingState->lInitParam = param;
  tPendingState->bModal = bModal;
  tPendingState->hInstance = hInstance;
  // WS_VISIBLE is removed so that the dialog stays hidden until its controls exist and
  // WM_INITDIALOG has run; ShowAndFocus shows it later.
  DWORD style = (dialog->dwStyle & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  // Template positions count from the work area's corner: with the 26-pixel taskbar, y = 10 units
  // lands at 26 + 15 = 41.
  HWND hwnd = CreateWindowExW(0, DIALOG_CLASS_NAME, dialog->pszTitle, style,
                              work.left + ToPixelsX(dialog->x), work.top + ToPixelsY(dialog->y),
                              ToPixelsX(dialog->cx), ToPixelsY(dialog->cy), owner, nullptr,
                              hInstance, nullptr);
  // Drops the state if creation failed before any message took it, so that the next dialog on this
  // thread cannot inherit it.
  tPendingState.reset();
  if (hwnd == nullptr) return nullptr;
  AdoptState(hwnd);
  HWND hwndFirstStop = CreateControls(hwnd, hInstance, dialog);
  // FALSE means the procedure has chosen the focus itself, so it is left alone.
  if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(hwndFirstStop), param)) {
    if (hwndFirstStop != nullptr) SetFocus(hwndFirstStop);
  }
  DialogState* state = FindDialogState(hwnd);
  if (state == nullptr) return nullptr;  // destroyed by its own initialisation
  HWND hwndFocus = GetFocus();
  // Remembers the control for ShowAndFocus and for later activation; if the focus is outside the
  // dialog, the first tab stop is used.
  state->hwndFocus = IsChildOf(hwndFocus, hwnd) ? hwndFocus : hwndFirstStop;
  return hwnd;
}

void ShowAndFocus(HWND hwnd) {
  ShowWindow(hwnd, SW_SHOW);
  SetActiveWindow(hwnd);
  // Looked up only now, because showing and activating run handlers that may destroy the dialog.
  DialogState* state = FindDialogState(hwnd);
  if (state != nullptr && state->hwndFocus != nullptr && IsWindow(state->hwndFocus))
    SetFocus(state->hwndFocus);
}

// Templates are found by number only; a string name gives null, which the callers turn into -1 or
// a null window.
const DialogTemplate* FindTemplate(HINSTANCE hInstance, LPCWSTR templateName) {
  if (!IS_INTRESOURCE(templateName)) return nullptr;
  UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName));
  return static_cast<const DialogTemplate*>(FindResourceData(hInstance, ResourceType::Dialog, id));
}

// An owner may be given as a control; the top-level window around it is the one to disable and
// reactivate.
HWND TopLevelOwner(HWND hwnd) {
  while (hwnd != nullptr && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  return hwnd;
}

struct ModalWait {
  HWND hwnd;
};

// A missing state also counts as done; otherwise the loop would wait forever for a dialog that was
// destroyed without EndDialog.
bool ModalDone(void* ctx) {
  HWND hwnd = static_cast<ModalWait*>(ctx)->hwnd;
  DialogState* state = FindDialogState(hwnd);
  return state == nullptr || state->bEnded;
}

bool IsMultiLineEdit(HWND hwnd) {
  WCHAR className[16] = {0};
  GetClassNameW(hwnd, className, 16);
  return wcscmp(className, EDIT_CLASS_NAME) == 0 &&
         (GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE);
}

// Collects only controls that can take the focus now: tab stop, visible and enabled. It answers
// TRUE each time so that the enumeration goes on to the end.
BOOL CollectTabStop(HWND hwnd, LPARAM lParam) {
  auto* stops = reinterpret_cast<std::vector<HWND>*>(lParam);
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
    stops->push_back(hwnd);
  return TRUE;
}

// Moves the focus to the next (or previous) control that takes it, in template order;
// false when there is no other.
bool MoveFocus(HWND dialog, HWND from, bool bForward) {
  std::vector<HWND> stops;
  EnumChildWindows(dialog, CollectTabStop, reinterpret_cast<LPARAM>(&stops));
  if (stops.empty()) return false;
  size_t nCount = stops.size();
  size_t nAt = nCount;
  for (size_t i = 0; i < nCount; ++i)
    if (stops[i] == from) nAt = i;
  // Wraps around at both ends. With 3 stops, backward from 0 is (0 + 3 - 1) % 3 = 2 and forward
  // from 2 is 3 % 3 = 0. If from is not among the stops, nAt stays nCount and the first stop is
  // taken.
  size_t nNext = nAt == nCount ? 0 : (bForward ? nAt + 1 : nAt + nCount - 1) % nCount;
  HWND to = stops[nNext];
  if (to == from) return false;
  SetFocus(to);
  WCHAR className[16] = {0};
  GetClassNameW(to, className, 16);
  // Entering a single-line edit selects all its text, so typing replaces it; a multi-line edit
  // keeps its selection.
  if (wcscmp(className, EDIT_CLASS_NAME) == 0 && !IsMultiLineEdit(to))
    SendMessageW(to, EM_SETSEL, 0, -1);
  // Looked up after SetFocus, whose handlers may have destroyed the dialog.
  if (DialogState* state = FindDialogState(dialog)) state->hwndFocus = to;
  return true;
}

// The keys a control leaves to its dialog: Enter and Escape end it the usual way, Tab
// moves through the controls, and so do Up and Down outside a multi-line edit.
bool TranslateDialogKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  WPARAM vk = msg.wParam;
  if (vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_TAB && vk != VK_UP && vk != VK_DOWN)
    return false;
  HWND dialog = TopLevelOwner(msg.hwnd);
  // Keys sent to the dialog window itself are not taken here; they are dispatched, so the dialog
  // procedure sees them before DefDlgProcW applies the same Enter and Escape rule.
  if (dialog == nullptr || dialog == msg.hwnd || FindDialogState(dialog) == nullptr) return false;
  bool bMultiLineEdit = IsMultiLineEdit(msg.hwnd);
  if (vk == VK_TAB) {
    MoveFocus(dialog, msg.hwnd, GetKeyState(VK_SHIFT) >= 0);
    return true;
  }
  if (vk == VK_UP || vk == VK_DOWN)
    return !bMultiLineEdit && MoveFocus(dialog, msg.hwnd, vk == VK_DOWN);
  // Enter starts a new line in a multi-line edit instead of closing the dialog.
  if (vk == VK_RETURN && bMultiLineEdit) return false;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(vk == VK_RETURN ? IDOK : IDCANCEL, 0), 0);
  return true;
}

}  // namespace

DialogState* FindDialogState(HWND hwnd) {
  auto found = States().find(hwnd);
  return found != States().end() ? found->second.get() : nullptr;
}

void RegisterDialogClass() {
  WNDCLASSW wc = {};
  if (GetClassInfoW(nullptr, DIALOG_CLASS_NAME, &wc)) return;
  wc.lpfnWndProc = DialogProc;
  // Extra window bytes that hold the dialog's own slots, among them DWL_MSGRESULT, which
  // DialogProc writes.
  wc.cbWndExtra = 3 * sizeof(LONG_PTR);
  // Dialogs are white under their controls and whatever they draw themselves.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = DIALOG_CLASS_NAME;
  RegisterClassW(&wc);
}

// The condition is tested only between messages, and GetMessageW blocks. Whoever makes isDone true
// must therefore make sure a message arrives, as EndDialog does with WM_NULL.
void RunModalLoop(bool (*isDone)(void*), void* ctx) {
  MSG msg;
  while (!isDone(ctx)) {
    // No window filter: the thread's other windows, such as the disabled owner, keep painting
    // while the dialog runs.
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit message was consumed here, so it is posted again for the outer loops, which must
      // end too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) return;
    if (TranslateDialogKey(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // Closing becomes a Cancel command, so the dialog procedure decides what happens; if it
      // ignores IDCANCEL, the dialog stays open.
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return 0;
    case WM_KEYDOWN:
      // A dialog that leaves these keys to the system ends the usual way.
      if (wParam == VK_ESCAPE || wParam == VK_RETURN)
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(wParam == VK_RETURN ? IDOK : IDCANCEL, 0), 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      shellui::FillSolid(hdc, rc, RGB(255, 255, 255));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ACTIVATE: {
      // The control that had the focus gets it back when the dialog is active again.
      DialogState* state = FindDialogState(hwnd);
      if (state == nullptr) return 0;
      HWND hwndFocus = GetFocus();
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Saved only if the focus is still inside the dialog, so a focus that has already moved to
        // another window does not overwrite the remembered control.
        if (IsChildOf(hwndFocus, hwnd)) state->hwndFocus = hwndFocus;
      } else if (state->hwndFocus != nullptr && IsWindow(state->hwndFocus)) {
        SetFocus(state->hwndFocus);
      }
      return 0;
    }
    case WM_DESTROY:
      // Harmless if the state is already gone: ForgetDialog then returns at once.
      ForgetDialog(hwnd);
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, const DialogTemplate* dialog, HWND owner,
                                DLGPROC proc, LPARAM param) {
  HWND hwnd = CreateFromTemplate(hInstance, dialog, owner, proc, param, true);
  if (hwnd == nullptr) return -1;
  HWND hwndOwner = TopLevelOwner(owner);
  // Only an owner that was enabled is enabled again at the end, so a window that an outer modal
  // dialog has disabled stays disabled.
  bool bOwnerWasEnabled = hwndOwner != nullptr && IsWindowEnabled(hwndOwner);
  if (bOwnerWasEnabled) EnableWindow(hwndOwner, FALSE);
  // If WM_INITDIALOG already called EndDialog, the dialog is never shown and its result is used
  // directly.
  if (!ModalDone(&hwnd)) {
    ShowAndFocus(hwnd);
    ModalWait wait = {hwnd};
    RunModalLoop(ModalDone, &wait);
  }
  DialogState* state = FindDialogState(hwnd);
  // Must be read before DestroyWindow, which erases the state. A dialog destroyed by other means
  // has none and gives -1.
  INT_PTR result = state != nullptr ? state->nResult : -1;
  // The owner is enabled before the dialog is destroyed; a disabled owner could not take the
  // activation, and another window might come to the front.
  if (bOwnerWasEnabled) EnableWindow(hwndOwner, TRUE);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (hwndOwner != nullptr && IsWindow(hwndOwner)) SetActiveWindow(hwndOwner);
  return result;
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param) {
  const DialogTemplate* dialog = FindTemplate(hInstance, templateName);
  return dialog != nullptr ? DialogBoxIndirectParamW(hInstance, dialog, owner, proc, param) : -1;
}

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const DialogTemplate* dialog, HWND owner,
                                DLGPROC proc, LPARAM param) {
  HWND hwnd = CreateFromTemplate(hInstance, dialog, owner, proc, param, false);
  // Checks the template's style, since the window was created without WS_VISIBLE.
  if (hwnd != nullptr && (dialog->dwStyle & WS_VISIBLE)) ShowAndFocus(hwnd);
  return hwnd;
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param) {
  return CreateDialogIndirectParamW(hInstance, FindTemplate(hInstance, templateName), owner, proc,
                                    param);
}

// For a modal dialog this only records the result and hides the window; DialogBoxIndirectParamW
// destroys it once the loop has ended. The code after the call in the dialog procedure can
// therefore still use the window.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = FindDialogState(dialog);
  if (state == nullptr) return FALSE;
  if (!state->bModal) return DestroyWindow(dialog);
  state->bEnded = true;
  state->nResult = result;
  ShowWindow(dialog, SW_HIDE);
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

// Converts in place: left 4, top 8, right 40, bottom 16 become 6, 12, 60 and 24.
BOOL MapDialogRect(HWND, RECT* rect) {
  if (rect == nullptr) return FALSE;
  rect->left = ToPixelsX(rect->left);
  rect->right = ToPixelsX(rect->right);
  rect->top = ToPixelsY(rect->top);
  rect->bottom = ToPixelsY(rect->bottom);
  return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr && SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) {
    // Leaves an empty string for a missing control, so a caller that ignores the count does not
    // read an unset buffer.
    if (buffer != nullptr && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                        reinterpret_cast<LPARAM>(buffer)));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageW(control, msg, wParam, lParam) : 0;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (msg == nullptr || FindDialogState(dialog) == nullptr) return FALSE;
  if (msg->hwnd != dialog && !IsChildOf(msg->hwnd, dialog)) return FALSE;
  // A key that is not a dialog key is dispatched here like any other message, so the answer is
  // TRUE either way.
  if (!TranslateDialogKey(*msg)) {
    TranslateMessage(msg);
    DispatchMessageW(msg);
  }
  return TRUE;
}

// At each level the dialog's own instance is tried before the class's. The dialog class and the
// simple controls are registered here without an instance, so a search from a button climbs to its
// dialog and finds the instance given at creation.
HINSTANCE PlatformWindowInstance(HWND hwnd) {
  for (HWND h = hwnd; h != nullptr; h = GetParent(h)) {
    DialogState* state = FindDialogState(h);
    if (state != nullptr && state->hInstance != nullptr) return state->hInstance;
    WCHAR className[64] = {0};
    WNDCLASSW wc = {};
    if (GetClassNameW(h, className, 64) > 0 && GetClassInfoW(nullptr, className, &wc) &&
        wc.hInstance != nullptr)
      return wc.hInstance;
  }
  return nullptr;
}
