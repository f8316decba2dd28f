// The program's private window messages and timer identifiers.
#pragma once

#include "platform/win/win.h"

#define UM_ROW_TAPPED (WM_USER + 14)         // 1038, wParam = row
#define UM_SWIPE (WM_USER + 15)              // 1039, wParam 0 or 1
#define UM_BUTTON_CLICKED (WM_USER + 16)     // 1040, wParam = button index
#define UM_DELETE_TAPPED (WM_USER + 17)      // 1041, wParam = row
#define UM_SHOW_DROPDOWN (WM_USER + 101)     // 1125, wParam 1 = account, 2 = folder
#define UM_ACCOUNT_PICKED (WM_USER + 102)    // 1126, wParam = row
#define UM_FOLDER_PICKED (WM_USER + 103)     // 1127
#define UM_FOLDER_CHOSEN (WM_USER + 110)     // 1134
#define UM_START_REQUEST (WM_USER + 114)     // 1138
#define UM_TITLE_CHANGED (WM_USER + 117)     // 1141
#define UM_COUNTS_CHANGED (WM_USER + 118)    // 1142
#define UM_FOLDERS_CHANGED (WM_USER + 120)   // 1144
#define UM_CLOSE_DROPDOWNS (WM_USER + 122)   // 1146
#define UM_ITEMS_CHANGED (WM_USER + 124)     // 1148
#define UM_PICK_FOLDER_ROW (WM_USER + 125)   // 1149
#define UM_ACCOUNTS_CHANGED (WM_USER + 126)  // 1150

// The message list's own messages to the main window (its load thread and notification
// handlers ask for work on the window's thread with them); the main window hands every message
// of this range to the list.
#define UM_LIST_FIRST (WM_USER + 130)  // 1154
#define UM_LIST_LAST (WM_USER + 159)   // 1183

// Within that range: a load asks for its ShowRows steps; a notification for the steps after
// rows changed in place.
#define UM_LIST_SHOW_ROWS (UM_LIST_FIRST + 0)     // wParam = load number
#define UM_LIST_ROWS_CHANGED (UM_LIST_FIRST + 1)  // wParam = selection or -1, lParam = steps
// Arrivals in the shown folder ask for one reload, which serves all that came before it.
#define UM_LIST_RELOAD (UM_LIST_FIRST + 2)
// A load met a damaged store file: the window's thread tells the user.
#define UM_LIST_STORE_DAMAGED (UM_LIST_FIRST + 3)
// Store notifications wait in the list's own queue and are worked off a slice at a time.
#define UM_LIST_NOTIFY (UM_LIST_FIRST + 4)
// A load thread has ended (its idle flag is set); wParam = its load number.
#define UM_LIST_LOAD_ENDED (UM_LIST_FIRST + 5)

// Scroll animations (333 to 338) and the page slide.
#define ID_TIMER_SLIDE 339
#define SLIDE_TIMER_PERIOD_MS 11  // started by the list once the arriving page is drawn
