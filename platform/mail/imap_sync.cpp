#include "platform/mail/imap_sync.h"

#include <strings.h>

#include <algorithm>
#include <set>

#include "platform/import/mail_parse.h"
#include "platform/mail/mailbox_name.h"
#include "platform/mapi/store_ops.h"

namespace {
constexpr size_t kBatchMessages = 100;
constexpr size_t kBatchBytes = 4u << 20;
constexpr size_t kTextPartBound = 1u << 20;
// The Internet message identifier, kept as an import keeps it.
constexpr ULONG kTagInternetMessageId = 0x1035001Fu;
const char kPartialNote[] =
    "\n\n[This message is larger than 10 MB: only its headers and its text were downloaded.]";

bool Is(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

int RoleOfSpecialUse(const std::string& use) {
  if (Is(use, "Sent")) return kRoleSentItems;
  if (Is(use, "Drafts")) return kRoleDrafts;
  if (Is(use, "Trash")) return kRoleDeletedItems;
  return kRoleUser;
}

// Servers without special-use attributes name these mailboxes in the usual ways.
int RoleOfUsualName(const std::string& name) {
  for (const char* sent : {"Sent", "Sent Items", "Sent Messages", "Sent Mail"})
    if (Is(name, sent)) return kRoleSentItems;
  for (const char* drafts : {"Drafts", "Draft"})
    if (Is(name, drafts)) return kRoleDrafts;
  for (const char* trash : {"Trash", "Deleted Items", "Deleted Messages", "Deleted"})
    if (Is(name, trash)) return kRoleDeletedItems;
  return kRoleUser;
}

int Depth(const CImapConnection::Mailbox& box) {
  return box.cDelimiter
             ? static_cast<int>(std::count(box.strName.begin(), box.strName.end(), box.cDelimiter))
             : 0;
}

std::string ParentOf(const CImapConnection::Mailbox& box) {
  size_t at = box.cDelimiter ? box.strName.rfind(box.cDelimiter) : std::string::npos;
  return at == std::string::npos ? std::string() : box.strName.substr(0, at);
}

std::string LeafOf(const CImapConnection::Mailbox& box) {
  size_t at = box.cDelimiter ? box.strName.rfind(box.cDelimiter) : std::string::npos;
  return at == std::string::npos ? box.strName : box.strName.substr(at + 1);
}

// Whether the top header of a message says it is made of parts.
bool IsMultipart(const std::string& header) {
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    std::string line = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.size() > 13 && strncasecmp(line.c_str(), "content-type:", 13) == 0) {
      size_t type = line.find_first_not_of(" \t", 13);
      return type != std::string::npos && strncasecmp(line.c_str() + type, "multipart/", 10) == 0;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// The header without its Content-* fields (and their folded lines), and without the blank line
// that ends it.
std::string WithoutMimeFields(const std::string& header) {
  std::string kept;
  bool skipping = false;
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    size_t next = end == std::string::npos ? header.size() : end + 1;
    std::string line = header.substr(at, next - at);
    at = next;
    if (line == "\r\n" || line == "\n") break;
    bool folded = line[0] == ' ' || line[0] == '\t';
    if (!folded) skipping = strncasecmp(line.c_str(), "content-", 8) == 0;
    if (!skipping) kept += line;
  }
  return kept;
}

std::vector<PropVal> PropsOf(const ImportedMail& mail, bool seen, size_t size) {
  std::vector<PropVal> props = {
      PropVal::Text(PR_SENDER_NAME_W, mail.strSenderName),
      PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, mail.strSenderAddress),
      PropVal::Text(PR_SUBJECT_W, mail.strSubject),
      PropVal::Text(PR_BODY_W, mail.strBody),
      PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.Note"),
      PropVal::Long(PR_MESSAGE_DELIVERY_TIME, mail.nTime),
      PropVal::Long(PR_MESSAGE_FLAGS, seen ? MSGFLAG_READ : 0),
      PropVal::Long(PR_MSG_STATUS, 0),
      PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(size)),
  };
  if (!mail.strMessageId.empty())
    props.push_back(PropVal::Text(kTagInternetMessageId, mail.strMessageId));
  return props;
}

ImportedMail Parse(const std::string& bytes, bool seen) {
  MailSourceFacts facts;
  facts.nFallbackTime = FileTimeNow();
  facts.nReadState = seen ? 1 : 0;
  ImportedMail mail;
  std::string why;
  if (!ParseMailMessage(bytes.data(), bytes.size(), facts, &mail, &why)) {
    // Kept all the same, so that it is not fetched again at every sync.
    mail = ImportedMail();
    mail.strSubject = "(a message that cannot be read)";
    mail.strBody = why;
    mail.nTime = facts.nFallbackTime;
    mail.bRead = seen;
  }
  return mail;
}

HRESULT StoreMessage(CStoreDb& db, int64_t folderId, uint32_t uid, const ImportedMail& mail,
                     bool seen, size_t size) {
  int64_t id = 0;
  HRESULT hr = InsertMessage(db, folderId, PropsOf(mail, seen, size), &id);
  return FAILED(hr) ? hr : SaveImapMessage(db, folderId, uid, id, seen);
}
}  // namespace

bool CImapSync::StoreFailed(HRESULT hr, MailError* error) {
  error->Set(MailFailure::Store, hr == MAPI_E_BUSY ? "the message store stays locked"
                                                   : "the message store cannot keep the mail");
  return false;
}

bool CImapSync::Stopped(MailError* error) {
  if (!m_pStop || !m_pStop->load()) return false;
  error->Set(MailFailure::Dropped, "the sync was stopped");
  return true;
}

bool CImapSync::Run(SyncCounts* counts, MailError* error) {
  std::vector<ImapFolderPlace> places;
  if (!SyncFolders(&places, counts, error)) return false;
  // Every move and deletion first, so that no mailbox is read before what was moved into it.
  for (const ImapFolderPlace& place : places) {
    if (!HasImapMovesOrRemovals(m_db, place.nFolderId)) continue;
    CImapConnection::Selected sel;
    if (Stopped(error) || !m_imap.Select(place.strMailbox, &sel, error)) return false;
    if (sel.nUidValidity != place.nUidValidity) continue;  // read anew below
    std::map<uint32_t, ImapMessagePlace> known = LoadImapMessages(m_db, place.nFolderId);
    if (!PushRemovalsAndMoves(place, &known, counts, error)) return false;
  }
  for (const ImapFolderPlace& place : places)
    if (Stopped(error) || !SyncMailbox(place, counts, error)) return false;
  return true;
}

bool CImapSync::RunMailbox(const std::string& mailbox, SyncCounts* counts, MailError* error) {
  for (const ImapFolderPlace& place : LoadImapFolders(m_db, m_nStoreId))
    if (place.strMailbox == mailbox) return SyncMailbox(place, counts, error);
  return Run(counts, error);
}

int64_t CImapSync::FolderForMailbox(const CImapConnection::Mailbox& box, int role,
                                    const std::vector<ImapFolderPlace>& mapped, bool* made) {
  *made = false;
  if (role != kRoleUser) return FolderOfRole(m_db, m_nStoreId, role);
  int64_t parent = FolderOfRole(m_db, m_nStoreId, kRoleSubtree);
  std::string parentName = ParentOf(box);
  for (const ImapFolderPlace& place : mapped)
    if (!parentName.empty() && place.strMailbox == parentName) parent = place.nFolderId;
  std::string name = DecodeMailboxName(LeafOf(box));
  int64_t id = 0;
  HRESULT hr = CreateFolder(m_db, parent, name, false, &id);
  if (SUCCEEDED(hr)) {
    *made = true;
    return id;
  }
  if (hr != MAPI_E_COLLISION) return 0;
  // A folder of that name made here before: taken, unless it is one of the account's own
  // (the Outbox stays local) or already stands for another mailbox.
  for (const FolderInfo& child : ChildFolders(m_db, parent)) {
    if (child.strName != name || child.nRole != kRoleUser) continue;
    for (const ImapFolderPlace& place : mapped)
      if (place.nFolderId == child.nId) return 0;
    return child.nId;
  }
  return 0;
}

bool CImapSync::SyncFolders(std::vector<ImapFolderPlace>* places, SyncCounts* counts,
                            MailError* error) {
  std::vector<CImapConnection::Mailbox> boxes;
  if (!m_imap.List(&boxes, error)) return false;
  if (!PushFolderChanges(&boxes, counts, error)) return false;
  // Parents before their children.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const auto& a, const auto& b) { return Depth(a) < Depth(b); });
  std::map<std::string, int> roles;
  std::set<int> claimed;
  for (const auto& box : boxes) {
    int role = Is(box.strName, "INBOX") ? kRoleInbox : RoleOfSpecialUse(box.strSpecialUse);
    if (role != kRoleUser && !claimed.count(role)) {
      roles[box.strName] = role;
      claimed.insert(role);
    }
  }
  for (const auto& box : boxes) {
    int role = Depth(box) == 0 ? RoleOfUsualName(box.strName) : kRoleUser;
    if (role != kRoleUser && !claimed.count(role) && !roles.count(box.strName)) {
      roles[box.strName] = role;
      claimed.insert(role);
    }
  }
  std::vector<ImapFolderPlace> known = LoadImapFolders(m_db, m_nStoreId);
  std::vector<ImapFolderPlace> mapped;
  std::set<std::string> listed;
  for (const auto& box : boxes) {
    listed.insert(box.strName);
    auto it = std::find_if(known.begin(), known.end(),
                           [&](const ImapFolderPlace& p) { return p.strMailbox == box.strName; });
    FolderInfo folder;
    if (it != known.end() && LoadFolder(m_db, it->nFolderId, &folder)) {
      mapped.push_back(*it);
      if (!box.bNoSelect) places->push_back(*it);
      continue;
    }
    int role = roles.count(box.strName) ? roles[box.strName] : kRoleUser;
    bool made = false;
    int64_t folderId = FolderForMailbox(box, role, mapped, &made);
    if (!folderId) continue;  // no folder can stand for it: left on the server alone
    ImapFolderPlace place{folderId, box.strName, 0, 0};
    HRESULT hr = SaveImapFolder(m_db, m_nStoreId, place);
    if (FAILED(hr)) return StoreFailed(hr, error);
    if (made) ++counts->nFoldersMade;
    mapped.push_back(place);
    if (!box.bNoSelect) places->push_back(place);
  }
  for (const ImapFolderPlace& place : known)
    if (!listed.count(place.strMailbox) && !RemoveMailbox(place, counts, error)) return false;
  return true;
}

// The mailbox a folder of the user's own stands for: its parent's mailbox and its name.
std::string CImapSync::MailboxFor(const FolderInfo& folder,
                                  const std::vector<ImapFolderPlace>& places, char delimiter) {
  std::string name = EncodeMailboxName(folder.strName);
  for (const ImapFolderPlace& place : places)
    if (place.nFolderId == folder.nParentId) return place.strMailbox + delimiter + name;
  return name;
}

// Folders the user deleted, renamed or made go to the server before its mailboxes are mapped:
// deleted mailboxes first (children before parents), then renames, then new mailboxes.
bool CImapSync::PushFolderChanges(std::vector<CImapConnection::Mailbox>* boxes, SyncCounts* counts,
                                  MailError* error) {
  char delimiter = '/';
  for (const auto& box : *boxes)
    if (box.cDelimiter) delimiter = box.cDelimiter;
  auto listed = [boxes](const std::string& name) {
    return std::find_if(boxes->begin(), boxes->end(),
                        [&](const CImapConnection::Mailbox& b) { return b.strName == name; });
  };
  for (const std::string& name : LoadRemovedMailboxes(m_db, m_nStoreId)) {
    auto box = listed(name);
    if (box != boxes->end()) {
      if (!m_imap.DeleteMailbox(name, error)) return false;
      boxes->erase(box);
      ++counts->nChangesSent;
    }
    HRESULT hr = ForgetRemovedMailbox(m_db, m_nStoreId, name);
    if (FAILED(hr)) return StoreFailed(hr, error);
  }
  int64_t root = FolderOfRole(m_db, m_nStoreId, kRoleSubtree);
  std::vector<FolderNode> nodes;
  if (FAILED(FolderSubtree(m_db, root, &nodes))) return StoreFailed(MAPI_E_CORRUPT_STORE, error);
  int hidden = -1;  // the search folders stay on this computer
  for (const FolderNode& node : nodes) {
    if (hidden >= 0 && node.nDepth > hidden) continue;
    hidden = node.info.nRole == kRoleSearchRoot ? node.nDepth : -1;
    if (hidden >= 0 || node.info.nRole != kRoleUser) continue;
    std::vector<ImapFolderPlace> places = LoadImapFolders(m_db, m_nStoreId);
    std::string wanted = MailboxFor(node.info, places, delimiter);
    auto place = std::find_if(places.begin(), places.end(), [&](const ImapFolderPlace& p) {
      return p.nFolderId == node.info.nId;
    });
    if (place == places.end()) {
      // A folder the parent of which has no mailbox (the Outbox) stays on this computer.
      bool parentMapped = node.info.nParentId == root ||
                          std::any_of(places.begin(), places.end(), [&](const ImapFolderPlace& p) {
                            return p.nFolderId == node.info.nParentId;
                          });
      if (!parentMapped) continue;
      if (listed(wanted) == boxes->end()) {
        if (!m_imap.CreateMailbox(wanted, error)) return false;
        boxes->push_back({wanted, delimiter, false, ""});
        ++counts->nChangesSent;
      }
      HRESULT hr = SaveImapFolder(m_db, m_nStoreId, {node.info.nId, wanted, 0, 0});
      if (FAILED(hr)) return StoreFailed(hr, error);
      continue;
    }
    if (place->strMailbox == wanted || listed(place->strMailbox) == boxes->end()) continue;
    std::string old = place->strMailbox;
    if (!m_imap.RenameMailbox(old, wanted, error)) return false;
    ++counts->nChangesSent;
    // The server renames the mailboxes below it with it.
    for (ImapFolderPlace p : places) {
      bool below = p.strMailbox.compare(0, old.size() + 1, old + delimiter) == 0;
      if (p.strMailbox != old && !below) continue;
      p.strMailbox = wanted + p.strMailbox.substr(old.size());
      HRESULT hr = SaveImapFolder(m_db, m_nStoreId, p);
      if (FAILED(hr)) return StoreFailed(hr, error);
    }
    for (auto& box : *boxes) {
      bool below = box.strName.compare(0, old.size() + 1, old + delimiter) == 0;
      if (box.strName == old || below) box.strName = wanted + box.strName.substr(old.size());
    }
  }
  return true;
}

// A mailbox gone from the server takes its messages with it; a folder made for it goes too.
bool CImapSync::RemoveMailbox(const ImapFolderPlace& place, SyncCounts* counts, MailError* error) {
  std::vector<int64_t> ids;
  for (const auto& entry : LoadImapMessages(m_db, place.nFolderId))
    ids.push_back(entry.second.nMessageId);
  HRESULT hr = DeleteStoredMessages(m_db, ids);
  if (FAILED(hr)) return StoreFailed(hr, error);
  counts->nMessagesRemoved += static_cast<long long>(ids.size());
  // Forgotten first: the server deleted the mailbox, nothing is to be deleted there again.
  hr = ForgetImapFolder(m_db, place.nFolderId);
  if (FAILED(hr)) return StoreFailed(hr, error);
  FolderInfo folder;
  if (LoadFolder(m_db, place.nFolderId, &folder) && folder.nRole == kRoleUser) {
    // The folders below it go too, but their mailboxes may well stay on the server: they are
    // forgotten, not deleted there, and come again as folders of their own.
    std::vector<FolderNode> below;
    if (FAILED(FolderSubtree(m_db, folder.nId, &below)))
      return StoreFailed(MAPI_E_CORRUPT_STORE, error);
    for (const FolderNode& node : below) {
      hr = ForgetImapFolder(m_db, node.info.nId);
      if (FAILED(hr)) return StoreFailed(hr, error);
    }
    hr = DeleteFolder(m_db, folder.nParentId, folder.nId, DEL_FOLDERS | DEL_MESSAGES);
    if (FAILED(hr)) return StoreFailed(hr, error);
    ++counts->nFoldersRemoved;
  }
  return true;
}

bool CImapSync::SyncMailbox(ImapFolderPlace place, SyncCounts* counts, MailError* error) {
  CImapConnection::Selected sel;
  if (!m_imap.Select(place.strMailbox, &sel, error)) return false;
  if (place.nUidValidity && sel.nUidValidity != place.nUidValidity) {
    // The mailbox was made anew: its old UIDs name nothing any more.
    std::vector<int64_t> ids;
    for (const auto& entry : LoadImapMessages(m_db, place.nFolderId))
      ids.push_back(entry.second.nMessageId);
    HRESULT hr = DeleteStoredMessages(m_db, ids);
    // What the user deleted there names nothing on the new mailbox either.
    if (SUCCEEDED(hr))
      hr = ForgetImapRemoved(m_db, place.nFolderId, LoadImapRemoved(m_db, place.nFolderId));
    if (FAILED(hr)) return StoreFailed(hr, error);
    counts->nMessagesRemoved += static_cast<long long>(ids.size());
    place.nHighestModSeq = 0;
  }
  bool sameMailbox = place.nUidValidity == sel.nUidValidity;
  std::map<uint32_t, ImapMessagePlace> known = LoadImapMessages(m_db, place.nFolderId);
  // The user's deletions and moves first, so that what the server lists next is what stays.
  if (sameMailbox && !PushRemovalsAndMoves(place, &known, counts, error)) return false;
  bool readChanged = false;
  for (const auto& entry : known)
    readChanged = readChanged || entry.second.bRead != entry.second.bSeen;
  if (sameMailbox && m_imap.HasCondstore() && place.nHighestModSeq &&
      sel.nHighestModSeq == place.nHighestModSeq && !readChanged)
    return true;  // nothing at all changed since the last sync
  if (!sameMailbox) {
    place.nUidValidity = sel.nUidValidity;
    HRESULT hr = SaveImapFolder(m_db, m_nStoreId, place);
    if (FAILED(hr)) return StoreFailed(hr, error);
  }
  ++counts->nMailboxesRead;
  bool changesOnly = sameMailbox && m_imap.HasCondstore() && place.nHighestModSeq;
  std::vector<CImapConnection::Listed> listed;
  if (!m_imap.ListMessages(1, changesOnly ? place.nHighestModSeq : 0, &listed, error)) return false;
  std::vector<CImapConnection::Listed> fresh;
  for (const auto& entry : listed)
    if (!known.count(entry.nUid)) fresh.push_back(entry);
  // Changes alone cannot tell of removals: when the count says some went, all UIDs are read.
  if (changesOnly && sel.nExists != known.size() + fresh.size()) {
    changesOnly = false;
    listed.clear();
    if (!m_imap.ListMessages(1, 0, &listed, error)) return false;
  }
  if (!changesOnly) {
    std::set<uint32_t> present;
    for (const auto& entry : listed) present.insert(entry.nUid);
    std::vector<int64_t> gone;
    for (const auto& entry : known)
      if (!present.count(entry.first)) gone.push_back(entry.second.nMessageId);
    HRESULT hr = DeleteStoredMessages(m_db, gone);
    if (FAILED(hr)) return StoreFailed(hr, error);
    counts->nMessagesRemoved += static_cast<long long>(gone.size());
  }
  if (!ApplyFlags(place, listed, known, counts, error)) return false;
  if (!FetchNew(place.nFolderId, fresh, counts, error)) return false;
  place.nHighestModSeq = sel.nHighestModSeq;
  HRESULT hr = SaveImapFolder(m_db, m_nStoreId, place);
  return SUCCEEDED(hr) || StoreFailed(hr, error);
}

// The server's \Seen wins where it changed since the last sync; where only the user changed
// it, the change goes to the server.
bool CImapSync::ApplyFlags(const ImapFolderPlace& place,
                           const std::vector<CImapConnection::Listed>& listed,
                           const std::map<uint32_t, ImapMessagePlace>& known, SyncCounts* counts,
                           MailError* error) {
  std::set<uint32_t> serverChanged;
  for (const auto& entry : listed) {
    auto it = known.find(entry.nUid);
    if (it == known.end() || it->second.bSeen == entry.bSeen) continue;
    serverChanged.insert(entry.nUid);
    int64_t id = it->second.nMessageId;
    HRESULT hr = RunWriteTxn(m_db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
      int64_t storeId = 0, folderId = 0;
      std::vector<PropVal> props;
      if (!LoadMessageProps(m_db, id, &storeId, &folderId, &props)) return S_OK;
      LONGLONG flags = 0;
      for (const PropVal& prop : props)
        if (prop.ulTag == PR_MESSAGE_FLAGS) flags = prop.nValue;
      LONGLONG wanted = entry.bSeen ? (flags | MSGFLAG_READ) : (flags & ~MSGFLAG_READ);
      if (wanted != flags) {
        HRESULT update =
            UpdateMessage(m_db, id, {PropVal::Long(PR_MESSAGE_FLAGS, wanted)}, nullptr);
        if (FAILED(update)) return update;
        ++counts->nFlagsChanged;
      }
      return SetImapSeen(m_db, id, entry.bSeen);
    });
    if (FAILED(hr)) return StoreFailed(hr, error);
  }
  return PushFlags(known, serverChanged, place.nFolderId, counts, error);
}

bool CImapSync::PushFlags(const std::map<uint32_t, ImapMessagePlace>& known,
                          const std::set<uint32_t>& serverChanged, int64_t folderId,
                          SyncCounts* counts, MailError* error) {
  std::vector<uint32_t> read, unread;
  std::vector<int64_t> readIds, unreadIds;
  for (const auto& entry : known) {
    const ImapMessagePlace& m = entry.second;
    if (serverChanged.count(entry.first) || m.nLocalFolderId != folderId || m.bRead == m.bSeen)
      continue;
    (m.bRead ? read : unread).push_back(entry.first);
    (m.bRead ? readIds : unreadIds).push_back(m.nMessageId);
  }
  if (!m_imap.StoreFlag(read, ImapFlag::Seen, true, error) ||
      !m_imap.StoreFlag(unread, ImapFlag::Seen, false, error))
    return false;
  HRESULT hr = RunWriteTxn(m_db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    for (int64_t id : readIds)
      if (FAILED(SetImapSeen(m_db, id, true))) return MAPI_E_DISK_ERROR;
    for (int64_t id : unreadIds)
      if (FAILED(SetImapSeen(m_db, id, false))) return MAPI_E_DISK_ERROR;
    return S_OK;
  });
  if (FAILED(hr)) return StoreFailed(hr, error);
  counts->nChangesSent += static_cast<long long>(read.size() + unread.size());
  return true;
}

// Messages the user deleted go from the mailbox; messages put into another folder go to its
// mailbox (or, put into a folder only this computer has, leave the server).
bool CImapSync::PushRemovalsAndMoves(const ImapFolderPlace& place,
                                     std::map<uint32_t, ImapMessagePlace>* known,
                                     SyncCounts* counts, MailError* error) {
  std::vector<uint32_t> removed = LoadImapRemoved(m_db, place.nFolderId);
  if (!m_imap.Expunge(removed, error)) return false;
  HRESULT hr = ForgetImapRemoved(m_db, place.nFolderId, removed);
  if (FAILED(hr)) return StoreFailed(hr, error);
  counts->nChangesSent += static_cast<long long>(removed.size());
  std::vector<ImapFolderPlace> places = LoadImapFolders(m_db, m_nStoreId);
  std::map<int64_t, std::vector<uint32_t>> moves;
  std::vector<uint32_t> leaving;
  for (const auto& entry : *known) {
    if (entry.second.nLocalFolderId == place.nFolderId) continue;
    bool mapped = std::any_of(places.begin(), places.end(), [&](const ImapFolderPlace& p) {
      return p.nFolderId == entry.second.nLocalFolderId;
    });
    if (mapped)
      moves[entry.second.nLocalFolderId].push_back(entry.first);
    else
      leaving.push_back(entry.first);
  }
  if (!PushMoves(moves, known, error) || !m_imap.Expunge(leaving, error)) return false;
  for (uint32_t uid : leaving) {
    hr = ForgetImapMessage(m_db, (*known)[uid].nMessageId);
    if (FAILED(hr)) return StoreFailed(hr, error);
    known->erase(uid);
  }
  for (const auto& move : moves) counts->nChangesSent += static_cast<long long>(move.second.size());
  counts->nChangesSent += static_cast<long long>(leaving.size());
  return true;
}

// A moved message is known again by its Message-ID when its new mailbox is read; one without
// a Message-ID gives way to the server's copy, so that it is never there twice.
bool CImapSync::PushMoves(const std::map<int64_t, std::vector<uint32_t>>& moves,
                          std::map<uint32_t, ImapMessagePlace>* known, MailError* error) {
  std::vector<ImapFolderPlace> places = LoadImapFolders(m_db, m_nStoreId);
  for (const auto& move : moves) {
    std::string mailbox;
    for (const ImapFolderPlace& p : places)
      if (p.nFolderId == move.first) mailbox = p.strMailbox;
    if (!m_imap.Move(move.second, mailbox, error)) return false;
    for (uint32_t uid : move.second) {
      const ImapMessagePlace& m = (*known)[uid];
      HRESULT hr = m.strInternetId.empty() ? DeleteStoredMessages(m_db, {m.nMessageId})
                                           : ForgetImapMessage(m_db, m.nMessageId);
      if (FAILED(hr)) return StoreFailed(hr, error);
      known->erase(uid);
    }
  }
  return true;
}

// New messages in batches of a bounded count and size, each batch one write.
bool CImapSync::FetchNew(int64_t folderId, const std::vector<CImapConnection::Listed>& fresh,
                         SyncCounts* counts, MailError* error) {
  std::map<std::string, int64_t> unplaced;
  if (!fresh.empty()) unplaced = LoadUnplacedMessages(m_db, folderId);
  unplaced.erase("");
  size_t i = 0;
  while (i < fresh.size()) {
    if (Stopped(error)) return false;
    if (fresh[i].nSize > kWholeMessageBound) {
      if (!FetchLarge(folderId, fresh[i], counts, error)) return false;
      ++i;
      continue;
    }
    std::vector<uint32_t> uids;
    size_t bytes = 0;
    while (i < fresh.size() && fresh[i].nSize <= kWholeMessageBound &&
           uids.size() < kBatchMessages &&
           (uids.empty() || bytes + fresh[i].nSize <= kBatchBytes)) {
      uids.push_back(fresh[i].nUid);
      bytes += fresh[i].nSize;
      ++i;
    }
    std::vector<CImapConnection::Fetched> fetched;
    if (!m_imap.FetchWhole(uids, &fetched, error)) return false;
    HRESULT hr = RunWriteTxn(m_db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
      for (const auto& message : fetched) {
        ImportedMail mail = Parse(message.strBytes, message.bSeen);
        // A message the user moved here is the same message, now with its UID here.
        auto moved = unplaced.find(mail.strMessageId);
        HRESULT stored =
            moved != unplaced.end()
                ? SaveImapMessage(m_db, folderId, message.nUid, moved->second, message.bSeen)
                : StoreMessage(m_db, folderId, message.nUid, mail, message.bSeen,
                               message.strBytes.size());
        if (FAILED(stored)) return stored;
        if (moved != unplaced.end()) unplaced.erase(moved);
      }
      return S_OK;
    });
    if (FAILED(hr)) return StoreFailed(hr, error);
    counts->nMessagesIn += static_cast<long long>(fetched.size());
  }
  return true;
}

// Its header and its first part (the text, in a message of parts) within a bound.
bool CImapSync::FetchLarge(int64_t folderId, const CImapConnection::Listed& entry,
                           SyncCounts* counts, MailError* error) {
  std::string header, mime, text;
  if (!m_imap.FetchSection(entry.nUid, "HEADER", kWholeMessageBound, &header, error)) return false;
  bool parts = IsMultipart(header);
  if (parts && !m_imap.FetchSection(entry.nUid, "1.MIME", kTextPartBound, &mime, error))
    return false;
  if (!m_imap.FetchSection(entry.nUid, "1", kTextPartBound, &text, error)) return false;
  // One message of the top header and the first part: the part's own MIME header takes the
  // place of the top one's.
  if (parts && mime.find("\n\n") == std::string::npos && mime.find("\r\n\r\n") == std::string::npos)
    mime += "\r\n";
  ImportedMail mail =
      Parse(parts ? WithoutMimeFields(header) + mime + text : header + text, entry.bSeen);
  mail.strBody += kPartialNote;
  HRESULT hr = RunWriteTxn(m_db, MAPI_E_BUSY, MAPI_E_DISK_ERROR, [&]() -> HRESULT {
    return StoreMessage(m_db, folderId, entry.nUid, mail, entry.bSeen, entry.nSize);
  });
  if (FAILED(hr)) return StoreFailed(hr, error);
  ++counts->nMessagesIn;
  return true;
}
