// What the commands of morvane-store share: the parsed command line, messages to the user,
// JSON text, numbers, times and senders.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Command {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
  bool Has(const std::string& s) const { return switches.count(s) != 0; }
  bool HasValue(const std::string& f) const { return values.count(f) != 0; }
  std::string Value(const std::string& f) const {
    auto it = values.find(f);
    return it == values.end() ? std::string() : it->second;
  }
};

// Words, option values and switches of a command line; false with a reason.
bool ParseCommand(const std::vector<std::string>& args, Command* c, std::string* error);
// Report to standard error; they answer the exit status.
int Usage(const std::string& message);
int Fail(const std::string& message);
std::string JsonText(const std::string& text);
// A stored text as one line for the terminal: the backslash, control characters (C0, DEL, C1)
// and invalid UTF-8 escaped, so that no text can move the cursor or break a line of output.
std::string PlainText(const std::string& text);
bool ParseCount(const std::string& text, long long minimum, long long* value);
std::string LocalTimeText(int64_t filetime);
// Sender name and address of "Name <addr>"; a bare address names itself.
void SplitSender(const std::string& from, std::string* name, std::string* address);
