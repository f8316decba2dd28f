// Fuzz entry: an SMS backup file read as a stream, in pieces of the size the first byte
// chooses (the reader must not care where a piece ends).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/import/sms_backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + (data[0] % 32) * 128;
  const char* next = reinterpret_cast<const char*>(data) + 1;
  size_t left = size - 1;
  ByteSource source = [&](char* buffer, size_t n) {
    size_t take = std::min({n, piece, left});
    std::memcpy(buffer, next, take);
    next += take;
    left -= take;
    return take;
  };
  SmsBackupEvents events;
  long long seen = 0;
  events.onCount = [](long long) {};
  events.onSms = [&seen](const SmsRecord& sms) { return ++seen < 100000 && sms.nLine >= 0; };
  events.onBad = [](long long, const std::string&) {};
  ReadSmsBackup(source, events);
  return 0;
}
