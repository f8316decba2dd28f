// The commands of morvane-store on one open store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/import/mail_parse.h"
#include "platform/import/maildir.h"
#include "platform/mapi/props.h"
#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "tools/morvane-store/import_progress.h"
#include "tools/morvane-store/import_writer.h"
#include "tools/morvane-store/store_tool.h"
#include "tools/morvane-store/tool_common.h"

// Where the messages of one Maildir folder go.
struct MaildirPlace {
  int64_t nFolder = 0;
  std::string strPath;  // as the summary names it
};

class CTool {
 public:
  CTool(std::shared_ptr<CStoreDb> db, bool json) : m_db(std::move(db)), m_bJson(json) {}
  int Run(const Command& c);

 private:
  // store_tool.cpp
  int Init();
  int Demo();
  // tool_accounts.cpp: accounts, folders, listings
  int Accounts();
  int AddAccount(const std::string& name, const std::string& email);
  int DeleteAccount(const std::string& name);
  // tool_mail_account.cpp: accounts with servers
  bool WantsServers(const Command& c);
  int AddServerAccount(const Command& c);
  std::string ServersJson(int64_t storeId);
  std::string SecretKeyPath();
  int Sync(const std::string& name);
  int Folders(const std::string& account);
  int Damaged();
  // The store would not make a folder: why, after what could not be done.
  int FolderRefused(HRESULT hr, const std::string& what);
  int AddFolder(const std::string& account, const std::string& name, const std::string& parent);
  int List(const std::string& account, const std::string& folderName);
  bool FindAccount(const std::string& name, StoreInfo* store);
  int64_t FindFolder(const StoreInfo& store, const std::string& path);
  int64_t FindByName(const std::vector<FolderNode>& nodes, size_t begin, size_t end,
                     const std::string& name);
  // tool_delivery.cpp: delivering, queueing, marking
  int DeliverSms(const std::string& from, const std::string& text, bool toSim);
  HRESULT WriteToSim(const std::string& from, const std::string& text, DWORD* slot);
  std::vector<PropVal> MailProps(const std::string& from, const std::string& subject,
                                 const std::string& body, int64_t when);
  int DeliverMail(const std::string& account, const std::string& from, const std::string& subject,
                  const std::string& body);
  int Queue(const std::string& account, const std::string& from, const std::string& subject,
            const std::string& body);
  int ListQueue();
  int Mark(const std::string& account, const std::string& folderName, bool read, bool all,
           const std::string& subject);
  int BulkDeliver(const std::string& account, const std::string& folderName, long long count,
                  long long batch);
  // tool_import.cpp, tool_import_sms.cpp
  int Import(const std::string& account, const std::string& path, const std::string& folderName,
             bool quiet);
  int ImportMaildir(CImportWriter& writer, CImportProgress& progress, const StoreInfo& store,
                    const std::string& root, int64_t target, const std::string& targetName,
                    bool explicitTarget);
  // The store's folder and its shown path for each Maildir folder, made where missing.
  int PlaceMaildirFolders(const StoreInfo& store, const std::vector<MaildirFolder>& folders,
                          int64_t target, const std::string& targetName, bool explicitTarget,
                          std::vector<MaildirPlace>* places);
  // Tells the repairs of its reading (where: the file and message), then delivers it.
  bool DeliverImportedMail(CImportWriter& writer, const std::string& where, int64_t folder,
                           const std::string& folderPath, const ImportedMail& mail);
  int ImportSms(const std::string& path, bool quiet);
  // tool_export.cpp, tool_export_sms.cpp
  int Export(const std::string& account, const std::string& folderName, const std::string& path,
             bool quiet);
  int ExportMbox(int64_t folder, const std::string& path, CImportProgress& progress);
  int ExportMaildir(const StoreInfo& store, int64_t folder, const std::string& path,
                    CImportProgress& progress);
  int ExportSms(const std::string& path, bool quiet);
  // tool_sim.cpp
  int Sim(const Command& c);
  HRESULT FillSim();
  HRESULT ClearSim();
  int PrintSim();

  // Shared with RunStoreTool, which still questions the store after the command has ended.
  std::shared_ptr<CStoreDb> m_db;
  // Selects JSON instead of plain text on standard output; errors do not depend on it.
  bool m_bJson;
};
