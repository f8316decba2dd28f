// The XML of the phone's "SMS Backup & Restore" app: <smses count=N><sms address= date= type=
// body= read= contact_name= />...</smses>, read as a stream with expat. A broken element is
// reported and passed over; reading goes on at the next message element.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct SmsRecord {
  std::string strAddress;
  std::string strBody;
  std::string strContactName;  // empty when the backup has none or "(Unknown)"
  int64_t nDateMs = 0;         // Java time: milliseconds since 1970, UTC
  int nType = 0;               // 1 received, 2 sent, 3 draft, 4 outbox, 5 failed, 6 queued
  bool bRead = false;
  long long nLine = 0;
};

struct SmsBackupEvents {
  std::function<void(long long total)> onCount;     // the count the backup declares
  std::function<bool(const SmsRecord& sms)> onSms;  // false stops the reading
  std::function<void(long long line, const std::string& why)> onBad;
};

struct SmsBackupResult {
  bool bIsBackup = false;  // false: the input is not such a backup; nothing was reported
  bool bStopped = false;   // onSms asked to stop
  bool bReadFailed = false;
  long long nSms = 0;
  long long nMms = 0;  // multimedia messages, passed over
  long long nBad = 0;
};

// A source hands over up to n bytes and answers how many; 0 at the end.
using ByteSource = std::function<size_t(char* buffer, size_t n)>;

SmsBackupResult ReadSmsBackup(const ByteSource& source, const SmsBackupEvents& events);
SmsBackupResult ReadSmsBackupFile(std::FILE* file, const SmsBackupEvents& events);
SmsBackupResult ReadSmsBackupBuffer(const char* data, size_t size, const SmsBackupEvents& events);

// The backup's text with its character references repaired for an XML parser: UTF-16
// surrogate pairs ("&#55357;&#56832;") joined into the one character they encode, references
// to characters XML forbids replaced by U+FFFD. Fed piece by piece; the end is marked by final.
class CCharRefRepair {
 public:
  void Feed(const char* data, size_t size, bool final, std::string* out);

 private:
  std::string m_strHeld;  // an unfinished reference from the end of the last piece
};
