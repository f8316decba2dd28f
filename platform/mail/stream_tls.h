// The TLS steps both mail connections take on a libetpan stream: the host name sent with the
// handshake, and the server's certificate checked once TLS is up.
#pragma once

#include <libetpan/libetpan.h>

#include "platform/mail/account_servers.h"
#include "platform/mail/mail_error.h"

// The handshake callback; data is the host name, NUL-terminated.
void SetStreamServerName(struct mailstream_ssl_context* context, void* data);

// True for a connection in the clear, or when the certificate passes; else the reason in
// *error.
bool CheckStreamCertificate(mailstream* stream, const MailServer& server,
                            const AccountServers& servers, MailError* error);
