// Fuzz entry: the bytes of one Internet message as the importer hands each message of an
// .eml file, an mbox or a Maildir to the parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/import/mail_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MailSourceFacts facts;
  facts.nFallbackTime = FileTimeOfUnix(1224590709);
  ImportedMail mail;
  std::string error;
  ParseMailMessage(reinterpret_cast<const char*>(data), size, facts, &mail, &error);
  return 0;
}
