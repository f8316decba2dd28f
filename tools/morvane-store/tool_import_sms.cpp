// Importing a phone's text messages from an "SMS Backup & Restore" XML file into the SMS
// account, each type into its folder.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/import/sms_backup.h"
#include "platform/import/text_bound.h"
#include "platform/mapi/text.h"
#include "platform/sys/filetime.h"
#include "tools/morvane-store/import_progress.h"
#include "tools/morvane-store/import_report.h"
#include "tools/morvane-store/tool_commands.h"

namespace {
// Statuses the message list draws for texts not received: a draft, one waiting to be sent,
// and one whose sending failed.
constexpr LONGLONG kStatusDraft = 0x40;
constexpr LONGLONG kStatusOutbox = 0x100;
// ExportSms tests the same bit in the Outbox, so a failed text goes out again as type 5. The bit
// must stay the same in both places.
constexpr LONGLONG kStatusFailed = 0x00040000;

struct SmsFolder {
  int64_t nId = 0;
  std::string strName;
};

// Turns milliseconds since 1970 into 100-nanosecond ticks: 1500 ms become 15,000,000 ticks on top
// of the epoch offset. JavaMsOfFileTime in the export is the inverse.
int64_t FileTimeOfJavaMs(int64_t ms) {
  return ms * 10000 + static_cast<int64_t>(kUnixEpochTicks);
}
}  // namespace

int CTool::ImportSms(const std::string& path, bool quiet) {
  StoreInfo store;
  if (!FindAccount("SMS", &store)) return kExitFailure;
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return Fail("cannot read " + path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "morvane-store: %s: a folder, not an SMS backup; nothing was imported\n",
                 path.c_str());
    return kExitUsage;
  }
  // Indexed directly by the message type, 1 to 6, so slot 0 stays unfilled.
  SmsFolder folders[7];
  const struct {
    int nType;
    int nRole;
  } kTypeRoles[] = {{1, kRoleInbox},  {2, kRoleSentItems}, {3, kRoleDrafts},
                    {4, kRoleOutbox}, {5, kRoleOutbox},    {6, kRoleOutbox}};
  // All folders are looked up before the backup is opened, so an account lacking one fails before
  // any text is stored. Types 4, 5 and 6 share the Outbox.
  for (const auto& entry : kTypeRoles) {
    SmsFolder& f = folders[entry.nType];
    f.nId = FolderOfRole(*m_db, store.nId, entry.nRole);
    FolderInfo info;
    if (!f.nId || !LoadFolder(*m_db, f.nId, &info)) return Fail("the SMS account lacks a folder");
    f.strName = info.strName;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail("cannot read " + path + ": " + std::strerror(errno));
  CImportWriter writer(*m_db, store.nId);
  if (!writer.LoadKnownKeys()) {
    std::fclose(file);
    return Fail(writer.Error());
  }
  CImportProgress progress(quiet);
  // Set by onSms when a delivery fails, to tell a run ended by the store from one ended by the
  // file.
  bool storeFailed = false;
  long long done = 0;
  SmsBackupEvents events;
  events.onCount = [&progress](long long total) { progress.SetTotal(total); };
  events.onBad = [&path, &progress, &done](long long line, const std::string& why) {
    ReportSkipped(path + ": line " + std::to_string(line), why);
    progress.Update(++done);
  };
  events.onSms = [&](const SmsRecord& sms) {
    // The type has to be within 1 to 6 here, as it is used as an index without a further check.
    const SmsFolder& folder = folders[sms.nType];
    bool own = sms.nType != 1;  // sent, drafts and the outbox hold the user's own texts
    // Type 5 must be tested before the range from 4 up, or a failed text would be marked as
    // waiting. Types 4 and 6 get the waiting status, 1 and 2 get none.
    LONGLONG status = sms.nType == 3   ? kStatusDraft
                      : sms.nType == 5 ? kStatusFailed
                      : sms.nType >= 4 ? kStatusOutbox
                                       : 0;
    int64_t when = FileTimeOfJavaMs(sms.nDateMs);
    // Built from the uncut address and text, so the cuts below have no influence on it.
    ImportKey key = CImportWriter::TextKey(sms.strAddress, when, sms.strBody);
    // A text without a contact name shows the address as its sender. The export turns a name equal
    // to the address back into an empty one.
    std::string name = sms.strContactName.empty() ? sms.strAddress : sms.strContactName;
    std::string address = sms.strAddress;
    // One byte past the bound is enough to tell that it is cut.
    std::string text(sms.strBody, 0, kMaxImportedTextBytes + 1);
    LONGLONG size = static_cast<LONGLONG>(Utf8Length(sms.strBody));
    for (std::string* line : {&name, &address})
      CutUtf8Text(line, kMaxImportedLineBytes, kImportedLineCutMark);
    if (CutUtf8Text(&text, kMaxImportedTextBytes, kImportedTextCutMark))
      ReportCut(path + ": line " + std::to_string(sms.nLine), "its text");
    // The text is stored as the subject and no body is set, which is where ExportSms looks first.
    std::vector<PropVal> props = {
        PropVal::Text(PR_SENDER_NAME_W, std::move(name)),
        PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, std::move(address)),
        PropVal::Text(PR_SUBJECT_W, std::move(text)),
        PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.SMStext"),
        PropVal::Long(PR_MESSAGE_DELIVERY_TIME, when),
        PropVal::Long(PR_MESSAGE_FLAGS, sms.bRead || own ? MSGFLAG_READ : 0),
        PropVal::Long(PR_MSG_STATUS, status),
        PropVal::Long(PR_MESSAGE_SIZE, size),
    };
    if (!writer.Deliver(folder.nId, folder.strName, key, std::move(props))) {
      storeFailed = true;
      return false;
    }
    progress.Update(++done);
    return true;
  };
  // The callbacks hold references to the locals above, so they may only run during this call.
  SmsBackupResult result = ReadSmsBackupFile(file, events);
  std::fclose(file);
  progress.Finish();
  // Comes before the look at the result, so that a run the store cut short is reported with the
  // store's own error.
  if (storeFailed) return Fail(writer.Error());
  if (!result.bIsBackup) {
    std::fprintf(stderr,
                 "morvane-store: %s: not an SMS backup (XML with an <smses> element); nothing "
                 "was imported\n",
                 path.c_str());
    return kExitUsage;
  }
  if (!writer.Finish()) return Fail(writer.Error());
  if (result.bReadFailed) return Fail("cannot read all of " + path);
  // onBad only reports the bad entries, so they are added to the skipped count here, once.
  writer.Summary().nSkipped += result.nBad;
  writer.Summary().nMms = result.nMms;
  return ReportImport(writer.Summary(), m_bJson);
}
