// The sample texts the store and message list benchmarks read, written into the SMS inbox.
#pragma once

#include <string>

#include "app/store/mapi_folder.h"
#include "app/store/mapiex.h"

// nMessages texts into the SMS inbox of the store in use: 97 senders, every third unread,
// each delivered after the one before.
inline void FillSmsInbox(int nMessages) {
  CMAPIEX mapi;
  mapi.Logon();
  mapi.OpenStore(L"SMS");
  CMapiFolder* pInbox = mapi.OpenStoreFolder(PR_STORE_INBOX_ENTRYID, true);
  for (int i = 0; i < nMessages && pInbox != nullptr; ++i) {
    IMessage* pMessage = nullptr;
    if (FAILED(pInbox->GetFolder()->CreateMessage(nullptr, 0, &pMessage))) break;
    std::wstring subject = L"Message number " + std::to_wstring(i) + L" with some text";
    std::wstring sender = L"Sender " + std::to_wstring(i % 97);
    SPropValue values[6] = {};
    values[0].ulPropTag = PR_MESSAGE_CLASS_W;
    values[0].Value.lpszW = const_cast<LPWSTR>(L"IPM.SMStext");
    values[1].ulPropTag = PR_SUBJECT_W;
    values[1].Value.lpszW = const_cast<LPWSTR>(subject.c_str());
    values[2].ulPropTag = PR_SENDER_NAME_W;
    values[2].Value.lpszW = const_cast<LPWSTR>(sender.c_str());
    values[3].ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
    values[3].Value.lpszW = const_cast<LPWSTR>(L"+8613800000000");
    values[4].ulPropTag = PR_MESSAGE_FLAGS;
    values[4].Value.ul = (i % 3 == 0) ? 0 : MSGFLAG_READ;
    values[5].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    values[5].Value.ft.dwHighDateTime = 0x01C93300u + static_cast<DWORD>(i);
    pMessage->SetProps(6, values, nullptr);
    pMessage->SaveChanges(0);
    pMessage->Release();
  }
}
