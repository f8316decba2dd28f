// Sending what waits in an account's Outbox: by SMTP (contacted only when the Outbox holds
// mail), then each sent message moves to Sent Items and is appended to the server's Sent
// mailbox. A message the server refuses stays in the Outbox with its error kept on it.
#pragma once

#include <string>

#include "platform/mail/account_servers.h"
#include "platform/mail/imap_connection.h"
#include "platform/mail/mail_error.h"
#include "platform/mapi/store_ops.h"

// The error a refused message keeps in the Outbox (a text property of its own).
constexpr ULONG kTagSendError = 0x6790001Fu;

struct SendCounts {
  long long nSent = 0;
  long long nRefused = 0;
};

// False when sending stopped (no connection, login refused) or a message was refused; the
// first reason in *error. imap, when open, receives the copies for the Sent mailbox.
bool SendOutbox(CStoreDb& db, const StoreInfo& store, const AccountServers& servers,
                const std::string& password, CImapConnection* imap, SendCounts* counts,
                MailError* error);
