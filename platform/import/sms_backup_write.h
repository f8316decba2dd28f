// Writes the XML of the phone's "SMS Backup & Restore" app, element by element, so a backup of
// any size is written in the memory of one message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/import/sms_backup.h"

class CSmsBackupWriter {
 public:
  explicit CSmsBackupWriter(std::FILE* out) : m_pOut(out) {}
  // The declaration and the opening <smses> with the count of messages that follow.
  void Begin(long long count, int64_t backupDateMs);
  // One <sms/>: address, date, type, body, read, contact_name ("(Unknown)" when empty).
  void Write(const SmsRecord& sms);
  void End();
  // An attribute value as the app writes it: XML's five entities, line breaks and tabs as
  // references, characters outside the Basic Multilingual Plane as their UTF-16 surrogate pair
  // ("&#55357;&#56832;"); control characters XML cannot carry become U+FFFD.
  static std::string Escape(const std::string& utf8);

 private:
  std::FILE* m_pOut;
};
