#include "platform/sys/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <set>
#include <string>

#include "platform/sys/error.h"
#include "platform/sys/text.h"

namespace {

// Guards both the folder override and the list of loaded modules.
std::mutex g_folderLock;
std::string g_moduleFolder;  // empty = the program's folder

std::string ProgramPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  // readlink writes no terminator, so its count sets the length.
  return std::string(path, static_cast<size_t>(n));
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the program's own files are. In a build folder the skin (inbox/) and the modules lie
// beside the program; an installed program (PREFIX/bin) has its skin in PREFIX/share/morvane
// and its modules in PREFIX/lib/ARCH/morvane, found from the program's own place, so an
// installation works under any prefix without a setting.
struct ProgramLayout {
  std::string program;       // the program file
  std::string filesFolder;   // its skin's folder (holds inbox/)
  std::string moduleFolder;  // its run-time modules
};

const ProgramLayout& Layout() {
  static const ProgramLayout layout = [] {
    ProgramLayout l;
    l.program = ProgramPath();
    std::string folder = FolderOf(l.program);
    l.filesFolder = l.moduleFolder = folder;
    std::string installed = folder + "/" MORVANE_DATA_FROM_BIN;
    if (!IsFolder(folder + "/inbox") && IsFolder(installed + "/inbox")) {
      l.filesFolder = installed;
      l.moduleFolder = folder + "/" MORVANE_MODULES_FROM_BIN;
    }
    return l;
  }();
  return layout;
}

std::string ModuleFolder() {
  {
    std::lock_guard<std::mutex> hold(g_folderLock);
    if (!g_moduleFolder.empty()) return g_moduleFolder;
  }
  return Layout().moduleFolder;
}

// The program file as the program's files see it: where its skin lies beside it.
std::string ProgramFileAsSeen() {
  const ProgramLayout& l = Layout();
  if (l.program.empty() || l.filesFolder == FolderOf(l.program)) return l.program;
  return l.filesFolder + l.program.substr(l.program.find_last_of('/'));
}

// Only `text` is folded, and only in ASCII, so `tail` must be given in lower case.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = text[text.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

void* OpenModule(const std::string& path) {
  // RTLD_NOW makes an unresolved symbol fail the load here rather than at a later call; RTLD_LOCAL
  // keeps the module's symbols from resolving those of modules loaded later.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Counted like the loader's own references: one entry per successful load.
std::multiset<HMODULE>& LoadedModules() {
  static std::multiset<HMODULE>* modules = new std::multiset<HMODULE>;
  return *modules;
}

// The file of a module this process loaded, or empty.
std::string LoadedModulePath(HMODULE module) {
  {
    std::lock_guard<std::mutex> hold(g_folderLock);
    // dlinfo needs a real loader handle, so the program's instance and other values stop here.
    if (LoadedModules().count(module) == 0) return "";
  }
  link_map* map = nullptr;
  if (dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
      map->l_name == nullptr)
    return "";
  return map->l_name;
}

}  // namespace

// A module loaded here names its own file; null or any other handle (the program's
// instance) names the program.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string file = module != nullptr ? LoadedModulePath(module) : "";
  std::wstring path = Utf8ToWide(file.empty() ? ProgramFileAsSeen() : file);
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (path.size() >= size) {
    path.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  path.copy(buffer, path.size());
  buffer[path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr || fileName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = WideToUtf8(fileName);
  void* handle = nullptr;
  if (name.find('/') != std::string::npos) {
    handle = OpenModule(name);
  } else {
    // Only the program's folder: a bare name never reaches the system's library path.
    std::string folder = ModuleFolder() + "/";
    // "mms.dll" is tried as "mms.so" first; if that does not open, the name is tried as given.
    if (EndsWithNoCase(name, ".dll"))
      handle = OpenModule(folder + name.substr(0, name.size() - 4) + ".so");
    if (handle == nullptr) handle = OpenModule(folder + name);
  }
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = reinterpret_cast<HMODULE>(handle);
  // Taken only after dlopen, which runs the module's initializers: one that called back into these
  // functions would deadlock if the lock were held.
  std::lock_guard<std::mutex> hold(g_folderLock);
  LoadedModules().insert(module);
  return module;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  // A null handle must not reach dlsym, where glibc takes it as a search of the global symbols.
  if (module == nullptr || procName == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* symbol = dlsym(reinterpret_cast<void*>(module), procName);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
  // Null is passed on so that the error is set in one place.
  if (procName == nullptr) return GetProcAddress(module, nullptr);
  return GetProcAddress(module, WideToUtf8(procName).c_str());
}

BOOL FreeLibrary(HMODULE module) {
  {
    std::lock_guard<std::mutex> hold(g_folderLock);
    auto it = LoadedModules().find(module);
    if (it == LoadedModules().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Erasing by iterator drops one entry; erasing by value would drop those of every load of this
    // module.
    LoadedModules().erase(it);
  }
  // Outside the lock, because unloading may run the module's own cleanup code.
  dlclose(reinterpret_cast<void*>(module));
  return TRUE;
}

void PlatformSetModuleFolder(const wchar_t* folder) {
  std::lock_guard<std::mutex> hold(g_folderLock);
  g_moduleFolder = folder != nullptr ? WideToUtf8(folder) : "";
}
