// One connection to an account's IMAP server through libetpan: connected, secured and checked
// (TLS or STARTTLS, the certificate as tls_check.h says), logged in; then the few commands a
// sync needs. Every call is bounded by the connection's network timeout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mail/account_servers.h"
#include "platform/mail/mail_error.h"

struct mailimap;

enum class ImapFlag { Seen, Deleted };

class CImapConnection {
 public:
  struct Mailbox {
    std::string strName;  // as the server names it (modified UTF-7)
    char cDelimiter = 0;
    bool bNoSelect = false;
    std::string strSpecialUse;  // "Sent", "Drafts", "Trash", ... without the backslash
  };
  struct Selected {
    uint32_t nUidValidity = 0;
    uint32_t nUidNext = 0;
    uint32_t nExists = 0;
    uint64_t nHighestModSeq = 0;  // 0 without CONDSTORE
  };
  struct Listed {
    uint32_t nUid = 0;
    bool bSeen = false;
    uint32_t nSize = 0;
  };
  struct Fetched {
    uint32_t nUid = 0;
    bool bSeen = false;
    std::string strBytes;
  };

  explicit CImapConnection(int timeoutSeconds = 10);
  ~CImapConnection();
  CImapConnection(const CImapConnection&) = delete;
  CImapConnection& operator=(const CImapConnection&) = delete;

  bool Open(const AccountServers& servers, const std::string& password, MailError* error);
  bool HasCondstore() const { return m_bCondstore; }
  bool List(std::vector<Mailbox>* mailboxes, MailError* error);
  bool Select(const std::string& mailbox, Selected* selected, MailError* error);
  // UID, flags and size of the selected mailbox's messages from firstUid on; with changedSince
  // only those whose flags changed after that mod-sequence (and those new since).
  bool ListMessages(uint32_t firstUid, uint64_t changedSince, std::vector<Listed>* listed,
                    MailError* error);
  // The whole of each message.
  bool FetchWhole(const std::vector<uint32_t>& uids, std::vector<Fetched>* fetched,
                  MailError* error);
  // Puts a message into a mailbox, marked \Seen; with UIDPLUS its UIDVALIDITY and UID come
  // back (else 0).
  bool Append(const std::string& mailbox, const std::string& bytes, uint32_t* uidValidity,
              uint32_t* uid, MailError* error);
  // imap_changes.cpp: the user's changes handed to the server, in the selected mailbox.
  bool StoreFlag(const std::vector<uint32_t>& uids, ImapFlag flag, bool set, MailError* error);
  bool Expunge(const std::vector<uint32_t>& uids, MailError* error);
  bool CreateMailbox(const std::string& mailbox, MailError* error);
  bool RenameMailbox(const std::string& from, const std::string& to, MailError* error);
  bool DeleteMailbox(const std::string& mailbox, MailError* error);
  // UID MOVE, else a copy, marked deleted and expunged.
  bool Move(const std::vector<uint32_t>& uids, const std::string& mailbox, MailError* error);
  // IDLE on the selected mailbox until the server tells of a change (true, *changed set), the
  // stop descriptor becomes readable or waitMs pass (true, *changed clear); false when the
  // connection failed. Without IDLE on the server, false at once.
  // onWaiting is called once the server accepted the IDLE.
  bool Idle(int stopFd, int waitMs, const std::function<void()>& onWaiting, bool* changed,
            MailError* error);
  // One section of one message: "HEADER", "1.MIME" or "1" (at most maxBytes of it).
  bool FetchSection(uint32_t uid, const std::string& section, size_t maxBytes, std::string* bytes,
                    MailError* error);
  const std::string& Host() const { return m_strHost; }

 private:
  bool Failed(int code, const std::string& what, MailError* error);

  mailimap* m_pImap = nullptr;
  int m_nTimeout;
  bool m_bCondstore = false;
  bool m_bLoggedIn = false;
  std::string m_strHost;
};
