// Importing mail from a file: one message (an .eml file) or many in mbox form, each "From "
// line beginning a message.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/mapi/text.h"
#include "tools/morvane-store/tool_commands.h"

namespace {
struct ImportedMail {
  std::string strFrom, strSubject, strBody;
  int64_t nTime = 0;  // FILETIME, 0 when the Date header is missing or unreadable
};

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  size_t last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

int64_t ParseDate(const std::string& value) {
  struct tm when = {};
  const char* rest = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S", &when);
  if (!rest) rest = strptime(value.c_str(), "%d %b %Y %H:%M:%S", &when);
  if (!rest) return 0;
  int offset = 0;
  int sign = 1, hours = 0, minutes = 0;
  char s = 0;
  if (std::sscanf(rest, " %c%2d%2d", &s, &hours, &minutes) == 3 && (s == '+' || s == '-')) {
    sign = s == '-' ? -1 : 1;
    offset = sign * (hours * 3600 + minutes * 60);
  }
  time_t utc = timegm(&when) - offset;
  return static_cast<int64_t>(utc) * 10000000 + 116444736000000000LL;
}

ImportedMail ParseMail(const std::string& text) {
  ImportedMail mail;
  std::istringstream in(text);
  std::string line, header;
  auto take = [&mail](const std::string& h) {
    size_t colon = h.find(':');
    if (colon == std::string::npos) return;
    std::string name = h.substr(0, colon), value = Trim(h.substr(colon + 1));
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (name == "from") mail.strFrom = value;
    if (name == "subject") mail.strSubject = value;
    if (name == "date") mail.nTime = ParseDate(value);
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !header.empty()) {
      header += " " + Trim(line);  // a folded header line
      continue;
    }
    take(header);
    header = line;
  }
  take(header);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  mail.strBody = body;
  return mail;
}

std::vector<std::string> SplitMbox(const std::string& content) {
  std::vector<std::string> messages;
  if (content.rfind("From ", 0) != 0) {
    messages.push_back(content);
    return messages;
  }
  size_t start = 0;
  while (start < content.size()) {
    size_t bodyStart = content.find('\n', start);
    if (bodyStart == std::string::npos) break;
    size_t next = content.find("\nFrom ", bodyStart);
    messages.push_back(content.substr(
        bodyStart + 1, next == std::string::npos ? std::string::npos : next + 1 - (bodyStart + 1)));
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return messages;
}
}  // namespace

int CTool::Import(const std::string& account, const std::string& file,
                  const std::string& folderName) {
  StoreInfo store;
  if (!FindAccount(account, &store)) return kExitFailure;
  int64_t folder = FindFolder(store, folderName);
  if (folder <= 0) return folder < 0 ? kExitFailure : Fail("no such folder: " + folderName);
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail("cannot read " + file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> messages = SplitMbox(content);
  CWriteTxn txn(*m_db);
  if (!txn.IsOpen()) return Fail("the store stays locked");
  for (const std::string& text : messages) {
    ImportedMail mail = ParseMail(text);
    int64_t id = 0;
    if (FAILED(InsertMessage(*m_db, folder,
                             MailProps(mail.strFrom, mail.strSubject, mail.strBody,
                                       mail.nTime ? mail.nTime : FileTimeNow()),
                             &id)))
      return Fail("cannot store the imported mail");
  }
  if (!txn.Commit()) return Fail("cannot store the imported mail");
  if (m_bJson)
    std::printf("{\"imported\": %zu}\n", messages.size());
  else
    std::printf("imported %zu\n", messages.size());
  return kExitOk;
}
