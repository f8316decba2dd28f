/*
 * Turns the registry map into text and reads such text back. Writing walks the keys in folded
 * order and puts each key's values beneath its bracketed path. Reading goes line by line: a
 * bracketed line opens a key, and the value lines after it belong to that key. The folded name is
 * the map key in both levels, while the name as written travels inside the entry. Parsing fills a
 * map of its own and hands it over at the end, so a failed parse leaves the caller's data as it
 * was.
 */
#include "platform/sys/registry_file.h"

#include <cstdio>
#include <cwctype>
#include <sstream>

#include "platform/sys/text.h"

namespace {

const char kHeader[] = "morvane-registry 1";

// Works on UTF-8 bytes, so bytes from 0x80 up pass through unchanged. Escaping '%' itself keeps
// the form reversible: "a=b" becomes "a%3Db". The loop variable must stay unsigned, or high bytes
// could turn negative and pass the test for control bytes.
std::string EscapeName(const std::wstring& name) {
  std::string out;
  for (unsigned char c : WideToUtf8(name)) {
    if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool UnescapeName(const std::string& text, std::wstring* name) {
  std::string raw;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=' || c == '[' || c == ']') return false;
    if (c != '%') {
      raw += c;
      continue;
    }
    // Both hex digits must exist: "%4" has size 2, so at i = 0 the test 2 >= 2 refuses it.
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    raw += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *name = Utf8ToWide(raw);
  return true;
}

// Appends as it goes, so after a failure the vector may hold the first bytes; the caller drops the
// whole value then. Empty text is valid and gives no bytes.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

bool ParseValueLine(const std::string& line, RegistryKey* key) {
  size_t eq = line.find('=');
  // The search for the colon starts at the '=', because a colon in a name is not escaped:
  // "a:b=4:01" splits into "a:b", "4" and "01".
  size_t colon = line.find(':', eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || colon == std::string::npos) return false;
  RegistryValue value;
  if (!UnescapeName(line.substr(0, eq), &value.strName)) return false;
  std::string type = line.substr(eq + 1, colon - eq - 1);
  // Nine digits at most keep the number below 1,000,000,000, so stoul cannot overflow and the
  // result fits a DWORD.
  if (type.empty() || type.size() > 9 || type.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value.dwType = static_cast<DWORD>(std::stoul(type));
  if (!ParseHexBytes(line.substr(colon + 1), &value.data)) return false;
  std::wstring folded = FoldRegistryName(value.strName);
  if (key->values.count(folded) != 0) return false;
  key->values[folded] = std::move(value);
  return true;
}

}  // namespace

// Both map levels use this form as their key, so stored keys and lookups must fold alike. towlower
// follows the C locale in force.
std::wstring FoldRegistryName(const std::wstring& name) {
  std::wstring out = name;
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

std::string SerializeRegistry(const RegistryData& data) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& entry : data) {
    const RegistryKey& key = entry.second;
    out += "[" + EscapeName(key.strPath) + "]\n";
    for (const auto& v : key.values) {
      const RegistryValue& value = v.second;
      out += EscapeName(value.strName) + "=" + std::to_string(value.dwType) + ":";
      for (BYTE b : value.data) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
      }
      out += "\n";
    }
  }
  return out;
}

bool ParseRegistry(const std::string& text, RegistryData* data, int* badLine) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  RegistryKey* current = nullptr;
  RegistryData parsed;
  bool sawHeader = false;
  *badLine = 0;
  while (std::getline(in, line)) {
    ++number;
    *badLine = number;
    if (!sawHeader) {
      if (line != kHeader) return false;
      sawHeader = true;
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::wstring path;
      // "[]" is accepted and gives the empty path, the root; a lone "[" fails the test of the last
      // character.
      if (line.back() != ']' || !UnescapeName(line.substr(1, line.size() - 2), &path)) return false;
      std::wstring folded = FoldRegistryName(path);
      if (parsed.count(folded) != 0) return false;
      // A std::map does not move its entries on insertion, so this pointer stays good while later
      // keys are added.
      current = &parsed[folded];
      current->strPath = path;
      continue;
    }
    if (current == nullptr || !ParseValueLine(line, current)) return false;
  }
  // Every line the writer makes ends with a break: anything else was cut short.
  if (!sawHeader || text.back() != '\n') {
    *badLine = number + 1;
    return false;
  }
  *badLine = 0;
  *data = std::move(parsed);
  return true;
}
