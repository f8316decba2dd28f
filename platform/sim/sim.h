// The phone platform's SIM Manager: the SIM card's SMS storage, declared by us with the values
// the inbox relies on. The card's storage lives in the message store database.
#pragma once

#include "platform/sys/types.h"

MORVANE_DECLARE_HANDLE(HSIM);
typedef HSIM* LPHSIM;
typedef DWORD* LPDWORD;

#define SIM_SMSSTORAGE_BROADCAST 0x00000001u
#define SIM_SMSSTORAGE_SIM 0x00000002u

// Which members of SIMMESSAGE are valid.
#define SIM_PARAM_MSG_ADDRESS 0x00000001u
#define SIM_PARAM_MSG_ADDRESS_TYPE 0x00000002u
#define SIM_PARAM_MSG_NUMPLAN 0x00000004u
#define SIM_PARAM_MSG_RECEIVE_TIME 0x00000008u
#define SIM_PARAM_MSG_HEADER 0x00000010u
#define SIM_PARAM_MSG_HEADER_LENGTH 0x00000020u
#define SIM_PARAM_MSG_MESSAGE 0x00000040u
#define SIM_PARAM_MSG_ALL 0x0000007Fu

#define SIM_ADDRTYPE_UNKNOWN 0x00000000u
#define SIM_ADDRTYPE_INTERNATIONAL 0x00000001u
#define SIM_ADDRTYPE_NATIONAL 0x00000002u

#define SIM_NUMPLAN_UNKNOWN 0x00000000u
#define SIM_NUMPLAN_TELEPHONE 0x00000001u

#define MAX_LENGTH_ADDRESS 256
#define MAX_LENGTH_HEADER 256
#define MAX_LENGTH_MESSAGE 256

// The size the phone's callers put in cbSize (its wide characters are 16-bit); sizeof the
// structure is accepted as well.
#define SIMMESSAGE_PHONE_SIZE 1316u

#define SIM_E_SIMFAILURE ((HRESULT)0x88000001L)
#define SIM_E_NOSIM ((HRESULT)0x8800002BL)
#define SIM_E_SIMBUSY ((HRESULT)0x88000002L)
#define SIM_E_MEMORYFULL ((HRESULT)0x88000046L)
#define SIM_E_INVALIDINDEX ((HRESULT)0x88000045L)
#define SIM_E_NOTFOUND ((HRESULT)0x88000064L)

struct SIMMESSAGE {
  DWORD cbSize;
  DWORD dwParams;
  WCHAR lpszAddress[MAX_LENGTH_ADDRESS];
  DWORD dwAddressType;
  DWORD dwNumPlan;
  SYSTEMTIME stReceiveTime;  // local time
  DWORD cbHdrLength;
  BYTE rgbHeader[MAX_LENGTH_HEADER];
  WCHAR lpszMessage[MAX_LENGTH_MESSAGE];
};
typedef SIMMESSAGE* LPSIMMESSAGE;

typedef void (*SIMCALLBACK)(DWORD dwNotifyCode, const void* lpData, DWORD dwDataSize,
                            DWORD dwParam);

// Fails with SIM_E_NOSIM when no card is present.
HRESULT SimInitialize(DWORD dwFlags, SIMCALLBACK lpfnCallBack, DWORD dwParam, LPHSIM lphSim);
HRESULT SimDeinitialize(HSIM hSim);
HRESULT SimGetSmsStorageStatus(HSIM hSim, DWORD dwStorage, LPDWORD lpdwUsed, LPDWORD lpdwTotal);
// Writes into the lowest free slot (1-based) and returns it in *lpdwIndex;
// SIM_E_MEMORYFULL when every slot is used.
HRESULT SimWriteMessage(HSIM hSim, DWORD dwStorage, LPDWORD lpdwIndex, LPSIMMESSAGE lpSimMessage);
HRESULT SimReadMessage(HSIM hSim, DWORD dwStorage, DWORD dwIndex, LPSIMMESSAGE lpSimMessage);
HRESULT SimDeleteMessage(HSIM hSim, DWORD dwStorage, DWORD dwIndex);

// ---- Platform extensions: the simulated card -------------------------------------------
// Number of SMS slots on the card (default 20). Fails when more slots are in use.
HRESULT PlatformSimSetCapacity(DWORD dwTotal);
// Inserts or removes the card (the storage is kept while the card is out).
HRESULT PlatformSimSetPresent(BOOL bPresent);
