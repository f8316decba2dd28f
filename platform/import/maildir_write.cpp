/*
 * Writes the folders and messages of a Maildir tree to disk. EncodeMaildirName turns a UTF-8
 * folder name into an ASCII form, by way of code points and UTF-16 units. MakeMaildir creates the
 * directories, which have to exist before WriteMaildirMessage is called, since that writes the
 * text under tmp and then renames it into cur. The functions that touch the disk return false with
 * a reason in error when they fail.
 */
#include "platform/import/maildir_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sys/filetime.h"

namespace {

// A dot parts folder levels and a slash parts directories, so both go encoded: "a.b" becomes
// "a&AC4-b".
bool IsPlain(uint32_t cp) {
  return cp >= 0x20 && cp < 0x7F && cp != '&' && cp != '.' && cp != '/';
}

std::vector<uint32_t> CodePoints(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A stray byte or a sequence cut off by the end becomes U+FFFD, and reading resumes at the
    // next byte.
    if (length == 0 || i + length > utf8.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = length == 1   ? c
                  : length == 2 ? (c & 0x1F)
                  : length == 3 ? (c & 0x0F)
                                : (c & 0x07);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

void AppendBase64(const std::vector<uint16_t>& units, std::string* out) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
  uint32_t bits = 0;
  int nbits = 0;
  for (uint16_t unit : units) {
    bits = (bits << 16) | unit;
    nbits += 16;
    // At most 4 bits wait between units; older bits above them are masked away. U+00E9 gives
    // digits 0 and 14, then its last bits 1001 are padded to 100100, which is 36: "AOk".
    while (nbits >= 6) {
      nbits -= 6;
      *out += kDigits[(bits >> nbits) & 0x3F];
    }
  }
  if (nbits > 0) *out += kDigits[(bits << (6 - nbits)) & 0x3F];
}

bool MakeDir(const std::string& path, std::string* error) {
  // An existing directory counts as made, so a tree can be completed by a later call.
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  *error = "cannot make " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::string EncodeMaildirName(const std::string& utf8) {
  std::string out;
  std::vector<uint16_t> pending;
  auto flush = [&] {
    if (pending.empty()) return;
    out += '&';
    AppendBase64(pending, &out);
    out += '-';
    pending.clear();
  };
  for (uint32_t cp : CodePoints(utf8)) {
    if (IsPlain(cp)) {
      flush();
      out += static_cast<char>(cp);
    } else if (cp == '&') {
      flush();
      out += "&-";
    } else if (cp >= 0x10000) {
      // Split into a surrogate pair: U+1F600 gives D83D and DE00.
      pending.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      pending.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      pending.push_back(static_cast<uint16_t>(cp));
    }
  }
  flush();
  return out;
}

bool MakeMaildir(const std::string& dir, std::string* error) {
  // The search starts at index 1 so that the leading slash of an absolute path yields no empty
  // name.
  for (size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1))
    if (!MakeDir(dir.substr(0, slash), error)) return false;
  return MakeDir(dir, error) && MakeDir(dir + "/cur", error) && MakeDir(dir + "/new", error) &&
         MakeDir(dir + "/tmp", error);
}

bool WriteMaildirMessage(const std::string& dir, const std::string& unique,
                         const std::string& message, bool read, int64_t time, std::string* error) {
  std::string temp = dir + "/tmp/" + unique;
  std::string final = dir + "/cur/" + unique + (read ? ":2,S" : ":2,");
  // O_EXCL refuses a name already present in tmp, so another writer's file is not overwritten
  // there.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < message.size()) {
    ssize_t n = write(fd, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Saved now because futimens and close may overwrite errno.
  int writeError = done == message.size() ? 0 : errno;
  int64_t seconds = (time - static_cast<int64_t>(kUnixEpochTicks)) / 10000000;
  struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  futimens(fd, times);
  // close can report a late write error; an earlier one is kept instead.
  if (close(fd) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0 || rename(temp.c_str(), final.c_str()) != 0) {
    *error = "cannot write " + final + ": " + std::strerror(writeError ? writeError : errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}
