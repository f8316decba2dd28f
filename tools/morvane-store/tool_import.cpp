// Importing e-mail: one message (an .eml file), an mbox file, or a Maildir tree whose
// Maildir++ subfolders become folders of the account.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/import/mail_parse.h"
#include "platform/import/maildir.h"
#include "platform/import/mbox_reader.h"
#include "platform/import/text_bound.h"
#include "platform/mapi/text.h"
#include "tools/morvane-store/import_progress.h"
#include "tools/morvane-store/import_report.h"
#include "tools/morvane-store/tool_commands.h"

namespace {
// Sniff judges a file by this many bytes at most, so a known header field has to turn up within
// them for the file to count as mail.
constexpr size_t kSniffBytes = 4096;

// Import reads an mbox message by message from the stream, but a single message whole into memory.
// Unknown comes with a reason in words for Refuse.
enum class MailInput { Mbox, Message, Unknown };

// Returns the usage code because the path names the wrong kind of thing. It has to be called
// before the first delivery, or its closing words would be untrue.
int Refuse(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "morvane-store: %s: %s; nothing was imported\n", path.c_str(), why.c_str());
  return kExitUsage;
}

// The lines of the first bytes, each without its end.
std::vector<std::string> HeadLines(const std::string& head, size_t start) {
  std::vector<std::string> lines;
  size_t pos = start;
  while (pos < head.size()) {
    size_t nl = head.find('\n', pos);
    // The last line may be cut where the head ends; its field name still tells.
    std::string line = head.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // Without this break nl + 1 would wrap from npos to 0 and the loop would start over from the
    // beginning of the head.
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// The lowered name of a header field line; empty when the line is none.
std::string FieldName(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':') ++i;
  // The name must run straight up to the colon: "Subject: x" passes, while "Subject : x", ": x"
  // and a line without a colon give an empty name. Bytes from 128 up end the name too, whether
  // char is signed or not, as they fail one of the two range tests.
  if (i == 0 || i >= line.size() || line[i] != ':') return std::string();
  std::string name = line.substr(0, i);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A header block that names at least one field every mail has some of; a note that happens
// to begin with "Word: " is no message.
bool HasMailHeader(const std::vector<std::string>& lines, size_t first) {
  static const char* const kMailFields[] = {
      "from",         "date",        "subject",      "message-id",   "to",     "cc",
      "received",     "return-path", "mime-version", "content-type", "sender", "reply-to",
      "delivered-to", "x-mailer",    "in-reply-to",  "references"};
  // The scan ends at the blank line that closes the header, or at the first line that is neither a
  // field nor a folded one. Fields with other names are passed over, so "X-Note: a" followed by
  // "Subject: b" still gives true.
  for (size_t i = first; i < lines.size() && !lines[i].empty(); ++i) {
    std::string name = FieldName(lines[i]);
    if (name.empty()) {
      if (lines[i][0] == ' ' || lines[i][0] == '\t') continue;  // a folded line
      break;
    }
    for (const char* field : kMailFields)
      if (name == field) return true;
  }
  return false;
}

// What the first bytes of a file say it is; why in words when it is no mail.
MailInput Sniff(const std::string& head, std::string* why) {
  if (head.empty()) {
    *why = "the file is empty";
    return MailInput::Unknown;
  }
  // ASCII text saved as UTF-16 holds zero bytes as well, so it is refused here too.
  if (std::memchr(head.data(), '\0', head.size())) {
    *why = "not mail: the file holds binary data";
    return MailInput::Unknown;
  }
  // A UTF-8 byte order mark is stepped over; left in place, it would make FieldName fail on the
  // first line.
  size_t start = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  size_t first = head.find_first_not_of(" \t\r\n", start);
  if (first != std::string::npos && head[first] == '<') {
    *why = "not mail but XML (a phone's SMS backup is imported with import-sms)";
    return MailInput::Unknown;
  }
  std::vector<std::string> lines = HeadLines(head, start);
  int64_t time = 0;
  // An mbox begins with its separator line; a saved message may begin with one too.
  if (!lines.empty() && IsMboxFromLine(lines[0] + "\n", &time) && HasMailHeader(lines, 1))
    return MailInput::Mbox;
  if (HasMailHeader(lines, 0)) return MailInput::Message;
  *why = "not mail: neither an mbox file, an e-mail message (.eml) nor a Maildir";
  return MailInput::Unknown;
}

std::string ReadHead(std::FILE* file) {
  std::string head(kSniffBytes, '\0');
  // The read moves the file on by these bytes and nothing rewinds it, so Import must pass the head
  // along as the beginning of the data. That way a pipe can be read too. A short file shrinks the
  // string to what was read.
  head.resize(std::fread(&head[0], 1, head.size(), file));
  return head;
}

// The top folders of a Maildir++ tree that stand for the account's own folders.
int RoleOfMaildirName(const std::string& name) {
  // The whole name has to match, apart from ASCII case: "SENT" is the sent folder, but "Sent 2023"
  // is an ordinary one.
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "inbox") return kRoleInbox;
  if (lower == "sent" || lower == "sent items" || lower == "sent messages" || lower == "sent mail")
    return kRoleSentItems;
  if (lower == "drafts") return kRoleDrafts;
  if (lower == "trash" || lower == "deleted items" || lower == "deleted messages")
    return kRoleDeletedItems;
  return kRoleUser;
}

std::string FolderNameOf(CStoreDb& db, int64_t folderId) {
  FolderInfo info;
  return LoadFolder(db, folderId, &info) ? info.strName : std::string();
}
}  // namespace

bool CTool::DeliverImportedMail(CImportWriter& writer, const std::string& where, int64_t folder,
                                const std::string& folderPath, const ImportedMail& mail) {
  // The key below is built from the whole subject and body before they are cut, so texts that
  // differ only past the bound still give it different input. Callers take a false result as a
  // failure of the store and end the import, whereas an unreadable message is merely skipped.
  ReportRepaired(where, mail.repairs);
  // A Message-ID is told again by what is stored of it; the rest by the whole message.
  std::string id = mail.strMessageId;
  CutUtf8Text(&id, kMaxImportedLineBytes, "");
  ImportKey key = CImportWriter::MailKey(id, mail.strSenderAddress, mail.nTime, mail.strSubject,
                                         mail.strBody);
  std::string name = mail.strSenderName, address = mail.strSenderAddress;
  std::string subject = mail.strSubject;
  // One byte past the bound is enough to tell that it is cut.
  std::string body(mail.strBody, 0, kMaxImportedTextBytes + 1);
  // The size counts the full subject and body, so it stays that of the original message even when
  // the stored texts are cut.
  LONGLONG size = static_cast<LONGLONG>(Utf8Length(subject) + Utf8Length(mail.strBody));
  for (std::string* line : {&name, &address, &subject})
    CutUtf8Text(line, kMaxImportedLineBytes, kImportedLineCutMark);
  if (CutUtf8Text(&body, kMaxImportedTextBytes, kImportedTextCutMark))
    ReportCut(where, "its body");
  std::vector<PropVal> props = {PropVal::Text(PR_SENDER_NAME_W, std::move(name)),
                                PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, std::move(address)),
                                PropVal::Text(PR_SUBJECT_W, std::move(subject)),
                                PropVal::Text(PR_BODY_W, std::move(body)),
                                PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.Note"),
                                PropVal::Long(PR_MESSAGE_DELIVERY_TIME, mail.nTime),
                                PropVal::Long(PR_MESSAGE_FLAGS, mail.bRead ? MSGFLAG_READ : 0),
                                PropVal::Long(PR_MSG_STATUS, 0),
                                PropVal::Long(PR_MESSAGE_SIZE, size)};
  // A message without an id gets no such property at all, rather than an empty one.
  if (!id.empty()) props.push_back(PropVal::Text(kTagInternetMessageId, id));
  return writer.Deliver(folder, folderPath, key, std::move(props));
}

// Everything that can refuse the input comes before the first delivery: the account, the folder,
// the path, then the kind of file. After that a bad message is reported and counted as skipped,
// and only a failure of the store or of reading the source makes the import fail.
int CTool::Import(const std::string& account, const std::string& path,
                  const std::string& folderName, bool quiet) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  std::string targetName = folderName.empty() ? "Inbox" : folderName;
  int64_t folder = FindFolder(store, targetName);
  // A negative result ends the command without a further message here; zero is the case of a
  // folder that was not found.
  if (folder <= 0) return folder < 0 ? kExitFailure : Fail("no such folder: " + targetName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return Fail("cannot read " + path + ": " + std::strerror(errno));
  CImportWriter writer(*m_db, store.nId);
  CImportProgress progress(quiet);
  if (S_ISDIR(st.st_mode)) {
    if (!IsMaildir(path))
      return Refuse(path, "a folder but not a Maildir (it has no cur and new folders)");
    // The known keys have to be loaded before anything is delivered. This waits until the path is
    // accepted, so that a refused one costs no pass over the store.
    if (!writer.LoadKnownKeys()) return Fail(writer.Error());
    // The last argument tells a named folder from the default. Even naming "Inbox" outright makes
    // it true, and then subfolders go below the Inbox instead of beside it.
    int rc = ImportMaildir(writer, progress, store, path, folder, targetName, !folderName.empty());
    progress.Finish();
    return rc == kExitOk ? ReportImport(writer.Summary(), m_bJson) : rc;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail("cannot read " + path + ": " + std::strerror(errno));
  std::string head = ReadHead(file), why;
  MailInput kind = Sniff(head, &why);
  if (kind == MailInput::Unknown) {
    std::fclose(file);
    return Refuse(path, why);
  }
  if (!writer.LoadKnownKeys()) {
    std::fclose(file);
    return Fail(writer.Error());
  }
  MailSourceFacts facts;
  // Only a regular file has a modification time that says something about the mail; for a pipe or
  // a device the current time is used.
  facts.nFallbackTime = S_ISREG(st.st_mode) ? FileTimeOfUnix(st.st_mtime) : FileTimeNow();
  bool readFailed = false;
  if (kind == MailInput::Message) {
    std::string bytes = head;
    char buffer[65536];
    size_t n;
    // The size is tested before each read, so an endless source cannot fill the memory: the buffer
    // ends at most one 65536-byte read past kMaxMailBytes.
    while (bytes.size() <= kMaxMailBytes && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.append(buffer, n);
    readFailed = std::ferror(file) != 0;
    ImportedMail mail;
    if (readFailed) {
      // reported below
    } else if (!ParseMailMessage(bytes.data(), bytes.size(), facts, &mail, &why)) {
      ReportSkipped(path, why);
      ++writer.Summary().nSkipped;
    } else if (!DeliverImportedMail(writer, path, folder, targetName, mail)) {
      std::fclose(file);
      return Fail(writer.Error());
    }
  } else {
    // The reader gets the head along with the file because those bytes are already taken from the
    // stream.
    CMboxReader reader(file, head);
    MboxMessage message;
    long long done = 0;
    while (reader.Next(&message)) {
      std::string where = path + ": message " + std::to_string(message.nIndex) + " (line " +
                          std::to_string(message.nLine) + ")";
      // A fresh copy for each message keeps the separator time of one from becoming the fallback
      // of the next.
      MailSourceFacts own = facts;
      if (message.nFromLineTime) own.nFallbackTime = message.nFromLineTime;
      ImportedMail mail;
      if (message.bTooLarge) {
        ReportSkipped(where,
                      "the message is larger than " + std::to_string(kMaxMailBytes >> 20) + " MB");
        ++writer.Summary().nSkipped;
      } else if (!ParseMailMessage(message.strBytes.data(), message.strBytes.size(), own, &mail,
                                   &why)) {
        ReportSkipped(where, why);
        ++writer.Summary().nSkipped;
      } else if (!DeliverImportedMail(writer, where, folder, targetName, mail)) {
        std::fclose(file);
        return Fail(writer.Error());
      }
      // The share is bytes read over file size, so 50 MB of 200 MB gives 0.25. An input without a
      // usable size passes -1, which also avoids dividing by zero.
      progress.Update(++done, st.st_size > 0 && S_ISREG(st.st_mode)
                                  ? static_cast<double>(reader.BytesRead()) / st.st_size
                                  : -1);
    }
    readFailed = reader.Failed();
  }
  std::fclose(file);
  progress.Finish();
  // The writer is finished before a read failure is reported, so the messages delivered up to that
  // point are not left unfinished.
  if (!writer.Finish()) return Fail(writer.Error());
  if (readFailed) return Fail("cannot read all of " + path + ": " + std::strerror(errno));
  return ReportImport(writer.Summary(), m_bJson);
}

// Gives one place for each entry of folders, in the same order, as ImportMaildir pairs them by
// index. The paths are walked first, collecting the missing folders into a batch, and a single
// CreateFolders call then makes them all.
int CTool::PlaceMaildirFolders(const StoreInfo& store, const std::vector<MaildirFolder>& folders,
                               int64_t target, const std::string& targetName, bool explicitTarget,
                               std::vector<MaildirPlace>* places) {
  // Where a folder is or will be: made already (nId), or the entry of the batch that makes it.
  struct Slot {
    int64_t nId = 0;
    // A value of 0 or more is a position in the batch and takes precedence over nId; -1 means the
    // folder exists already and nId holds it.
    int nIndex = -1;
    std::string strPath;
  };
  // Subfolders go below the folder named on the command line, else beside the Inbox, where
  // the well-known names (Sent, Drafts, Trash) are the account's own folders.
  Slot top;
  top.nId = explicitTarget ? target : FolderOfRole(*m_db, store.nId, kRoleSubtree);
  top.strPath = explicitTarget ? targetName : std::string();
  std::vector<NewFolder> batch;
  std::map<std::vector<std::string>, Slot> known;  // by the names of the path
  std::vector<Slot> slots;
  for (const MaildirFolder& folder : folders) {
    // An empty path is the Maildir itself, whose messages go straight into the target folder.
    if (folder.path.empty()) {
      Slot root;
      root.nId = target;
      root.strPath = targetName;
      slots.push_back(root);
      continue;
    }
    Slot at = top;
    std::vector<std::string> names;
    // Each level is looked up or planned in turn, so a parent that is not listed itself is made as
    // well, and it comes before its children in the batch. For Work/2024 under an empty map, Work
    // becomes batch entry 0 and 2024 entry 1 with parent index 0; a later Work/2025 finds Work
    // again.
    for (size_t i = 0; i < folder.path.size(); ++i) {
      // A "/" would make the folder unreachable by its path.
      std::string name = folder.path[i];
      std::replace(name.begin(), name.end(), '/', '-');
      names.push_back(name);
      auto found = known.find(names);
      if (found != known.end()) {
        at = found->second;
        continue;
      }
      // Only the first level can stand for an account folder: Sent/2023 puts a new 2023 below the
      // account's sent folder, while the Sent in Archive/Sent is an ordinary folder.
      int role = !explicitTarget && i == 0 ? RoleOfMaildirName(name) : kRoleUser;
      Slot next;
      std::string shown = name;
      if (role != kRoleUser) {
        next.nId = FolderOfRole(*m_db, store.nId, role);
        if (!next.nId) return Fail("the account lacks its folder for " + name);
        // The path shows the name the account uses, which may differ from the one in the Maildir.
        shown = FolderNameOf(*m_db, next.nId);
      } else {
        NewFolder made;
        // Both ways of naming the parent are copied, since a parent still waiting in the batch has
        // no id yet, only an index.
        made.nParentId = at.nId;
        made.nParentIndex = at.nIndex;
        made.strName = name;
        next.nIndex = static_cast<int>(batch.size());
        batch.push_back(made);
      }
      next.strPath = at.strPath + (at.strPath.empty() ? "" : "/") + shown;
      at = known.emplace(names, next).first->second;
    }
    // After the walk this is the slot of the deepest level, the folder that receives the messages.
    slots.push_back(at);
  }
  std::vector<int64_t> ids;
  HRESULT hr = CreateFolders(*m_db, batch, &ids);
  if (hr == MAPI_E_TOO_BIG)
    return Fail("cannot make the folders: they nest deeper than " +
                std::to_string(kMaxFolderDepth) + " levels");
  if (FAILED(hr)) return Fail("cannot make the folders of the Maildir");
  for (const Slot& slot : slots)
    places->push_back({slot.nIndex >= 0 ? ids[slot.nIndex] : slot.nId, slot.strPath});
  return kExitOk;
}

// Lists every file before importing any, so the progress has a total. The lists folders, files and
// places run in parallel and must keep the same order. The caller finishes the progress and prints
// the report.
int CTool::ImportMaildir(CImportWriter& writer, CImportProgress& progress, const StoreInfo& store,
                         const std::string& root, int64_t target, const std::string& targetName,
                         bool explicitTarget) {
  std::vector<MaildirFolder> folders = ListMaildirFolders(root);
  std::vector<std::vector<MaildirFile>> files;
  std::vector<std::string> problems;
  long long total = 0;
  for (const MaildirFolder& folder : folders) {
    files.push_back(ListMaildirFiles(folder, &problems));
    total += static_cast<long long>(files.back().size());
  }
  // What could not be listed counts as skipped but is not part of the total.
  for (const std::string& problem : problems) {
    ReportSkipped(problem, "cannot be read");
    ++writer.Summary().nSkipped;
  }
  progress.SetTotal(total);
  std::vector<MaildirPlace> places;
  int rc = PlaceMaildirFolders(store, folders, target, targetName, explicitTarget, &places);
  if (rc != kExitOk) return rc;
  long long done = 0;
  for (size_t f = 0; f < folders.size(); ++f) {
    int64_t folder = places[f].nFolder;
    const std::string& folderPath = places[f].strPath;
    for (const MaildirFile& file : files[f]) {
      // Counted before the file is opened, so that skipped files also move the progress on to its
      // total.
      progress.Update(++done);
      std::FILE* in = std::fopen(file.strPath.c_str(), "rb");
      if (!in) {
        ReportSkipped(file.strPath, std::strerror(errno));
        ++writer.Summary().nSkipped;
        continue;
      }
      std::string bytes;
      char buffer[65536];
      size_t n;
      while (bytes.size() <= kMaxMailBytes && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
      bool failed = std::ferror(in) != 0;
      // Saved at once because fclose may change errno before the reason is reported.
      int error = errno;
      std::fclose(in);
      MailSourceFacts facts;
      facts.nFallbackTime = file.nFileTime;
      // The read state comes from the Maildir listing; the other ways of importing mail leave this
      // field at its default.
      facts.nReadState = file.bRead ? 1 : 0;
      ImportedMail mail;
      std::string why;
      if (failed) {
        ReportSkipped(file.strPath, std::strerror(error));
        ++writer.Summary().nSkipped;
      } else if (!ParseMailMessage(bytes.data(), bytes.size(), facts, &mail, &why)) {
        ReportSkipped(file.strPath, why);
        ++writer.Summary().nSkipped;
      } else if (!DeliverImportedMail(writer, file.strPath, folder, folderPath, mail)) {
        return Fail(writer.Error());
      }
    }
  }
  if (!writer.Finish()) return Fail(writer.Error());
  return kExitOk;
}
