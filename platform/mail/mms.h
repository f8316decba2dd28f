// The MMS settings module ("mms.dll", mms.so beside the program), loaded at run time.
#pragma once

#include "platform/win/win.h"

// Export "DoMMSGeneralSettings": called with (0, 0, owner window, 0); shows the MMS settings
// and answers more than 0 when the user saved them.
typedef int (*DoMMSGeneralSettingsFn)(DWORD dwReserved1, DWORD dwReserved2, HWND hwndOwner,
                                      DWORD dwReserved3);

// Where the settings are kept (HKEY_CURRENT_USER): values "MMSC" and "Proxy" (REG_SZ).
#define MMS_SETTINGS_KEY L"Software\\Morvane\\MMS"
