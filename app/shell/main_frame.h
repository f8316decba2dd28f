// The top-level frame: a thin shell around the main window. It translates the accelerator
// keys, forwards three private messages, keeps the main window sized to its client area
// and ends the message loop when it is destroyed.
#pragma once

#include <string>

#include "app/shell/main_window.h"
#include "app/shell/message_loop.h"

#define FRAME_TITLE_CHARS 256

// Commands the frame handles itself.
#define ID_APP_CLOSE 2
#define ID_APP_EXIT 57665
#define ID_FILE_NEW 57600
#define ID_APP_HELP_FINDER 57664
#define ID_APP_NOOP_59283 59283

class CMainFrame : public CWindowImpl<CMainFrame>, public CMessageFilter, public CIdleHandler {
 public:
  CMainFrame() = default;

  void SetCommandLine(const std::wstring& strCommandLine) { m_strCommandLine = strCommandLine; }
  // Registers the class named by the instance name (reused when it exists) and creates
  // the frame window. Null on failure.
  HWND Create(HINSTANCE hInstance, const std::wstring& strInstanceName);
  void LoadAccelerators(HINSTANCE hInstance);

  CMainWindow& MainWindow() { return m_view; }
  HACCEL Accelerators() const { return m_hAccel; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnIdle(int nIdleCount) override;

  BEGIN_MESSAGE_MAP(CMainFrame)
  MESSAGE_HANDLER(WM_CREATE, CMainFrame::OnCreate)
  MESSAGE_HANDLER(WM_COMMAND, CMainFrame::OnCommand)
  MESSAGE_HANDLER(UM_START_REQUEST, CMainFrame::OnStartRequest)
  MESSAGE_HANDLER(UM_FOLDER_CHOSEN, CMainFrame::OnForwardToView)
  MESSAGE_HANDLER(UM_PICK_FOLDER_ROW, CMainFrame::OnForwardToView)
  MESSAGE_HANDLER(WM_SIZE, CMainFrame::OnSize)
  MESSAGE_HANDLER(WM_SETFOCUS, CMainFrame::OnSetFocus)
  MESSAGE_HANDLER(WM_ACTIVATE, CMainFrame::OnActivate)
  MESSAGE_HANDLER(WM_ERASEBKGND, CMainFrame::OnEraseBackground)
  MESSAGE_HANDLER(WM_DESTROY, CMainFrame::OnDestroy)
  END_MESSAGE_MAP()

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnStartRequest(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnForwardToView(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnActivate(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

  HINSTANCE m_hInstance = nullptr;
  HACCEL m_hAccel = nullptr;
  std::wstring m_strCommandLine;
  CMainWindow m_view;
  HWND m_hWndClient = nullptr;
};
