/*
 * Moves one text message between the message store and the SIM card, always starting from the
 * request's selected row. A copy to the card checks for room, reads sender and time from the
 * store, writes the card and then passes the new slot number to CopyToPhone, which files the
 * store's copy. Called directly with slot 0, CopyToPhone files a plain phone message by the same
 * path. Only the card's own steps show message boxes; the other failures are reported by the
 * HRESULT alone.
 */
#include "app/list/sim_copy.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "app/resources/resource_ids.h"
#include "app/store/mapi_folder.h"
#include "app/store/mapi_util.h"
#include "app/store/mapiex.h"
#include "app/store/store_session.h"
#include "app/store/store_text.h"
#include "platform/sim/sim.h"
#include "platform/win/shellui/msgbox.h"

namespace {

constexpr DWORD SIM_COPY_PARAMS = 0x6F;  // address, type, plan, time, header length, text
constexpr size_t SIM_TEXT_CHARS = 255;
const wchar_t kClassSms[] = L"IPM.SMStext";
const wchar_t kClassSimSms[] = L"IPM.SMStext.SIM";

// Null stands for MessageBoxW, which ShowSimMessage puts in at the time of the call.
std::atomic<SimCopyMessageBoxProc> g_pfnMessageBox{nullptr};

int ShowSimMessage(HWND hWndOwner, UINT nTextId, UINT nCaptionId) {
  std::wstring strText = LoadStoreString(nTextId);
  std::wstring strCaption = LoadStoreString(nCaptionId);
  SimCopyMessageBoxProc pfn = g_pfnMessageBox.load();
  if (pfn == nullptr) pfn = &MessageBoxW;
  return pfn(hWndOwner, strText.c_str(), strCaption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Answers null for a missing list, a negative selection or one past the end: with 3 rows, 0 to 2
// are valid. The result points into the caller's vector, so the rows must not change while a copy
// is using it.
const MessageItem* SelectedRow(const SimCopyRequest& request) {
  if (request.pRows == nullptr || request.nSelection < 0 ||
      static_cast<size_t>(request.nSelection) >= request.pRows->size())
    return nullptr;
  return &(*request.pRows)[static_cast<size_t>(request.nSelection)];
}

// Cuts the text to 255 characters and ends it with a null, so buffer must have room for 256. A
// text of 300 characters loses its last 45; an empty one gives just the null.
void CopyCut(const std::wstring& strText, WCHAR* buffer) {
  size_t nChars = std::min(strText.size(), SIM_TEXT_CHARS);
  std::copy_n(strText.data(), nChars, buffer);
  buffer[nChars] = L'\0';
}

// Address type 1 (international) for an address containing "+86", 2 otherwise.
void FillSimMessage(const std::wstring& strSenderAddress, const SYSTEMTIME& stReceived,
                    const MessageItem& row, SIMMESSAGE& message) {
  std::memset(&message, 0, sizeof message);
  message.cbSize = SIMMESSAGE_PHONE_SIZE;
  message.dwParams = SIM_COPY_PARAMS;
  CopyCut(strSenderAddress, message.lpszAddress);
  message.dwAddressType = row.strAddress.find(L"+86") != std::wstring::npos
                              ? SIM_ADDRTYPE_INTERNATIONAL
                              : SIM_ADDRTYPE_NATIONAL;
  message.dwNumPlan = SIM_NUMPLAN_TELEPHONE;
  message.stReceiveTime = stReceived;
  message.cbHdrLength = 0;
  CopyCut(row.strSubject, message.lpszMessage);
}

// The SIM card's side of CopyToSim once the card is open: room, message, write.
HRESULT WriteSelectedToSim(HSIM hSim, const SimCopyRequest& request, const MessageItem& row,
                           CStoreSession& session) {
  DWORD dwUsed = 0, dwTotal = 0;
  if (FAILED(SimGetSmsStorageStatus(hSim, SIM_SMSSTORAGE_SIM, &dwUsed, &dwTotal))) {
    ShowSimMessage(request.hWndOwner, IDS_SIM_ERROR, IDS_COPY_TO_SIM);
    return E_FAIL;
  }
  // Equal counts already mean full: with 20 of 20 slots used there is no room for one more. This
  // is tested before the store is opened, so a full card costs no store access.
  if (dwUsed >= dwTotal) {
    ShowSimMessage(request.hWndOwner, IDS_SIM_FULL, IDS_WARNING);
    return E_FAIL;
  }
  std::wstring strAddress;
  SYSTEMTIME stReceived = {};
  // The sender's address and the delivery time are both required, and they are read before the
  // write, so a message lacking either one leaves the card untouched.
  if (FAILED(session.OpenEntry(row.cbEntryID(), row.lpEntryID())) ||
      !session.GetStringProperty(PR_SENDER_EMAIL_ADDRESS_W, strAddress) ||
      !session.GetTimeProperty(PR_MESSAGE_DELIVERY_TIME, stReceived))
    return E_FAIL;
  SIMMESSAGE message = {};
  FillSimMessage(strAddress, stReceived, row, message);
  DWORD dwIndex = 0;
  if (FAILED(SimWriteMessage(hSim, SIM_SMSSTORAGE_SIM, &dwIndex, &message))) return E_FAIL;
  // The slot that the write reported goes into the copy as PR_SIM_INDEX, which ties the stored
  // message to its place on the card.
  return CopyToPhone(request, static_cast<LONG>(dwIndex));
}

// The copy's sender as the copied message names it.
struct SenderOf {
  std::wstring strName;
  std::wstring strAddress;
};

HRESULT SaveCopy(IMessage* pMessage, const MessageItem& row, const SenderOf& sender,
                 const FILETIME& ftDelivery, LONG nSimIndex) {
  // An empty address falls back to the row's name, and an empty name then falls back to whatever
  // was chosen here. With both empty, the copy carries the row's name in both properties.
  const std::wstring& strSender = sender.strAddress.empty() ? row.strName : sender.strAddress;
  // The list shows a message by its sender's name: without it the copy would have none.
  const std::wstring& strName = sender.strName.empty() ? strSender : sender.strName;
  // The string values only point into row, sender and the class constants, so these must stay
  // alive until SetProps returns. The count given to SetProps has to match the number of entries
  // filled in here.
  SPropValue values[8] = {};
  values[0].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
  values[0].Value.ft = ftDelivery;
  values[1].ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
  values[1].Value.lpszW = const_cast<LPWSTR>(strSender.c_str());
  values[2].ulPropTag = PR_SUBJECT_W;
  values[2].Value.lpszW = const_cast<LPWSTR>(row.strSubject.c_str());
  values[3].ulPropTag = PR_MESSAGE_FLAGS;
  values[3].Value.ul = MSGFLAG_READ;
  values[4].ulPropTag = PR_MESSAGE_CLASS_W;
  values[4].Value.lpszW = const_cast<LPWSTR>(nSimIndex != 0 ? kClassSimSms : kClassSms);
  values[5].ulPropTag = PR_MESSAGE_SIZE;
  // Counted in characters of the subject, which holds the message text: a text of 40 characters
  // gives 40.
  values[5].Value.l = static_cast<LONG>(row.strSubject.size());
  values[6].ulPropTag = PR_SIM_INDEX;
  values[6].Value.l = nSimIndex;
  values[7].ulPropTag = PR_SENDER_NAME_W;
  values[7].Value.lpszW = const_cast<LPWSTR>(strName.c_str());
  HRESULT hr = pMessage->SetProps(8, values, nullptr);
  if (FAILED(hr)) return hr;
  // Without saving, the new message would be thrown away while success is reported.
  return pMessage->SaveChanges(0);
}

}  // namespace

void SetSimCopyMessageBox(SimCopyMessageBoxProc pfnMessageBox) {
  g_pfnMessageBox = pfnMessageBox;
}

HRESULT CopyToSim(const SimCopyRequest& request) {
  const MessageItem* pRow = SelectedRow(request);
  if (pRow == nullptr) return E_FAIL;
  CStoreSession session(request.strAccountName.c_str());
  HSIM hSim = nullptr;
  if (FAILED(SimInitialize(0, nullptr, 0, &hSim))) {
    ShowSimMessage(request.hWndOwner, IDS_SIM_ERROR, IDS_COPY_TO_SIM);
    return E_FAIL;
  }
  // WriteSelectedToSim has several early returns; with the work kept in a function of its own,
  // each of them comes back here and the card is closed once.
  HRESULT hr = WriteSelectedToSim(hSim, request, *pRow, session);
  SimDeinitialize(hSim);
  return hr;
}

// Opens a store session of its own from the account name, so it works the same whether called
// directly or at the end of CopyToSim.
HRESULT CopyToPhone(const SimCopyRequest& request, LONG nSimIndex) {
  const MessageItem* pRow = SelectedRow(request);
  if (pRow == nullptr) return E_FAIL;
  CStoreSession session(request.strAccountName.c_str());
  HRESULT hr = session.OpenEntry(pRow->cbEntryID(), pRow->lpEntryID());
  if (FAILED(hr)) return hr;
  SenderOf sender;
  CMapiBuffer delivery;
  if (!session.GetStringProperty(PR_SENDER_EMAIL_ADDRESS_W, sender.strAddress) ||
      FAILED(ReadSingleProp(session.GetEntry(), PR_MESSAGE_DELIVERY_TIME, delivery)))
    return E_FAIL;
  // A message without a sender's name is copied all the same.
  session.GetStringProperty(PR_SENDER_NAME_W, sender.strName);
  // The source message is read through the session opened above, but the copy goes into the folder
  // that the list's session has open. With no session or no folder the copy fails before a message
  // is created.
  CMapiFolder* pFolder = request.pMapi != nullptr ? request.pMapi->GetCurrentFolder() : nullptr;
  IMAPIFolder* pTarget = pFolder != nullptr ? pFolder->GetFolder() : nullptr;
  if (pTarget == nullptr) return E_FAIL;
  IMessage* pMessage = nullptr;
  hr = pTarget->CreateMessage(nullptr, 0, &pMessage);
  if (FAILED(hr) || pMessage == nullptr) return FAILED(hr) ? hr : E_FAIL;
  // The time is passed by reference into the memory held by delivery, which therefore has to
  // outlive this call.
  hr = SaveCopy(pMessage, *pRow, sender, delivery.Get()[0].Value.ft, nSimIndex);
  pMessage->Release();
  return hr;
}

// The card is closed even when the delete fails. The delete's error then takes precedence; the
// result of closing is answered only after a successful delete.
HRESULT DeleteFromSim(LONG nSimIndex) {
  HSIM hSim = nullptr;
  HRESULT hr = SimInitialize(0, nullptr, 0, &hSim);
  if (FAILED(hr)) return hr;
  hr = SimDeleteMessage(hSim, SIM_SMSSTORAGE_SIM, static_cast<DWORD>(nSimIndex));
  HRESULT hrDeinit = SimDeinitialize(hSim);
  return FAILED(hr) ? hr : hrDeinit;
}
