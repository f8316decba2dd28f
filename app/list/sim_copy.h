// Copying a text message to the SIM card and a SIM message back to the phone, and freeing
// a SIM slot. These act on the message list's selected row.
#pragma once

#include <string>
#include <vector>

#include "app/list/message_item.h"
#include "platform/sys/types.h"

class CMAPIEX;

// What a copy acts on, as the message list knows it.
struct SimCopyRequest {
  const std::vector<MessageItem>* pRows = nullptr;  // the list's rows
  int nSelection = -1;                              // the selected row; below 0: none
  std::wstring strAccountName;                      // the current account (store name)
  CMAPIEX* pMapi = nullptr;  // the list's session: phone copies go into its current folder
  HWND hWndOwner = nullptr;  // owner of the message boxes
};

// Writes the selected SMS to the SIM card and files a read SIM copy of it in the current
// folder. Warns (and answers E_FAIL) when the card is full or cannot be reached.
HRESULT CopyToSim(const SimCopyRequest& request);
// Files a read copy of the selected message in the current folder: a SIM message when
// nSimIndex is not 0 (its slot), else a phone message.
HRESULT CopyToPhone(const SimCopyRequest& request, LONG nSimIndex);
// Frees SIM slot nSimIndex. Shows nothing.
HRESULT DeleteFromSim(LONG nSimIndex);

// The message boxes go through this; tests answer them here. Null restores MessageBoxW.
typedef int (*SimCopyMessageBoxProc)(HWND hWndOwner, LPCWSTR text, LPCWSTR caption, UINT type);
void SetSimCopyMessageBox(SimCopyMessageBoxProc pfnMessageBox);
