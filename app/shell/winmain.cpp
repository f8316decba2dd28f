/*
 * Starts the program through RunInbox, turning a null command line into an empty one.
 */
#include "app/shell/inbox_main.h"
#include "platform/entry/entry.h"

int WinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nShowCmd) {
  return RunInbox(hInstance, lpCmdLine != nullptr ? lpCmdLine : L"", nShowCmd);
}
