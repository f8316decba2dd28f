// Fuzz entry: a message store file of any contents, with a WAL beside it. The input is the
// database, then optionally the bytes "MVWAL" and the WAL file (a truncated WAL is the usual
// case). The store tool's reading commands run over it, as a user would try them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "platform/sim/sim.h"
#include "tools/morvane-store/store_tool.h"

namespace {
std::string g_strDir;

void RemoveDir() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".bell"})
    unlink((g_strDir + "/store.db" + suffix).c_str());
  rmdir(g_strDir.c_str());
}

const std::string& Dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/morvane-fuzz-store-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_strDir = pattern;
    // Output of the commands is not wanted: only that they end.
    if (!freopen("/dev/null", "w", stdout)) abort();
    std::atexit(RemoveDir);
    return std::string(pattern);
  }();
  return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size) fwrite(data, 1, size, file);
  fclose(file);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Dir() + "/store.db";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t split = bytes.find("MVWAL");
  size_t dbSize = split == std::string::npos ? size : split;
  for (const char* suffix : {"", "-wal", "-shm", ".bell"}) unlink((path + suffix).c_str());
  WriteFile(path, data, dbSize);
  if (split != std::string::npos) WriteFile(path + "-wal", data + split + 5, size - split - 5);

  std::vector<std::string> names;
  {
    std::string error;
    std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(path, &error);
    if (!db) return 0;
    for (const StoreInfo& store : ListStores(*db)) {
      names.push_back(store.strName);
      std::vector<FolderNode> nodes;
      FolderSubtree(*db, FolderOfRole(*db, store.nId, kRoleSubtree), &nodes);
    }
    PlatformSetStorePath(path.c_str());
    HSIM sim = nullptr;
    if (SUCCEEDED(SimInitialize(0, nullptr, 0, &sim))) {
      SIMMESSAGE message = {};
      message.cbSize = sizeof message;
      for (DWORD slot = 1; slot <= 4; ++slot)
        SimReadMessage(sim, SIM_SMSSTORAGE_SIM, slot, &message);
      SimDeinitialize(sim);
    }
    PlatformSetStorePath(nullptr);
  }
  if (names.size() > 4) names.resize(4);
  for (const std::string& name : names) {
    RunStoreTool({"--store", path, "folders", name});
    RunStoreTool({"--store", path, "--json", "list", name});
    RunStoreTool({"--store", path, "list", name, "Drafts"});
  }
  RunStoreTool({"--store", path, "accounts"});
  RunStoreTool({"--store", path, "sim"});
  RunStoreTool({"--store", path, "queue"});
  return 0;
}
