/*
 * Lists the folders and message files of a Maildir tree on disk. ListMaildirFolders starts from
 * the root and adds the dot-named subdirectories that IsMaildir accepts, decoding each level of
 * their names; ListMaildirFiles then takes one such folder and collects path, time and read state
 * of its messages. The files are only listed and never opened here. Trouble with a single
 * directory or file goes into problems and the listing continues.
 */
#include "platform/import/maildir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/import/mail_parse.h"

namespace {
bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sorted because readdir promises no order. error is written only when the directory cannot be
// opened, so callers pass an empty string and test it afterwards.
std::vector<std::string> Entries(const std::string& dir, std::string* error) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    *error = std::strerror(errno);
    return names;
  }
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Writes one code point in one to four bytes: 0xE9 becomes C3 A9. Surrogates are not checked here,
// so the caller must combine or replace them first.
void AppendUtf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The alphabet of IMAP's modified base64, where ',' stands in place of '/'; -1 marks a character
// outside it.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == ',') return 63;
  return -1;
}
}  // namespace

// Decodes modified UTF-7: text between '&' and '-' is base64 of UTF-16. In "Entw&APw-rfe" the
// values 0, 15 and 48 make 18 bits, whose top 16 are 0xFC, giving "Entwürfe".
std::string DecodeMaildirName(const std::string& part) {
  std::string out;
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '&') {
      out += part[i];
      continue;
    }
    size_t end = part.find('-', i + 1);
    // Without a closing '-' the rest is not an encoded run and is copied as it stands.
    if (end == std::string::npos) {
      out += part.substr(i);
      break;
    }
    if (end == i + 1) {
      out += '&';  // "&-" is the ampersand itself
      i = end;
      continue;
    }
    // Base64 of UTF-16; a pair of surrogates makes one character.
    unsigned bits = 0, nbits = 0, high = 0;
    bool valid = true;
    for (size_t j = i + 1; j < end && valid; ++j) {
      int v = Base64Value(part[j]);
      if (v < 0) {
        valid = false;
        break;
      }
      bits = (bits << 6) | static_cast<unsigned>(v);
      nbits += 6;
      // Each character brings 6 bits, so a 16-bit unit is complete after three at the earliest;
      // the bits left over begin the next unit.
      if (nbits >= 16) {
        nbits -= 16;
        unsigned unit = (bits >> nbits) & 0xFFFF;
        // A high surrogate waits for its partner: D83D then DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00) {
          high = unit;
        } else if (unit >= 0xDC00 && unit < 0xE000 && high) {
          AppendUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), &out);
          high = 0;
        } else {
          // A low surrogate without a high one before it has no valid UTF-8 form, so U+FFFD takes
          // its place.
          AppendUtf8(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit, &out);
          high = 0;
        }
      }
    }
    if (!valid) out += part.substr(i, end - i + 1);
    i = end;
  }
  return out;
}

// Asks only for the two directories that ListMaildirFiles reads.
bool IsMaildir(const std::string& dir) {
  return IsDir(dir + "/cur") && IsDir(dir + "/new");
}

// The root comes first with an empty path, even if it cannot be read. ".Work.2024" becomes the
// path "Work", "2024"; names are split at dots before decoding, so an encoded dot starts no new
// level.
std::vector<MaildirFolder> ListMaildirFolders(const std::string& root) {
  std::vector<MaildirFolder> folders = {{{}, root}};
  std::string error;
  for (const std::string& name : Entries(root, &error)) {
    if (name.size() < 2 || name[0] != '.' || !IsMaildir(root + "/" + name)) continue;
    MaildirFolder folder;
    folder.strDir = root + "/" + name;
    size_t start = 1;
    bool valid = true;
    // The test is <= so that a trailing dot still yields an empty part; ".Work." is thereby
    // rejected, just like ".Work..2024".
    while (start <= name.size()) {
      size_t dot = name.find('.', start);
      std::string part =
          name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (part.empty()) valid = false;
      folder.path.push_back(DecodeMaildirName(part));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    if (valid) folders.push_back(folder);
  }
  // Name order puts ".Work" before ".Work.2024"; sorting the decoded paths keeps that.
  std::stable_sort(folders.begin() + 1, folders.end(),
                   [](const MaildirFolder& a, const MaildirFolder& b) { return a.path < b.path; });
  return folders;
}

std::vector<MaildirFile> ListMaildirFiles(const MaildirFolder& folder,
                                          std::vector<std::string>* problems) {
  std::vector<MaildirFile> files;
  // With new listed before cur, a message moved from new to cur in the meantime is still met in
  // cur.
  for (const char* sub : {"new", "cur"}) {
    std::string dir = folder.strDir + "/" + sub;
    std::string error;
    std::vector<std::string> names = Entries(dir, &error);
    if (!error.empty()) {
      problems->push_back(dir + ": " + error);
      continue;
    }
    for (const std::string& name : names) {
      if (name[0] == '.') continue;
      MaildirFile file;
      file.strPath = dir + "/" + name;
      struct stat st;
      // A file can vanish or be renamed between listing and stat; it is reported and the others go
      // on.
      if (stat(file.strPath.c_str(), &st) != 0) {
        problems->push_back(file.strPath + ": " + std::strerror(errno));
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      file.nFileTime = FileTimeOfUnix(static_cast<int64_t>(st.st_mtime));
      // "unique:2,FLAGS" (";2," where ':' cannot be in a name); S marks it seen.
      size_t info = name.rfind(":2,");
      if (info == std::string::npos) info = name.rfind(";2,");
      // Only files in cur can be seen. The search starts after the three characters of the marker,
      // so "12.host:2,RS" is read, while an S earlier in the name does not count.
      file.bRead = std::strcmp(sub, "cur") == 0 && info != std::string::npos &&
                   name.find('S', info + 3) != std::string::npos;
      files.push_back(file);
    }
  }
  return files;
}
