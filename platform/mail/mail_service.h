// The mail service's own thread: Send/Receive of the accounts with servers runs there, one
// account after another, so the inbox's thread never waits on the network. What it changes
// reaches the inbox through the store's notifications; its failures go to the debug output.
#pragma once

#include <functional>
#include <string>

// Queues a Send/Receive of the account (once: a request for an account already waiting
// joins it). onFailure, when given, is called on the service's thread with the cause when
// that Send/Receive fails.
void MailServiceQueueSync(const std::string& storePath, const std::string& account,
                          std::function<void(const std::string&)> onFailure = {});
// Waits until nothing is queued or running, at most timeoutMs; true when idle.
bool MailServiceWaitIdle(unsigned timeoutMs);
// The last failure of each Send/Receive since the last call, "ACCOUNT: cause", oldest first.
std::string MailServiceTakeErrors();

// Push while the program runs: every account of the store with servers keeps a connection in
// IDLE on its INBOX (push_watcher.h), from a second after the start until the stop.
void MailServiceStartPush(const std::string& storePath);
void MailServiceStopPush();
// Waits until every account's push connection waits in IDLE, at most timeoutMs; true when so.
bool MailServiceWaitPushWaiting(unsigned timeoutMs);
