// The commands with which a sync hands the user's changes to the server: flags set or cleared,
// messages expunged by UID, moved to another mailbox.
#include <libetpan/libetpan.h>
#include <poll.h>

#include "platform/mail/imap_connection.h"

namespace {
// Adds each UID singly, so order and gaps do not matter. The caller frees the set.
mailimap_set* SetOfUids(const std::vector<uint32_t>& uids) {
  mailimap_set* set = mailimap_set_new_empty();
  for (uint32_t uid : uids) mailimap_set_add_single(set, uid);
  return set;
}

mailimap_flag* FlagNamed(ImapFlag flag) {
  return flag == ImapFlag::Seen ? mailimap_flag_new_seen() : mailimap_flag_new_deleted();
}
}  // namespace

// Adds or removes one flag on the given messages. The silent form asks the server not to send the
// new flags back. An empty list succeeds without a command, as IMAP has no way to write an empty
// set.
bool CImapConnection::StoreFlag(const std::vector<uint32_t>& uids, ImapFlag flag, bool set,
                                MailError* error) {
  if (uids.empty()) return true;
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  mailimap_flag_list_add(flags, FlagNamed(flag));
  mailimap_store_att_flags* change = set ? mailimap_store_att_flags_new_add_flags_silent(flags)
                                         : mailimap_store_att_flags_new_remove_flags_silent(flags);
  mailimap_set* which = SetOfUids(uids);
  int r = mailimap_uid_store(m_pImap, which, change);
  mailimap_set_free(which);
  // Frees the flag list and the flag inside it too, so neither is freed separately.
  mailimap_store_att_flags_free(change);
  return r == MAILIMAP_NO_ERROR || Failed(r, "changing flags", error);
}

// With UIDPLUS only those messages go; without it every message marked deleted does, which
// is what a user who deleted them meant.
bool CImapConnection::Expunge(const std::vector<uint32_t>& uids, MailError* error) {
  if (uids.empty()) return true;
  // Both forms of expunge remove only messages marked deleted, so the mark has to be set first; if
  // that fails, nothing is expunged.
  if (!StoreFlag(uids, ImapFlag::Deleted, true, error)) return false;
  int r;
  if (mailimap_has_extension(m_pImap, "UIDPLUS")) {
    mailimap_set* which = SetOfUids(uids);
    r = mailimap_uid_expunge(m_pImap, which);
    mailimap_set_free(which);
  } else {
    r = mailimap_expunge(m_pImap);
  }
  return r == MAILIMAP_NO_ERROR || Failed(r, "removing messages", error);
}

// Uses MOVE where the server has it, else copies and then expunges the originals. A failed copy
// returns before the expunge, so the originals stay. If the expunge fails after a good copy, the
// messages are in both mailboxes and the result is false.
bool CImapConnection::Move(const std::vector<uint32_t>& uids, const std::string& mailbox,
                           MailError* error) {
  if (uids.empty()) return true;
  mailimap_set* which = SetOfUids(uids);
  int r = mailimap_has_extension(m_pImap, "MOVE")
              ? mailimap_uid_move(m_pImap, which, mailbox.c_str())
              : mailimap_uid_copy(m_pImap, which, mailbox.c_str());
  bool moved = mailimap_has_extension(m_pImap, "MOVE");
  mailimap_set_free(which);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "moving messages to " + mailbox, error);
  return moved || Expunge(uids, error);
}

// Waits in IDLE until the server sends something, stopFd becomes readable or waitMs runs out; a
// negative waitMs sets no time limit. *changed tells only that something arrived, not what, and
// stays false after a stop or a timeout.
bool CImapConnection::Idle(int stopFd, int waitMs, const std::function<void()>& onWaiting,
                           bool* changed, MailError* error) {
  *changed = false;
  if (!mailimap_has_idle(m_pImap)) {
    error->Set(MailFailure::Refused, m_strHost + " offers no IDLE");
    return false;
  }
  int r = mailimap_idle(m_pImap);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "waiting for new mail", error);
  // Called once the server has accepted IDLE, so the caller knows that the waiting has really
  // begun.
  if (onWaiting) onWaiting();
  // What came with the server's answer is read already; else the socket is watched.
  if (m_pImap->imap_stream->read_buffer_len > 0) {
    *changed = true;
  } else {
    pollfd fds[2] = {{mailimap_idle_get_fd(m_pImap), POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready = poll(fds, 2, waitMs);
    *changed = ready > 0 && fds[0].revents != 0;
  }
  // IDLE has to be ended before another command can be sent on this connection, so this runs
  // whatever woke the poll.
  r = mailimap_idle_done(m_pImap);
  return r == MAILIMAP_NO_ERROR || Failed(r, "waiting for new mail", error);
}

// Like renaming and deleting below, this is a single command; a refusal, such as for a name
// already taken, comes back through Failed with the server's own words.
bool CImapConnection::CreateMailbox(const std::string& mailbox, MailError* error) {
  int r = mailimap_create(m_pImap, mailbox.c_str());
  return r == MAILIMAP_NO_ERROR || Failed(r, "making the mailbox " + mailbox, error);
}

bool CImapConnection::RenameMailbox(const std::string& from, const std::string& to,
                                    MailError* error) {
  int r = mailimap_rename(m_pImap, from.c_str(), to.c_str());
  return r == MAILIMAP_NO_ERROR || Failed(r, "renaming the mailbox " + from, error);
}

bool CImapConnection::DeleteMailbox(const std::string& mailbox, MailError* error) {
  int r = mailimap_delete(m_pImap, mailbox.c_str());
  return r == MAILIMAP_NO_ERROR || Failed(r, "deleting the mailbox " + mailbox, error);
}
