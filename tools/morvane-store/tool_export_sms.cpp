// Exporting the SMS account as a phone's "SMS Backup & Restore" XML file: received texts from
// the Inbox, sent ones, drafts and the Outbox, each with its type, read state and contact name.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/import/sms_backup_write.h"
#include "platform/sys/filetime.h"
#include "tools/morvane-store/export_rows.h"
#include "tools/morvane-store/import_progress.h"
#include "tools/morvane-store/tool_commands.h"

namespace {
// A text whose sending failed, as the import marks it.
constexpr int64_t kStatusFailed = 0x00040000;

int64_t JavaMsOfFileTime(int64_t filetime) {
  return (filetime - static_cast<int64_t>(kUnixEpochTicks)) / 10000;
}

// The backup's message type of a text in a folder of that role.
int SmsTypeOf(int role, int64_t status) {
  switch (role) {
    case kRoleInbox:
      return 1;
    case kRoleSentItems:
      return 2;
    case kRoleDrafts:
      return 3;
    default:
      return (status & kStatusFailed) != 0 ? 5 : 4;
  }
}
}  // namespace

int CTool::ExportSms(const std::string& path, bool quiet) {
  StoreInfo store;
  if (!FindAccount("SMS", &store)) return kExitFailure;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    std::fprintf(stderr, "morvane-store: %s: the file exists; nothing was exported\n",
                 path.c_str());
    return kExitUsage;
  }
  const int kRoles[] = {kRoleInbox, kRoleSentItems, kRoleDrafts, kRoleOutbox};
  int64_t folders[4];
  long long total = 0;
  for (int i = 0; i < 4; ++i) {
    folders[i] = FolderOfRole(*m_db, store.nId, kRoles[i]);
    if (!folders[i]) return Fail("the SMS account lacks a folder");
    total += CountMessages(*m_db, folders[i], false);
  }
  std::string partial = path + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wx");
  if (!out) return Fail("cannot write " + partial + ": " + std::strerror(errno));
  CImportProgress progress(quiet);
  progress.SetVerb("exported");
  progress.SetTotal(total);
  CSmsBackupWriter writer(out);
  writer.Begin(total, JavaMsOfFileTime(FileTimeNow()));
  long long done = 0;
  bool read = true;
  SmsRecord sms;
  for (int i = 0; i < 4 && read; ++i) {
    read = ForEachExportRow(*m_db, folders[i], [&](const ExportRow& row) {
      sms.strAddress = row.strSenderAddress;
      // A text is kept as the message's subject; a body stands in when there is none.
      sms.strBody = row.strSubject.empty() ? row.strBody : row.strSubject;
      sms.strContactName = row.strSenderName == row.strSenderAddress ? "" : row.strSenderName;
      sms.nDateMs = JavaMsOfFileTime(row.nTime);
      sms.nType = SmsTypeOf(kRoles[i], row.nStatus);
      sms.bRead = (row.nFlags & MSGFLAG_READ) != 0;
      writer.Write(sms);
      progress.Update(++done);
      return std::ferror(out) == 0;
    });
  }
  writer.End();
  bool writeFailed = std::ferror(out) != 0;
  if (std::fclose(out) != 0) writeFailed = true;
  progress.Finish();
  if (!read || writeFailed || rename(partial.c_str(), path.c_str()) != 0) {
    int error = errno;
    unlink(partial.c_str());
    if (!read && !writeFailed)
      return Fail(m_db->IsDamaged() ? m_db->DamageText() : "cannot read the SMS account");
    return Fail("cannot write " + path + ": " + std::strerror(error));
  }
  std::printf(m_bJson ? "{\"exported\": %lld}\n" : "exported %lld messages\n", done);
  return kExitOk;
}
