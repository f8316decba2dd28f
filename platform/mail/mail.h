// The phone platform's mail application, reached through its five functions: show a message,
// compose one, switch account, send and receive, and set up a new account.
#pragma once

#include "platform/win/win.h"

// MAILCOMPOSEFIELDS.dwFlags and the flags of MailSwitchToAccount / MailSyncMessages: the
// account is named by its display name.
#define MCF_ACCOUNT_IS_NAME 0x00000001u

// The size the phone's callers put in cbSize (its pointers are 32-bit); sizeof the structure
// is accepted as well.
#define MAILCOMPOSEFIELDS_PHONE_SIZE 44u

struct MAILCOMPOSEFIELDS {
  DWORD cbSize;
  DWORD dwFlags;
  LPCWSTR pszAccount;
  LPCWSTR pszMsgClass;  // "IPM.SMStext" or "IPM.Note"
  LPCWSTR pszTo;
  LPCWSTR pszCc;
  LPCWSTR pszBcc;
  LPCWSTR pszSubject;
  LPCWSTR pszBody;
  ULONG cAttachments;
  LPCWSTR pszAttachments;
};

// Shows the message full screen (sender, address, time, subject, text) until the user
// closes it, and marks it read, which the store announces as a modified message.
HRESULT MailDisplayMessage(LPBYTE pbEntryId, DWORD cbEntryId);
// Opens a composer for the account: Send files a text message in Sent Items and an e-mail
// in the Outbox (sent by the next MailSyncMessages); Cancel discards it.
HRESULT MailComposeMessage(MAILCOMPOSEFIELDS* pFields);
HRESULT MailSwitchToAccount(LPCWSTR pszAccount, DWORD dwFlags);
// Sends the account's Outbox (to Sent Items) and receives the mail waiting for it.
HRESULT MailSyncMessages(LPCWSTR pszAccount, DWORD dwFlags);
// Asks for an account name and an e-mail address, and for a mail account its IMAP and SMTP
// servers (suggested from the address), user name and password; logs in to both before it
// creates the account's store with its servers, and shows in the form what failed. S_OK when
// an account was created, S_FALSE when the user cancelled.
HRESULT MailLaunchNewAccountWizard(HWND hwndOwner, DWORD dwFlags);

// ---- Platform extensions ---------------------------------------------------------------
// The account that MailSwitchToAccount made current (empty before).
const wchar_t* PlatformMailCurrentAccount();
