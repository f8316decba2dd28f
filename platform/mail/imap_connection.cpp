/*
 * Carries one IMAP session over libetpan: connects, secures and logs in, then lists and selects
 * mailboxes and fetches or appends messages. Open must succeed before the other calls, and Select
 * must precede the fetches, because UIDs count only within the selected mailbox. A failed command
 * goes through Failed, which separates a broken connection from a refusal. Replies are copied into
 * plain structs and strings, and libetpan's lists are freed before each call returns.
 */
#include "platform/mail/imap_connection.h"

#include <libetpan/libetpan.h>

#include <cstdlib>
#include <cstring>

#include "platform/mail/stream_tls.h"

namespace {

// A message without flags may have no list at all, which counts as unseen. fl_flag is looked at
// only for the OTHER kind, since \Recent is reported as a kind of its own.
bool IsSeen(mailimap_msg_att_dynamic* dynamic) {
  if (!dynamic || !dynamic->att_list) return false;
  for (clistiter* it = clist_begin(dynamic->att_list); it; it = clist_next(it)) {
    auto* flag = static_cast<mailimap_flag_fetch*>(clist_content(it));
    if (flag->fl_type == MAILIMAP_FLAG_FETCH_OTHER && flag->fl_flag &&
        flag->fl_flag->fl_type == MAILIMAP_FLAG_SEEN)
      return true;
  }
  return false;
}

// Walks one FETCH response item by item.
template <typename Visit>
void ForEachItem(mailimap_msg_att* message, Visit visit) {
  for (clistiter* it = clist_begin(message->att_list); it; it = clist_next(it))
    visit(static_cast<mailimap_msg_att_item*>(clist_content(it)));
}

// Joins runs of neighbouring UIDs into ranges to keep the command short: 3, 4, 5, 9 becomes 3:5
// and 9:9. Unsorted input still names the right messages, only in more ranges.
mailimap_set* SetOf(const std::vector<uint32_t>& uids) {
  mailimap_set* set = mailimap_set_new_empty();
  for (size_t i = 0; i < uids.size();) {
    size_t j = i;
    while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1) ++j;
    mailimap_set_add_interval(set, uids[i], uids[j]);
    i = j + 1;
  }
  return set;
}

// Maps a section name to libetpan's form: "HEADER" is the message header, an empty name the whole
// message, "2" the second part and "2.MIME" that part's MIME header. atoi stops at the dot, so
// "2.MIME" yields 2.
mailimap_section* SectionOf(const std::string& name) {
  if (name == "HEADER") return mailimap_section_new_header();
  if (name.empty()) return mailimap_section_new(nullptr);
  bool mime = name.size() > 5 && name.compare(name.size() - 5, 5, ".MIME") == 0;
  clist* ids = clist_new();
  // Allocated with malloc because libetpan takes over the list and releases its entries with free.
  auto* first = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  *first = static_cast<uint32_t>(std::atoi(name.c_str()));
  clist_append(ids, first);
  mailimap_section_part* part = mailimap_section_part_new(ids);
  return mime ? mailimap_section_new_part_mime(part) : mailimap_section_new_part(part);
}

std::string BodyOf(mailimap_msg_att_item* item) {
  if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC ||
      item->att_data.att_static->att_type != MAILIMAP_MSG_ATT_BODY_SECTION)
    return "";
  mailimap_msg_att_body_section* body = item->att_data.att_static->att_data.att_body_section;
  // Copied by length, so zero bytes within a message survive.
  return body && body->sec_body_part ? std::string(body->sec_body_part, body->sec_length) : "";
}

// Lets callers tell an empty body from an item that is no body, since BodyOf returns an empty
// string for both.
bool IsBody(mailimap_msg_att_item* item) {
  return item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC &&
         item->att_data.att_static->att_type == MAILIMAP_MSG_ATT_BODY_SECTION;
}
}  // namespace

CImapConnection::CImapConnection(int timeoutSeconds) : m_nTimeout(timeoutSeconds) {}

CImapConnection::~CImapConnection() {
  // m_pImap is null when Open was never called or could not allocate the session.
  if (!m_pImap) return;
  if (m_bLoggedIn) mailimap_logout(m_pImap);
  mailimap_free(m_pImap);
}

bool CImapConnection::Failed(int code, const std::string& what, MailError* error) {
  // After these errors the replies can no longer be matched to commands, so the session counts as
  // lost. Clearing m_bLoggedIn keeps the destructor from sending a logout over it.
  if (code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_PARSE ||
      code == MAILIMAP_ERROR_FATAL) {
    m_bLoggedIn = false;
    error->Set(MailFailure::Dropped, "the connection to " + m_strHost + " broke (" + what + ")");
  } else {
    // The server's own text is appended when there is one, as it often names the reason.
    std::string said = m_pImap && m_pImap->imap_response ? m_pImap->imap_response : "";
    error->Set(MailFailure::Refused,
               what + " refused by " + m_strHost + (said.empty() ? std::string() : ": " + said));
  }
  // The constant false lets callers write "return Failed(...)" or "r == MAILIMAP_NO_ERROR ||
  // Failed(...)".
  return false;
}

bool CImapConnection::Open(const AccountServers& servers, const std::string& password,
                           MailError* error) {
  const MailServer& server = servers.imap;
  m_strHost = server.strHost;
  std::string where = server.strHost + ":" + std::to_string(server.nPort);
  m_pImap = mailimap_new(0, nullptr);
  if (!m_pImap) {
    error->Set(MailFailure::Store, "out of memory");
    return false;
  }
  // Set before connecting, so that the connection attempt is bounded as well.
  mailimap_set_timeout(m_pImap, m_nTimeout);
  // The callback takes its argument as a non-const pointer, hence a writable copy with its own
  // terminator. It has to outlive both the TLS connect and the STARTTLS call below.
  std::vector<char> name(server.strHost.begin(), server.strHost.end());
  name.push_back('\0');
  uint16_t port = static_cast<uint16_t>(server.nPort);
  int r = server.security == MailSecurity::Tls
              ? mailimap_ssl_connect_with_callback(m_pImap, server.strHost.c_str(), port,
                                                   SetStreamServerName, name.data())
              : mailimap_socket_connect(m_pImap, server.strHost.c_str(), port);
  // A good connect normally reports NON_AUTHENTICATED, since the greeting has come but no login
  // has happened; testing for NO_ERROR alone would turn it away.
  if (r != MAILIMAP_NO_ERROR_NON_AUTHENTICATED && r != MAILIMAP_NO_ERROR) {
    error->Set(MailFailure::Unreachable, "cannot reach " + where);
    return false;
  }
  if (server.security == MailSecurity::StartTls) {
    r = mailimap_socket_starttls_with_callback(m_pImap, SetStreamServerName, name.data());
    if (r != MAILIMAP_NO_ERROR) {
      error->Set(MailFailure::Unreachable, where + " offers no STARTTLS");
      return false;
    }
  }
  // Must stay after the TLS handshake and before the login, because the next command sends the
  // password.
  if (!CheckStreamCertificate(m_pImap->imap_stream, server, servers, error)) return false;
  r = mailimap_login(m_pImap, servers.strUser.c_str(), password.c_str());
  if (r == MAILIMAP_ERROR_LOGIN) {
    error->Set(MailFailure::Login, "wrong user name or password for " + where);
    return false;
  }
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "the login", error);
  // From here on the destructor logs out, even if the capability request below fails.
  m_bLoggedIn = true;
  mailimap_capability_data* caps = nullptr;
  // Asked after the login, as a server may announce more to a logged-in user. The returned list is
  // not used here; the extension checks ask the session instead.
  r = mailimap_capability(m_pImap, &caps);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "the capability list", error);
  mailimap_capability_data_free(caps);
  m_bCondstore = mailimap_has_condstore(m_pImap) != 0;
  return true;
}

bool CImapConnection::List(std::vector<Mailbox>* mailboxes, MailError* error) {
  clist* list = nullptr;
  // An empty reference with "*" matches mailboxes at every depth of the hierarchy.
  int r = mailimap_list(m_pImap, "", "*", &list);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "the mailbox list", error);
  for (clistiter* it = clist_begin(list); it; it = clist_next(it)) {
    auto* entry = static_cast<mailimap_mailbox_list*>(clist_content(it));
    Mailbox box;
    box.strName = entry->mb_name;
    box.cDelimiter = entry->mb_delimiter;
    if (mailimap_mbx_list_flags* flags = entry->mb_flag) {
      // Noselect can arrive as this dedicated flag or as an extension flag by name, so both places
      // are checked.
      box.bNoSelect = flags->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG &&
                      flags->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT;
      for (clistiter* f = clist_begin(flags->mbf_oflags); f; f = clist_next(f)) {
        auto* flag = static_cast<mailimap_mbx_list_oflag*>(clist_content(f));
        if (flag->of_type != MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT || !flag->of_flag_ext) continue;
        std::string text = flag->of_flag_ext;
        // Flag names carry a backslash on the wire; "\Sent" becomes "Sent" before it is compared
        // or kept.
        if (!text.empty() && text[0] == '\\') text.erase(0, 1);
        if (strcasecmp(text.c_str(), "Noselect") == 0 ||
            strcasecmp(text.c_str(), "NonExistent") == 0)
          box.bNoSelect = true;
        else if (box.strSpecialUse.empty())
          box.strSpecialUse = text;
      }
    }
    mailboxes->push_back(box);
  }
  mailimap_list_result_free(list);
  return true;
}

// Opens the mailbox and reports its counters. Without CONDSTORE nHighestModSeq is 0, the value for
// which ListMessages leaves out its change filter. Counters the session has no information on are
// 0 as well.
bool CImapConnection::Select(const std::string& mailbox, Selected* selected, MailError* error) {
  uint64_t modseq = 0;
  int r = m_bCondstore ? mailimap_select_condstore(m_pImap, mailbox.c_str(), &modseq)
                       : mailimap_select(m_pImap, mailbox.c_str());
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "opening the mailbox " + mailbox, error);
  mailimap_selection_info* info = m_pImap->imap_selection_info;
  selected->nUidValidity = info ? info->sel_uidvalidity : 0;
  selected->nUidNext = info ? info->sel_uidnext : 0;
  selected->nExists = info ? info->sel_exists : 0;
  selected->nHighestModSeq = modseq;
  return true;
}

// Lists UID, seen flag and size of the messages from firstUid upwards, without their content. A
// nonzero changedSince narrows this to messages whose modification sequence is higher. Entries are
// appended to what *listed already holds.
bool CImapConnection::ListMessages(uint32_t firstUid, uint64_t changedSince,
                                   std::vector<Listed>* listed, MailError* error) {
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_rfc822_size());
  // An upper end of 0 stands for "*", the last message. With firstUid 120 and a highest UID of 100
  // the server still reports 100, which the test at the end of the loop drops.
  mailimap_set* set = mailimap_set_new_interval(firstUid ? firstUid : 1, 0);
  clist* result = nullptr;
  int r = changedSince ? mailimap_uid_fetch_changedsince(m_pImap, set, type, changedSince, &result)
                       : mailimap_uid_fetch(m_pImap, set, type, &result);
  // The request is freed before the result is tested, so a failure leaks neither set nor type.
  mailimap_set_free(set);
  mailimap_fetch_type_free(type);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "the message list", error);
  for (clistiter* it = clist_begin(result); it; it = clist_next(it)) {
    Listed entry;
    ForEachItem(static_cast<mailimap_msg_att*>(clist_content(it)), [&](mailimap_msg_att_item* i) {
      if (i->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
        entry.bSeen = IsSeen(i->att_data.att_dyn);
      } else if (i->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC) {
        mailimap_msg_att_static* s = i->att_data.att_static;
        if (s->att_type == MAILIMAP_MSG_ATT_UID) entry.nUid = s->att_data.att_uid;
        if (s->att_type == MAILIMAP_MSG_ATT_RFC822_SIZE) entry.nSize = s->att_data.att_rfc822_size;
      }
    });
    // "n:*" names the last message even when its UID is below n.
    if (entry.nUid >= firstUid && entry.nUid) listed->push_back(entry);
  }
  mailimap_fetch_list_free(result);
  return true;
}

// Fetches complete messages with their seen flag. A UID no longer in the mailbox is simply absent
// from the reply, so callers must match results by nUid and not by position or count.
bool CImapConnection::FetchWhole(const std::vector<uint32_t>& uids, std::vector<Fetched>* fetched,
                                 MailError* error) {
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
  // The peek form leaves the seen flag alone; a plain body fetch would mark each message as read
  // on the server.
  mailimap_fetch_type_new_fetch_att_list_add(
      type, mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
  mailimap_set* set = SetOf(uids);
  clist* result = nullptr;
  int r = mailimap_uid_fetch(m_pImap, set, type, &result);
  mailimap_set_free(set);
  mailimap_fetch_type_free(type);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "fetching messages", error);
  for (clistiter* it = clist_begin(result); it; it = clist_next(it)) {
    Fetched entry;
    // Kept beside strBytes so that a message with an empty body still counts as fetched.
    bool hasBody = false;
    ForEachItem(static_cast<mailimap_msg_att*>(clist_content(it)), [&](mailimap_msg_att_item* i) {
      if (i->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) entry.bSeen = IsSeen(i->att_data.att_dyn);
      if (i->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC &&
          i->att_data.att_static->att_type == MAILIMAP_MSG_ATT_UID)
        entry.nUid = i->att_data.att_static->att_data.att_uid;
      if (IsBody(i)) {
        entry.strBytes = BodyOf(i);
        hasBody = true;
      }
    });
    // A response of flags alone (another client's change) carries no message.
    if (entry.nUid && hasBody) fetched->push_back(std::move(entry));
  }
  mailimap_fetch_list_free(result);
  return true;
}

// Fetches at most maxBytes from the start of one section, cutting off the rest; maxBytes has to
// fit in 32 bits. If the reply holds no body, the result is still true and *bytes keeps its old
// content, so callers should pass an empty string.
bool CImapConnection::FetchSection(uint32_t uid, const std::string& section, size_t maxBytes,
                                   std::string* bytes, MailError* error) {
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  mailimap_fetch_type_new_fetch_att_list_add(
      type, mailimap_fetch_att_new_body_peek_section_partial(SectionOf(section), 0,
                                                             static_cast<uint32_t>(maxBytes)));
  mailimap_set* set = mailimap_set_new_single(uid);
  clist* result = nullptr;
  int r = mailimap_uid_fetch(m_pImap, set, type, &result);
  mailimap_set_free(set);
  mailimap_fetch_type_free(type);
  if (r != MAILIMAP_NO_ERROR) return Failed(r, "fetching a message part", error);
  for (clistiter* it = clist_begin(result); it; it = clist_next(it))
    ForEachItem(static_cast<mailimap_msg_att*>(clist_content(it)), [&](mailimap_msg_att_item* i) {
      if (IsBody(i)) *bytes = BodyOf(i);
    });
  mailimap_fetch_list_free(result);
  return true;
}

// Stores a message already marked as seen, so a sent copy does not show up as unread. With UIDPLUS
// the server tells which UID the copy got; otherwise both numbers stay 0, meaning that the UID is
// not known.
bool CImapConnection::Append(const std::string& mailbox, const std::string& bytes,
                             uint32_t* uidValidity, uint32_t* uid, MailError* error) {
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  mailimap_flag_list_add(flags, mailimap_flag_new_seen());
  *uidValidity = 0;
  *uid = 0;
  int r =
      mailimap_has_extension(m_pImap, "UIDPLUS")
          ? mailimap_uidplus_append(m_pImap, mailbox.c_str(), flags, nullptr, bytes.data(),
                                    bytes.size(), uidValidity, uid)
          : mailimap_append(m_pImap, mailbox.c_str(), flags, nullptr, bytes.data(), bytes.size());
  mailimap_flag_list_free(flags);
  return r == MAILIMAP_NO_ERROR || Failed(r, "keeping the sent message in " + mailbox, error);
}
