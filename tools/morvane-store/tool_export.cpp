// Exporting e-mail: one folder as an mbox file (mboxrd quoting), or a folder with its
// subfolders, or the whole account, as a Maildir++ tree the import reads back.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/import/mail_write.h"
#include "platform/import/maildir_write.h"
#include "tools/morvane-store/export_rows.h"
#include "tools/morvane-store/import_progress.h"
#include "tools/morvane-store/tool_commands.h"

namespace {

// Used for targets refused before anything is written; it answers the usage status, not the
// failure one.
int RefuseExport(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "morvane-store: %s: %s; nothing was exported\n", path.c_str(), why.c_str());
  return kExitUsage;
}

// stat follows symbolic links, so a link to a directory counts as one.
bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory that cannot be opened also answers false, so ExportMaildir refuses it like one with
// entries.
bool IsEmptyDir(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  bool empty = true;
  while (struct dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  closedir(d);
  return empty;
}

MailToWrite MailOf(const ExportRow& row) {
  MailToWrite mail;
  mail.strSenderName = row.strSenderName;
  mail.strSenderAddress = row.strSenderAddress;
  mail.strSubject = row.strSubject;
  mail.strBody = row.strBody;
  mail.strMessageId = row.strMessageId;
  mail.nTime = row.nTime;
  mail.bRead = (row.nFlags & MSGFLAG_READ) != 0;
  return mail;
}

// The Maildir++ name of an account's top folder that the import takes for the account's own.
std::string MaildirNameOfRole(int role) {
  // The Inbox is missing here because ExportMaildir places it itself. An empty result means that
  // the folder keeps its own name.
  switch (role) {
    case kRoleSentItems:
      return "Sent";
    case kRoleDrafts:
      return "Drafts";
    case kRoleDeletedItems:
      return "Trash";
    default:
      return std::string();
  }
}

}  // namespace

// Picks the format from the path, finds the folder and hands over to ExportMbox or ExportMaildir.
// The progress display is finished on success and failure alike.
int CTool::Export(const std::string& account, const std::string& folderName,
                  const std::string& path, bool quiet) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  // A trailing slash asks for a Maildir even when nothing exists there yet: "out/" gives a
  // Maildir, while "out" gives an mbox unless it is already a directory.
  bool maildir = (!path.empty() && path.back() == '/') || IsDir(path);
  int64_t folder = 0;
  // An mbox holds a single folder, so without a name it takes the Inbox. A Maildir without a name
  // leaves folder at 0, which ExportMaildir reads as the whole account.
  if (!folderName.empty() || !maildir) {
    std::string name = folderName.empty() ? "Inbox" : folderName;
    folder = FindFolder(store, name);
    if (folder <= 0) return folder < 0 ? kExitFailure : Fail("no such folder: " + name);
  }
  CImportProgress progress(quiet);
  progress.SetVerb("exported");
  int rc =
      maildir ? ExportMaildir(store, folder, path, progress) : ExportMbox(folder, path, progress);
  progress.Finish();
  return rc;
}

int CTool::ExportMbox(int64_t folder, const std::string& path, CImportProgress& progress) {
  struct stat st;
  // lstat does not follow links, so even a link to a missing target counts as existing and is not
  // replaced by the rename below.
  if (lstat(path.c_str(), &st) == 0) return RefuseExport(path, "the file exists");
  // Written under another name and renamed when whole: an interrupted export leaves no mbox
  // that looks complete.
  std::string partial = path + ".partial";
  // The "x" makes fopen fail if the partial file already exists, so a leftover or another run's
  // output is never overwritten.
  std::FILE* out = std::fopen(partial.c_str(), "wx");
  if (!out) return Fail("cannot write " + partial + ": " + std::strerror(errno));
  progress.SetTotal(CountMessages(*m_db, folder, false));
  long long done = 0;
  std::string text;
  bool writeFailed = false;
  bool read = ForEachExportRow(*m_db, folder, [&](const ExportRow& row) {
    // AppendMboxMessage adds to the buffer, so it is emptied for each message; otherwise earlier
    // ones would be written again.
    text.clear();
    AppendMboxMessage(row.strSenderAddress, row.nTime, FormatMail(MailOf(row), true), &text);
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
      writeFailed = true;
      return false;
    }
    progress.Update(++done);
    return true;
  });
  // fclose writes out what is still buffered, so a full disk may show up only here. It must come
  // before the rename, which gives the file its final name.
  if (std::fclose(out) != 0) writeFailed = true;
  if (!read || writeFailed || rename(partial.c_str(), path.c_str()) != 0) {
    // Saved first because unlink may change errno before the message is built.
    int error = errno;
    unlink(partial.c_str());
    if (!read) return Fail(m_db->IsDamaged() ? m_db->DamageText() : "cannot read the folder");
    return Fail("cannot write " + path + ": " + std::strerror(error));
  }
  std::printf(m_bJson ? "{\"exported\": %lld}\n" : "exported %lld messages\n", done);
  return kExitOk;
}

int CTool::ExportMaildir(const StoreInfo& store, int64_t folder, const std::string& path,
                         CImportProgress& progress) {
  // Trailing slashes go because folder names are joined with their own: "out///" becomes "out".
  // The size test keeps "/" itself from becoming empty.
  std::string root = path;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (IsDir(root) && !IsEmptyDir(root)) return RefuseExport(path, "the folder is not empty");
  bool wholeAccount = folder == 0;
  int64_t top = wholeAccount ? FolderOfRole(*m_db, store.nId, kRoleSubtree) : folder;
  std::vector<FolderNode> nodes;
  if (FAILED(FolderSubtree(*m_db, top, &nodes))) return Damaged();
  // Each folder with its Maildir++ folder: the Inbox (or the folder named) is the root.
  struct Target {
    int64_t nId;
    std::string strDir;
  };
  std::vector<Target> targets;
  // A named folder becomes the root of the tree, and the nodes below it become its Maildir++
  // subfolders.
  if (!wholeAccount) targets.push_back({folder, root});
  std::vector<std::string> parts;  // the Maildir++ name of each depth's current folder
  for (const FolderNode& node : nodes) {
    // Cuts the path back to the node's parents, which relies on a parent coming before its
    // children. "Work" at depth 0 and "Bills" at depth 1 give ".Work.Bills"; a following "Trips"
    // at depth 0 empties the list first and gives ".Trips".
    parts.resize(static_cast<size_t>(node.nDepth));
    std::string part = EncodeMaildirName(node.info.strName);
    if (wholeAccount && node.nDepth == 0) {
      // The Inbox itself is written to the root, but its subfolders still need a parent name:
      // "Old" below it becomes ".INBOX.Old". That is why the part is pushed before the Inbox is
      // skipped.
      if (node.info.nRole == kRoleInbox) part = "INBOX";
      std::string own = MaildirNameOfRole(node.info.nRole);
      if (!own.empty()) part = own;
    }
    parts.push_back(part);
    if (wholeAccount && node.nDepth == 0 && node.info.nRole == kRoleInbox) {
      targets.push_back({node.info.nId, root});
      continue;
    }
    std::string name;
    for (const std::string& p : parts) name += "." + p;
    targets.push_back({node.info.nId, root + "/" + name});
  }
  // Counted over all folders before writing, so progress runs against one total for the whole
  // export.
  long long total = 0;
  for (const Target& t : targets) total += CountMessages(*m_db, t.nId, false);
  progress.SetTotal(total);
  std::string error;
  // The root comes first, since the other folders are created inside it.
  if (!MakeMaildir(root, &error)) return Fail(error);
  long long done = 0;
  std::string host = "morvane";
  std::string unique = std::to_string(static_cast<long long>(getpid()));
  for (const Target& t : targets) {
    if (!MakeMaildir(t.strDir, &error)) return Fail(error);
    bool writeFailed = false;
    bool read = ForEachExportRow(*m_db, t.nId, [&](const ExportRow& row) {
      // The file name joins the seconds since 1970, the row id and the process id: a time three
      // seconds after the epoch, row 42 and process 900 give "3.M42P900.morvane". The row id keeps
      // messages from the same second apart.
      std::string name =
          std::to_string((row.nTime - static_cast<int64_t>(kUnixEpochTicks)) / 10000000) + ".M" +
          std::to_string(row.nId) + "P" + unique + "." + host;
      if (!WriteMaildirMessage(t.strDir, name, FormatMail(MailOf(row), false),
                               (row.nFlags & MSGFLAG_READ) != 0, row.nTime, &error)) {
        writeFailed = true;
        return false;
      }
      progress.Update(++done);
      return true;
    });
    if (writeFailed) return Fail(error);
    if (!read) return Fail(m_db->IsDamaged() ? m_db->DamageText() : "cannot read the folder");
  }
  std::printf(m_bJson ? "{\"exported\": %lld}\n" : "exported %lld messages\n", done);
  return kExitOk;
}
