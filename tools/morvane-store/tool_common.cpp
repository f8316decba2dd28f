/*
 * Turns the command line into a Command and gives the commands their shared helpers for errors,
 * numbers, times and senders. ParseCommand sorts arguments by two fixed tables, so an option
 * missing from both is refused there. Usage and Fail write to standard error and return the exit
 * status, which lets a caller report and leave in one statement. Stored text goes through
 * ValidUtf8 before JsonText or PlainText escapes it.
 */
#include "tools/morvane-store/tool_common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/sys/filetime.h"
#include "platform/sys/text.h"
#include "tools/morvane-store/store_tool.h"

namespace {
// Options that take the next argument as their value; the kSwitches below stand alone.
const std::set<std::string> kValueFlags = {
    "--store",   "--email", "--parent",        "--from",     "--text",
    "--subject", "--body",  "--batch",         "--capacity", "--imap",
    "--smtp",    "--user",  "--password-file", "--tls-ca",   "--tls-fingerprint"};
const std::set<std::string> kSwitches = {
    "--json", "--help",   "--sim", "--fill",  "--clear",    "--absent", "--present",
    "--read", "--unread", "--all", "--quiet", "--starttls", "--version"};
}  // namespace

int Usage(const std::string& message) {
  std::fprintf(stderr, "morvane-store: %s\nTry 'morvane-store --help'.\n", message.c_str());
  return kExitUsage;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "morvane-store: %s\n", message.c_str());
  return kExitFailure;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : ValidUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string PlainText(const std::string& text) {
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(valid[i]);
    char buf[8];
    // Doubling the backslash keeps escapes unambiguous: a stored backslash followed by n prints as
    // \\n, a real newline as \n.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t' || c == '\n' || c == '\r') {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < valid.size() &&
               static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls (CSI among them), are two bytes in UTF-8.
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(valid[++i]));
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool ParseCount(const std::string& text, long long minimum, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on failure, so an older ERANGE must be cleared first. Text left after
  // the digits, as in "12x", is refused through end, and *value stays untouched on every refusal.
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  // A number past the range would come back clamped to its end: it is refused instead.
  if (*end || errno == ERANGE || n < minimum) return false;
  *value = n;
  return true;
}

std::string LocalTimeText(int64_t filetime) {
  return TicksToLocalText(static_cast<uint64_t>(filetime));
}

// Sender name and address of "Name <addr>"; a bare address names itself.
void SplitSender(const std::string& from, std::string* name, std::string* address) {
  size_t open = from.find('<');
  size_t close = from.rfind('>');
  if (open == std::string::npos || close == std::string::npos || close < open) {
    *name = from;
    *address = from;
    return;
  }
  *name = from.substr(0, open);
  while (!name->empty() && name->back() == ' ') name->pop_back();
  *address = from.substr(open + 1, close - open - 1);
  if (name->empty()) *name = *address;
}

bool ParseCommand(const std::vector<std::string>& args, Command* c, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (kValueFlags.count(a)) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      // The value is taken whatever it looks like, so "--from --json" stores "--json" as the
      // sender. A repeated option keeps its last value.
      c->values[a] = args[++i];
    } else if (kSwitches.count(a)) {
      c->switches.insert(a);
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      *error = "unknown option " + a;
      return false;
    } else {
      // Anything not starting with two dashes is a word, including "-" and "-x"; the order of the
      // words is kept.
      c->words.push_back(a);
    }
  }
  return true;
}
