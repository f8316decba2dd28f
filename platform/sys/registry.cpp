/*
 * Serves the registry calls from one map of keys that is read from disk at the first call needing
 * it and written back whole. Such a call takes the store's lock, makes sure the map is loaded,
 * turns the handle into a folded path and looks that path up. Handles carry a path and no pointer
 * into the map, so they outlast a reload. Changes only mark the store as dirty; RegFlushKey or the
 * store's destructor carries them to disk.
 */
#include "platform/sys/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/sys/debug.h"
#include "platform/sys/error.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry_file.h"
#include "platform/sys/text.h"

namespace {

const char kFileName[] = "registry";

struct OpenKey {
  std::wstring strFolded;
};

// The members are public, so each caller must hold m_lock before touching them. Methods ending in
// Locked expect it held already; taking it again inside them would deadlock, as std::mutex is not
// recursive.
class CRegistryStore {
 public:
  // Unsaved values reach the disk at the end of the process; keys made by a mere read do
  // not, so reading a damaged registry never replaces it.
  ~CRegistryStore() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bValuesChanged) WriteLocked();
    for (OpenKey* key : m_openKeys) delete key;
  }

  std::mutex m_lock;
  RegistryData m_data;
  // Owns the live handles; a handle is looked up here by address before it is dereferenced.
  std::set<OpenKey*> m_openKeys;
  bool m_bLoaded = false;
  // Set by new keys as well as by values; RegFlushKey goes by this flag.
  bool m_bDirty = false;
  // Set only when a value is written or deleted; the destructor goes by this one.
  bool m_bValuesChanged = false;

  void EnsureLoadedLocked() {
    if (m_bLoaded) return;
    // Marked before the read, so a missing or damaged file is not tried again at each call.
    m_bLoaded = true;
    m_bDirty = false;
    m_bValuesChanged = false;
    m_data.clear();
    // Calls on HKEY_CURRENT_USER look up the empty path, so the root entry must exist even without
    // a file.
    m_data[L""].strPath = L"";
    std::string dir = PlatformConfigDir();
    if (dir.empty()) return;
    std::string path = dir + "/" + kFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // no registry yet: every value is absent
    std::ostringstream text;
    text << in.rdbuf();
    // Parsed apart from m_data: whatever a damaged file yielded before its bad line is dropped
    // with this local.
    RegistryData parsed;
    int badLine = 0;
    if (!ParseRegistry(text.str(), &parsed, &badLine)) {
      std::wstring line = L"Registry: " + Utf8ToWide(path) + L" is damaged at line " +
                          std::to_wstring(badLine) + L"; using defaults until the next write";
      PlatformTellUser(line.c_str());
      return;
    }
    m_data = std::move(parsed);
    m_data[L""].strPath = L"";
  }

  // Temporary file, fsync, rename over the old one, fsync the folder: a crash leaves either
  // the old registry or the new one, never a mix.
  bool WriteLocked() {
    // Each failure below leaves both flags as they were, so a later flush tries again.
    std::string dir = PlatformConfigDir();
    if (dir.empty() || !MakeDirectories(dir, 0700)) {
      // The values stay in memory; the user learns why they will not last.
      std::wstring line = L"Registry: cannot write into " + Utf8ToWide(dir) +
                          L" (not a folder, or not ours to make); the settings are not saved";
      PlatformTellUser(line.c_str());
      return false;
    }
    std::string path = dir + "/" + kFileName;
    // The process id keeps two processes from writing into one temporary file, and the shared
    // folder lets rename replace the registry in one step.
    std::string temp = path + ".tmp." + std::to_string(getpid());
    std::string text = SerializeRegistry(m_data);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
      unlink(temp.c_str());
      return false;
    }
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
    m_bDirty = false;
    m_bValuesChanged = false;
    return true;
  }

  // write may take fewer bytes than asked: with 25 bytes and 10 taken, the next round sends 15
  // from offset 10. An interrupted call is repeated; a result of 0 counts as failure, so the loop
  // cannot spin.
  static bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

CRegistryStore& Store() {
  static CRegistryStore store;
  return store;
}

// The folded path of an open key or of the root; false for an unknown handle.
bool KeyPathLocked(HKEY hKey, std::wstring* folded) {
  if (hKey == HKEY_CURRENT_USER) {
    folded->clear();
    return true;
  }
  OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
  if (Store().m_openKeys.count(key) == 0) return false;
  *folded = key->strFolded;
  return true;
}

// Joins a parent path and a sub-key ("A\B"), dropping empty parts; false for a bad name.
bool JoinPath(const std::wstring& parent, LPCWSTR subKey, std::wstring* joined) {
  std::wstring path = parent;
  std::wstring part;
  std::wstring text = subKey != nullptr ? subKey : L"";
  // The closing separator makes the loop finish the last part too. From parent `A`, the sub-key
  // `\B\\C` gives `A\B\C`; a null or empty one gives the parent itself.
  text += L'\\';
  for (wchar_t c : text) {
    if (c != L'\\') {
      part += c;
      continue;
    }
    if (part.empty()) continue;
    if (part.size() > 255) return false;
    path += (path.empty() ? L"" : L"\\") + part;
    part.clear();
  }
  *joined = path;
  return true;
}

HKEY NewHandleLocked(const std::wstring& folded) {
  OpenKey* key = new OpenKey{folded};
  Store().m_openKeys.insert(key);
  return reinterpret_cast<HKEY>(key);
}

LONG OpenOrCreate(HKEY hKey, LPCWSTR subKey, bool create, PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  store.EnsureLoadedLocked();
  std::wstring parent, path;
  if (!KeyPathLocked(hKey, &parent)) return ERROR_INVALID_HANDLE;
  // The spelling, not the folded form, so that a new key records its parents' case as first
  // written.
  std::wstring parentSpelling = store.m_data[parent].strPath;
  if (!JoinPath(parentSpelling, subKey, &path)) return ERROR_INVALID_PARAMETER;
  std::wstring folded = FoldRegistryName(path);
  bool exists = store.m_data.count(folded) != 0;
  if (!exists && !create) return ERROR_FILE_NOT_FOUND;
  if (!exists) {
    // Every missing parent comes into being with the key, as sub-keys do.
    size_t start = 0;
    // For `A\B\C` the rounds take `A`, `A\B` and `A\B\C`, with start at 0, 2 and 4; at 6 it is
    // past the length of 5. Entries already there keep their spelling.
    while (start <= path.size()) {
      size_t end = path.find(L'\\', start);
      if (end == std::wstring::npos) end = path.size();
      std::wstring partial = path.substr(0, end);
      RegistryKey& key = store.m_data[FoldRegistryName(partial)];
      if (key.strPath.empty()) key.strPath = partial;
      start = end + 1;
    }
    // m_bValuesChanged stays as it is: a new key without values is saved by a flush but does not
    // cause a save at exit.
    store.m_bDirty = true;
  }
  if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandleLocked(folded);
  return ERROR_SUCCESS;
}

}  // namespace

// options and samDesired are not looked at, so a handle opened for reading can also write.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM samDesired, PHKEY result) {
  return OpenOrCreate(hKey, subKey, false, result, nullptr);
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM samDesired, SECURITY_ATTRIBUTES* security, PHKEY result,
                     DWORD* disposition) {
  return OpenOrCreate(hKey, subKey, true, result, disposition);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* cbData) {
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  store.EnsureLoadedLocked();
  std::wstring path;
  if (!KeyPathLocked(hKey, &path)) return ERROR_INVALID_HANDLE;
  if (data != nullptr && cbData == nullptr) return ERROR_INVALID_PARAMETER;
  auto key = store.m_data.find(path);
  if (key == store.m_data.end()) return ERROR_FILE_NOT_FOUND;
  auto value = key->second.values.find(FoldRegistryName(valueName != nullptr ? valueName : L""));
  if (value == key->second.values.end()) return ERROR_FILE_NOT_FOUND;
  const std::vector<BYTE>& bytes = value->second.data;
  if (type != nullptr) *type = value->second.dwType;
  if (cbData == nullptr) return ERROR_SUCCESS;
  // Read before the size overwrites it. A 4-byte value with room for 2 sets *cbData to 4 and
  // leaves data untouched.
  DWORD room = *cbData;
  *cbData = static_cast<DWORD>(bytes.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (room < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD cbData) {
  if (data == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && cbData != 4) return ERROR_INVALID_PARAMETER;
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  store.EnsureLoadedLocked();
  std::wstring path;
  if (!KeyPathLocked(hKey, &path)) return ERROR_INVALID_HANDLE;
  auto key = store.m_data.find(path);
  if (key == store.m_data.end()) return ERROR_FILE_NOT_FOUND;
  std::wstring name = valueName != nullptr ? valueName : L"";
  RegistryValue& value = key->second.values[FoldRegistryName(name)];
  // Overwriting under another case keeps the first spelling.
  if (value.strName.empty()) value.strName = name;
  value.dwType = type;
  // With data null and cbData 0 the range is empty, and so is the value afterwards.
  value.data.assign(data, data + cbData);
  store.m_bDirty = true;
  store.m_bValuesChanged = true;
  return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR valueName) {
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  store.EnsureLoadedLocked();
  std::wstring path;
  if (!KeyPathLocked(hKey, &path)) return ERROR_INVALID_HANDLE;
  auto key = store.m_data.find(path);
  if (key == store.m_data.end()) return ERROR_FILE_NOT_FOUND;
  if (key->second.values.erase(FoldRegistryName(valueName != nullptr ? valueName : L"")) == 0)
    return ERROR_FILE_NOT_FOUND;
  store.m_bDirty = true;
  store.m_bValuesChanged = true;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
  if (store.m_openKeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

// Any valid handle flushes the whole registry, and the handle is checked even when there is
// nothing to write.
LONG RegFlushKey(HKEY hKey) {
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  store.EnsureLoadedLocked();
  std::wstring path;
  if (!KeyPathLocked(hKey, &path)) return ERROR_INVALID_HANDLE;
  if (!store.m_bDirty) return ERROR_SUCCESS;
  return store.WriteLocked() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

void PlatformRegistryReload() {
  CRegistryStore& store = Store();
  std::lock_guard<std::mutex> hold(store.m_lock);
  // Clearing this flag is enough: the load resets the map and both change flags, while open
  // handles stay in m_openKeys.
  store.m_bLoaded = false;
  store.EnsureLoadedLocked();
}
