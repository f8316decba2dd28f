// Why a talk with a mail server failed, in words for the user and as a kind the sync acts on.
#pragma once

#include <string>

enum class MailFailure {
  None,
  Login,        // wrong user name or password
  Unreachable,  // no connection to the host and port
  Certificate,  // the server's certificate was refused
  Dropped,      // the connection broke or timed out
  Refused,      // the server said no to a command (quota, a recipient, a mailbox)
  Store,        // the local store could not keep what came
};

struct MailError {
  MailFailure kind = MailFailure::None;
  std::string strText;
  void Set(MailFailure k, const std::string& text) {
    kind = k;
    strText = text;
  }
};
