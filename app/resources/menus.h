// The program's menus: the soft-key bars of the main window (2000, 112, 113) and of the
// folder dialog (110, 111), with the command identifiers of their items.
#pragma once

#include "platform/sys/types.h"

// Menu resources.
#define IDR_FOLDER_MOVE_BAR 110
#define IDR_FOLDER_MANAGE_BAR 111
#define IDR_ACCOUNT_BAR 112
#define IDR_DELETE_MODE_BAR 113
#define IDR_MAIN_BAR 2000

// Commands of the main bar (2000).
#define IDM_DELETE_MODE 2001
#define IDM_NEW 2002
#define IDM_REPLY 2003
#define IDM_REPLY_ALL 2004
#define IDM_FORWARD 2005
#define IDM_MARK_AS_READ 2006
#define IDM_MOVE 2007
#define IDM_DELETE_ALL 2008
#define IDM_DELETE_ALL_READ 2009
#define IDM_SORT_BY_TYPE 2010
#define IDM_SORT_BY_FROM 2011
#define IDM_SORT_BY_RECEIVED 2012
#define IDM_SORT_BY_SUBJECT 2013
#define IDM_MANAGE_FOLDERS 2014
#define IDM_EMPTY_DELETED_ITEMS 2015
#define IDM_CLEAR 2016
#define IDM_CONVERSATION_MODE 2017
#define IDM_NEW_ACCOUNT 2018
#define IDM_OPTIONS 2019
#define IDM_COPY_TO_SIM 2022
#define IDM_SEND_RECEIVE 2023
#define IDM_MMS_OPTIONS 2024

// Commands of the folder dialog's bars (110, 111).
#define IDM_FOLDER_SELECT 2030
#define IDM_FOLDER_CANCEL 2031
#define IDM_FOLDER_NEW 2032
#define IDM_FOLDER_RENAME 2033
#define IDM_FOLDER_DELETE 2034

// Commands of the account bar (112) and the delete-mode bar (113).
#define IDM_ACCOUNT_SELECT 2036
#define IDM_ACCOUNT_OPTIONS 2037
#define IDM_ACCOUNT_DELETE 2038
#define IDM_DELETE_MODE_DONE 2039
#define IDM_DELETE_MODE_ALL 2040

// Positions of the nested popups in the main bar's "Menu" popup.
#define MAIN_MENU_POS_REPLY 1
#define MAIN_MENU_POS_SORT_BY 7
#define MAIN_MENU_POS_TOOLS 8

// Registers menus 2000 and 110 to 113 under hInstance.
void RegisterMenuResources(HINSTANCE hInstance);
