#include "tools/morvane-store/store_tool.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "platform/mapi/store_db.h"
#include "platform/mapi/store_ops.h"
#include "platform/mapi/text.h"
#include "platform/sim/sim.h"
#include "tools/morvane-store/demo.h"

namespace {
const char kUsage[] =
    "Usage: morvane-store [--store PATH] [--json] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  init                                  create the store if it does not exist\n"
    "  demo                                  add an e-mail account and sample messages\n"
    "  accounts                              list the accounts, one per line\n"
    "  add-account NAME --email ADDR         add an e-mail account\n"
    "  delete-account NAME                   delete an e-mail account and its messages\n"
    "  folders ACCOUNT                       list the folders, indented by depth\n"
    "  add-folder ACCOUNT NAME [--parent FOLDER]\n"
    "                                        add a folder (FOLDER may be a path: Inbox/Work)\n"
    "  list ACCOUNT [FOLDER]                 list the messages (the Inbox by default)\n"
    "  deliver-sms --from NUMBER --text TEXT [--sim]\n"
    "                                        deliver a text message (to the SIM with --sim)\n"
    "  deliver-mail ACCOUNT --from \"Name <addr>\" --subject S --body B\n"
    "                                        deliver an e-mail into the account's Inbox\n"
    "  queue [ACCOUNT --from \"Name <addr>\" --subject S --body B]\n"
    "                                        leave mail for the next send/receive, or list it\n"
    "  mark ACCOUNT [FOLDER] --read|--unread (--subject S | --all)\n"
    "                                        mark messages read or unread\n"
    "  sim [--capacity N | --fill | --clear | --absent | --present]\n"
    "                                        show or change the SIM card\n"
    "  bulk-deliver ACCOUNT FOLDER N [--batch N]\n"
    "                                        deliver N messages, committed in batches\n"
    "\n"
    "The store is $XDG_DATA_HOME/morvane/store.db unless --store names another.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

const std::set<std::string> kValueFlags = {"--store", "--email", "--parent",
                                           "--from",  "--text",  "--subject",
                                           "--body",  "--batch", "--capacity"};
const std::set<std::string> kSwitches = {"--json",   "--help",    "--sim",  "--fill",   "--clear",
                                         "--absent", "--present", "--read", "--unread", "--all"};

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
  for (unsigned char c : text) {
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

bool ParseCount(const std::string& text, long long minimum, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (*end || n < minimum) return false;
  *value = n;
  return true;
}

std::string LocalTimeText(int64_t filetime) {
  time_t seconds = static_cast<time_t>((filetime - 116444736000000000LL) / 10000000);
  struct tm local;
  localtime_r(&seconds, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
  return buf;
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

class CTool {
 public:
  CTool(std::shared_ptr<CStoreDb> db, bool json) : m_db(std::move(db)), m_bJson(json) {}

  int Run(const Command& c) {
    const std::string& verb = c.words[0];
    size_t n = c.words.size();
    if (verb == "init") return n == 1 ? Init() : Usage("init takes no arguments");
    if (verb == "demo") return n == 1 ? Demo() : Usage("demo takes no arguments");
    if (verb == "accounts") return n == 1 ? Accounts() : Usage("accounts takes no arguments");
    if (verb == "add-account")
      return n == 2 && c.HasValue("--email") ? AddAccount(c.words[1], c.Value("--email"))
                                             : Usage("add-account NAME --email ADDR");
    if (verb == "delete-account")
      return n == 2 ? DeleteAccount(c.words[1]) : Usage("delete-account NAME");
    if (verb == "folders") return n == 2 ? Folders(c.words[1]) : Usage("folders ACCOUNT");
    if (verb == "add-folder")
      return n == 3 ? AddFolder(c.words[1], c.words[2], c.Value("--parent"))
                    : Usage("add-folder ACCOUNT NAME [--parent FOLDER]");
    if (verb == "list")
      return (n == 2 || n == 3) ? List(c.words[1], n == 3 ? c.words[2] : "Inbox")
                                : Usage("list ACCOUNT [FOLDER]");
    if (verb == "deliver-sms")
      return n == 1 && c.HasValue("--from") && c.HasValue("--text")
                 ? DeliverSms(c.Value("--from"), c.Value("--text"), c.Has("--sim"))
                 : Usage("deliver-sms --from NUMBER --text TEXT [--sim]");
    if (verb == "deliver-mail")
      return n == 2 && c.HasValue("--from")
                 ? DeliverMail(c.words[1], c.Value("--from"), c.Value("--subject"),
                               c.Value("--body"))
                 : Usage("deliver-mail ACCOUNT --from \"Name <addr>\" --subject S --body B");
    if (verb == "queue") {
      if (n == 1 && !c.HasValue("--from")) return ListQueue();
      return n == 2 && c.HasValue("--from")
                 ? Queue(c.words[1], c.Value("--from"), c.Value("--subject"), c.Value("--body"))
                 : Usage("queue [ACCOUNT --from \"Name <addr>\" --subject S --body B]");
    }
    if (verb == "mark") {
      bool read = c.Has("--read"), unread = c.Has("--unread");
      bool which = c.Has("--all") != c.HasValue("--subject");
      if ((n != 2 && n != 3) || read == unread || !which)
        return Usage("mark ACCOUNT [FOLDER] --read|--unread (--subject S | --all)");
      return Mark(c.words[1], n == 3 ? c.words[2] : "Inbox", read, c.Has("--all"),
                  c.Value("--subject"));
    }
    if (verb == "sim") return n == 1 ? Sim(c) : Usage("sim takes no arguments");
    if (verb == "bulk-deliver") {
      long long count = 0, batch = 1000;
      if (n != 4 || !ParseCount(c.words[3], 0, &count) ||
          (c.HasValue("--batch") && !ParseCount(c.Value("--batch"), 1, &batch)))
        return Usage("bulk-deliver ACCOUNT FOLDER N [--batch N]");
      return BulkDeliver(c.words[1], c.words[2], count, batch);
    }
    return Usage("unknown command '" + verb + "'");
  }

 private:
  int Init() {
    if (m_bJson)
      std::printf("{\"store\": %s}\n", JsonText(m_db->Path()).c_str());
    else
      std::printf("%s\n", m_db->Path().c_str());
    return kExitOk;
  }

  int Demo() {
    std::string error;
    if (!FillDemoStore(*m_db, &error)) return Fail(error);
    return kExitOk;
  }

  int Accounts() {
    std::vector<StoreInfo> stores = ListStores(*m_db);
    if (m_bJson) {
      std::printf("[");
      for (size_t i = 0; i < stores.size(); ++i)
        std::printf("%s{\"name\": %s, \"email\": %s, \"default\": %s}", i ? ", " : "",
                    JsonText(stores[i].strName).c_str(), JsonText(stores[i].strEmail).c_str(),
                    stores[i].bDefault ? "true" : "false");
      std::printf("]\n");
    } else {
      for (const StoreInfo& store : stores) std::printf("%s\n", store.strName.c_str());
    }
    return kExitOk;
  }

  int AddAccount(const std::string& name, const std::string& email) {
    if (name.empty()) return Usage("the account name is empty");
    StoreInfo existing;
    if (FindStoreByName(*m_db, name, &existing)) return Fail("account exists: " + name);
    std::string address = email.find('<') == std::string::npos ? name + " <" + email + ">" : email;
    int64_t id = 0;
    if (FAILED(CreateStore(*m_db, name, address, &id))) return Fail("cannot add the account");
    return kExitOk;
  }

  int DeleteAccount(const std::string& name) {
    StoreInfo store;
    if (!FindAccount(name, &store)) return kExitFailure;
    if (store.bPlatform) return Fail("the platform's account cannot be deleted: " + name);
    if (FAILED(DeleteStore(*m_db, store.nId))) return Fail("cannot delete the account");
    return kExitOk;
  }

  int Folders(const std::string& account) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    int64_t root = FolderOfRole(*m_db, store.nId, kRoleSubtree);
    if (m_bJson) std::printf("[");
    bool first = true;
    PrintFolders(root, 0, &first);
    if (m_bJson) std::printf("]\n");
    return kExitOk;
  }

  void PrintFolders(int64_t parent, int depth, bool* first) {
    for (const FolderInfo& folder : ChildFolders(*m_db, parent)) {
      if (folder.nRole == kRoleSearchRoot) continue;  // hidden from users
      if (m_bJson) {
        std::printf("%s{\"name\": %s, \"depth\": %d, \"messages\": %lld, \"unread\": %lld}",
                    *first ? "" : ", ", JsonText(folder.strName).c_str(), depth,
                    static_cast<long long>(CountMessages(*m_db, folder.nId, false)),
                    static_cast<long long>(CountMessages(*m_db, folder.nId, true)));
      } else {
        std::printf("%s%s\n", std::string(static_cast<size_t>(depth) * 2, ' ').c_str(),
                    folder.strName.c_str());
      }
      *first = false;
      PrintFolders(folder.nId, depth + 1, first);
    }
  }

  int AddFolder(const std::string& account, const std::string& name, const std::string& parent) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    int64_t parentId = FolderOfRole(*m_db, store.nId, kRoleSubtree);
    if (!parent.empty() && !(parentId = FindFolder(store, parent)))
      return Fail("no such folder: " + parent);
    int64_t id = 0;
    HRESULT hr = CreateFolder(*m_db, parentId, name, false, &id);
    if (hr == MAPI_E_COLLISION) return Fail("folder exists: " + name);
    if (FAILED(hr)) return Fail("cannot add the folder");
    return kExitOk;
  }

  int List(const std::string& account, const std::string& folderName) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    int64_t folder = FindFolder(store, folderName);
    if (!folder) return Fail("no such folder: " + folderName);
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    CStatement stmt = m_db->Prepare(
        "SELECT coalesce(sender_name, ''), coalesce(subject, ''), coalesce(delivery_time,"
        " mod_time), flags, coalesce(class, '') FROM messages WHERE folder_id = ?"
        " ORDER BY coalesce(delivery_time, mod_time) DESC, id");
    stmt.Bind(1, folder);
    if (m_bJson) std::printf("[");
    bool first = true;
    while (stmt.Step() == SQLITE_ROW) {
      bool read = (stmt.Int(3) & MSGFLAG_READ) != 0;
      std::string time = LocalTimeText(stmt.Int(2));
      if (m_bJson)
        std::printf("%s{\"from\": %s, \"subject\": %s, \"time\": %s, \"read\": %s, \"class\": %s}",
                    first ? "" : ", ", JsonText(stmt.Text(0)).c_str(),
                    JsonText(stmt.Text(1)).c_str(), JsonText(time).c_str(), read ? "true" : "false",
                    JsonText(stmt.Text(4)).c_str());
      else
        std::printf("%s\t%s\t%s\t%s\n", stmt.Text(0).c_str(), stmt.Text(1).c_str(), time.c_str(),
                    read ? "read" : "unread");
      first = false;
    }
    if (m_bJson) std::printf("]\n");
    return kExitOk;
  }

  int DeliverSms(const std::string& from, const std::string& text, bool toSim) {
    StoreInfo store;
    if (!FindAccount("SMS", &store)) return kExitFailure;
    int64_t inbox = FolderOfRole(*m_db, store.nId, kRoleInbox);
    int64_t now = FileTimeNow();
    DWORD slot = 0;
    if (toSim) {
      HRESULT hr = WriteToSim(from, text, &slot);
      if (hr == SIM_E_NOSIM) return Fail("there is no SIM card");
      if (hr == SIM_E_MEMORYFULL) return Fail("the SIM card is full");
      if (FAILED(hr)) return Fail("cannot write to the SIM card");
    }
    std::vector<PropVal> props = {
        PropVal::Text(PR_SENDER_NAME_W, from),
        PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, from),
        PropVal::Text(PR_SUBJECT_W, text),
        PropVal::Text(PR_MESSAGE_CLASS_W, toSim ? "IPM.SMStext.SIM" : "IPM.SMStext"),
        PropVal::Long(PR_MESSAGE_DELIVERY_TIME, now),
        PropVal::Long(PR_MESSAGE_FLAGS, 0),
        PropVal::Long(PR_MSG_STATUS, 0),
        PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(Utf8ToWide(text).size())),
    };
    if (toSim) props.push_back(PropVal::Long(PR_SIM_INDEX, slot));
    int64_t id = 0;
    if (FAILED(InsertMessage(*m_db, inbox, props, &id))) return Fail("cannot deliver the message");
    if (m_bJson) std::printf("{\"sim_index\": %u}\n", static_cast<unsigned>(slot));
    return kExitOk;
  }

  HRESULT WriteToSim(const std::string& from, const std::string& text, DWORD* slot) {
    HSIM sim = nullptr;
    HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
    if (FAILED(hr)) return hr;
    SIMMESSAGE message = {};
    message.cbSize = sizeof message;
    message.dwParams = SIM_PARAM_MSG_ALL & ~SIM_PARAM_MSG_HEADER;
    std::wstring address = Utf8ToWide(from).substr(0, MAX_LENGTH_ADDRESS - 1);
    std::wstring body = Utf8ToWide(text).substr(0, MAX_LENGTH_MESSAGE - 1);
    std::copy(address.begin(), address.end(), message.lpszAddress);
    std::copy(body.begin(), body.end(), message.lpszMessage);
    message.dwAddressType =
        from.rfind("+", 0) == 0 ? SIM_ADDRTYPE_INTERNATIONAL : SIM_ADDRTYPE_NATIONAL;
    message.dwNumPlan = SIM_NUMPLAN_TELEPHONE;
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    message.stReceiveTime = {
        static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
        static_cast<WORD>(local.tm_wday),        static_cast<WORD>(local.tm_mday),
        static_cast<WORD>(local.tm_hour),        static_cast<WORD>(local.tm_min),
        static_cast<WORD>(local.tm_sec),         0};
    hr = SimWriteMessage(sim, SIM_SMSSTORAGE_SIM, slot, &message);
    SimDeinitialize(sim);
    return hr;
  }

  std::vector<PropVal> MailProps(const std::string& from, const std::string& subject,
                                 const std::string& body, int64_t when) {
    std::string name, address;
    SplitSender(from, &name, &address);
    return {PropVal::Text(PR_SENDER_NAME_W, name),
            PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, address),
            PropVal::Text(PR_SUBJECT_W, subject),
            PropVal::Text(PR_BODY_W, body),
            PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.Note"),
            PropVal::Long(PR_MESSAGE_DELIVERY_TIME, when),
            PropVal::Long(PR_MESSAGE_FLAGS, 0),
            PropVal::Long(PR_MSG_STATUS, 0),
            PropVal::Long(PR_MESSAGE_SIZE, static_cast<LONGLONG>(Utf8ToWide(subject).size() +
                                                                 Utf8ToWide(body).size()))};
  }

  int DeliverMail(const std::string& account, const std::string& from, const std::string& subject,
                  const std::string& body) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    int64_t inbox = FolderOfRole(*m_db, store.nId, kRoleInbox);
    int64_t id = 0;
    if (FAILED(InsertMessage(*m_db, inbox, MailProps(from, subject, body, FileTimeNow()), &id)))
      return Fail("cannot deliver the message");
    return kExitOk;
  }

  int Queue(const std::string& account, const std::string& from, const std::string& subject,
            const std::string& body) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    std::string name, address;
    SplitSender(from, &name, &address);
    CWriteTxn txn(*m_db);
    if (!txn.IsOpen()) return Fail("the store stays locked");
    CStatement stmt = m_db->Prepare(
        "INSERT INTO mail_queue(store_id, sender_name, sender_addr, subject, body, delivery_time)"
        " VALUES(?, ?, ?, ?, ?, ?)");
    stmt.Bind(1, store.nId)
        .Bind(2, name)
        .Bind(3, address)
        .Bind(4, subject)
        .Bind(5, body)
        .Bind(6, FileTimeNow());
    if (stmt.Step() != SQLITE_DONE || !txn.Commit()) return Fail("cannot queue the message");
    return kExitOk;
  }

  int ListQueue() {
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    CStatement stmt = m_db->Prepare(
        "SELECT s.name, q.sender_name, q.subject FROM mail_queue q JOIN stores s"
        " ON s.id = q.store_id ORDER BY q.id");
    if (m_bJson) std::printf("[");
    bool first = true;
    while (stmt.Step() == SQLITE_ROW) {
      if (m_bJson)
        std::printf("%s{\"account\": %s, \"from\": %s, \"subject\": %s}", first ? "" : ", ",
                    JsonText(stmt.Text(0)).c_str(), JsonText(stmt.Text(1)).c_str(),
                    JsonText(stmt.Text(2)).c_str());
      else
        std::printf("%s\t%s\t%s\n", stmt.Text(0).c_str(), stmt.Text(1).c_str(),
                    stmt.Text(2).c_str());
      first = false;
    }
    if (m_bJson) std::printf("]\n");
    return kExitOk;
  }

  int Mark(const std::string& account, const std::string& folderName, bool read, bool all,
           const std::string& subject) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    int64_t folder = FindFolder(store, folderName);
    if (!folder) return Fail("no such folder: " + folderName);
    std::vector<std::pair<int64_t, int64_t>> targets;
    {
      std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
      CStatement stmt = m_db->Prepare(
          "SELECT id, flags, coalesce(subject, '') FROM messages WHERE folder_id = ?");
      stmt.Bind(1, folder);
      while (stmt.Step() == SQLITE_ROW)
        if (all || stmt.Text(2) == subject) targets.push_back({stmt.Int(0), stmt.Int(1)});
    }
    if (targets.empty()) return Fail("no such message");
    CWriteTxn txn(*m_db);
    for (const auto& target : targets) {
      int64_t flags = read ? (target.second | MSGFLAG_READ) : (target.second & ~MSGFLAG_READ);
      if (FAILED(UpdateMessage(*m_db, target.first, {PropVal::Long(PR_MESSAGE_FLAGS, flags)},
                               nullptr)))
        return Fail("cannot mark the message");
    }
    if (!txn.Commit()) return Fail("cannot mark the message");
    return kExitOk;
  }

  int Sim(const Command& c) {
    int chosen = c.HasValue("--capacity") + c.Has("--fill") + c.Has("--clear") + c.Has("--absent") +
                 c.Has("--present");
    if (chosen > 1)
      return Usage("sim takes one of --capacity N, --fill, --clear, --absent, --present");
    HRESULT hr = S_OK;
    if (c.HasValue("--capacity")) {
      long long capacity = 0;
      if (!ParseCount(c.Value("--capacity"), 0, &capacity) || capacity > 10000)
        return Usage("--capacity takes a number from 0 to 10000");
      hr = PlatformSimSetCapacity(static_cast<DWORD>(capacity));
      if (hr == SIM_E_MEMORYFULL) return Fail("more SIM slots are in use than that");
    } else if (c.Has("--absent") || c.Has("--present")) {
      hr = PlatformSimSetPresent(c.Has("--present"));
    } else if (c.Has("--fill")) {
      hr = FillSim();
    } else if (c.Has("--clear")) {
      hr = ClearSim();
    }
    if (hr == SIM_E_NOSIM) return Fail("there is no SIM card");
    if (FAILED(hr)) return Fail("cannot change the SIM card");
    return PrintSim();
  }

  HRESULT FillSim() {
    HSIM sim = nullptr;
    HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
    if (FAILED(hr)) return hr;
    DWORD used = 0, total = 0;
    hr = SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
    SimDeinitialize(sim);
    for (DWORD i = used; SUCCEEDED(hr) && i < total; ++i) {
      DWORD slot = 0;
      hr = WriteToSim("+15550100", "SIM message " + std::to_string(i + 1), &slot);
    }
    return hr;
  }

  HRESULT ClearSim() {
    HSIM sim = nullptr;
    HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
    if (FAILED(hr)) return hr;
    DWORD used = 0, total = 0;
    hr = SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
    for (DWORD slot = 1; SUCCEEDED(hr) && slot <= total; ++slot) {
      HRESULT del = SimDeleteMessage(sim, SIM_SMSSTORAGE_SIM, slot);
      if (FAILED(del) && del != SIM_E_NOTFOUND) hr = del;
    }
    SimDeinitialize(sim);
    return hr;
  }

  int PrintSim() {
    HSIM sim = nullptr;
    HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
    DWORD used = 0, total = 0;
    bool present = hr != SIM_E_NOSIM;
    if (SUCCEEDED(hr)) {
      hr = SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
      SimDeinitialize(sim);
    }
    if (present && FAILED(hr)) return Fail("cannot read the SIM card");
    if (m_bJson)
      std::printf("{\"present\": %s, \"used\": %u, \"total\": %u}\n", present ? "true" : "false",
                  used, total);
    else if (present)
      std::printf("SIM: %u of %u used\n", used, total);
    else
      std::printf("SIM: absent\n");
    return kExitOk;
  }

  int BulkDeliver(const std::string& account, const std::string& folderName, long long count,
                  long long batch) {
    StoreInfo store;
    if (!FindAccount(account, &store)) return kExitFailure;
    int64_t folder = FindFolder(store, folderName);
    if (!folder) return Fail("no such folder: " + folderName);
    bool sms = store.strName == "SMS";
    int64_t base = FileTimeNow();
    long long done = 0;
    while (done < count) {
      long long end = std::min(count, done + batch);
      CWriteTxn txn(*m_db);
      if (!txn.IsOpen()) return Fail("the store stays locked");
      for (long long i = done; i < end; ++i) {
        std::string n = std::to_string(i + 1);
        std::vector<PropVal> props =
            sms ? std::vector<PropVal>{PropVal::Text(PR_SENDER_NAME_W, "+1555" + n),
                                       PropVal::Text(PR_SENDER_EMAIL_ADDRESS_W, "+1555" + n),
                                       PropVal::Text(PR_SUBJECT_W, "Bulk message " + n),
                                       PropVal::Text(PR_MESSAGE_CLASS_W, "IPM.SMStext"),
                                       PropVal::Long(PR_MESSAGE_DELIVERY_TIME, base + i * 10000000),
                                       PropVal::Long(PR_MESSAGE_FLAGS, i % 3 == 0 ? 1 : 0),
                                       PropVal::Long(PR_MSG_STATUS, 0)}
                : MailProps("Sender " + std::to_string(i % 97) + " <s" + n + "@example.com>",
                            "Bulk message " + n, "Body of bulk message " + n, base + i * 10000000);
        int64_t id = 0;
        if (FAILED(InsertMessage(*m_db, folder, props, &id))) return Fail("cannot deliver");
      }
      if (!txn.Commit()) return Fail("cannot commit the batch");
      done = end;
      // Printed only once the batch is durable, so a killed run never claims more.
      std::printf("committed %lld\n", done);
      std::fflush(stdout);
    }
    return kExitOk;
  }

  bool FindAccount(const std::string& name, StoreInfo* store) {
    if (FindStoreByName(*m_db, name, store)) return true;
    Fail("no such account: " + name);
    return false;
  }

  // A folder by name anywhere in the store, or by path from the top ("Inbox/Work").
  int64_t FindFolder(const StoreInfo& store, const std::string& path) {
    int64_t current = FolderOfRole(*m_db, store.nId, kRoleSubtree);
    size_t start = 0;
    bool isPath = path.find('/') != std::string::npos;
    if (!isPath) return FindByName(current, path);
    while (current && start <= path.size()) {
      size_t slash = path.find('/', start);
      std::string part =
          path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      int64_t next = 0;
      for (const FolderInfo& child : ChildFolders(*m_db, current))
        if (child.strName == part) next = child.nId;
      current = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return current;
  }

  int64_t FindByName(int64_t parent, const std::string& name) {
    for (const FolderInfo& child : ChildFolders(*m_db, parent))
      if (child.strName == name) return child.nId;
    for (const FolderInfo& child : ChildFolders(*m_db, parent))
      if (int64_t found = FindByName(child.nId, name)) return found;
    return 0;
  }

  std::shared_ptr<CStoreDb> m_db;
  bool m_bJson;
};

bool Parse(const std::vector<std::string>& args, Command* c, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (kValueFlags.count(a)) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      c->values[a] = args[++i];
    } else if (kSwitches.count(a)) {
      c->switches.insert(a);
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      *error = "unknown option " + a;
      return false;
    } else {
      c->words.push_back(a);
    }
  }
  return true;
}
}  // namespace

int RunStoreTool(const std::vector<std::string>& args) {
  Command c;
  std::string error;
  if (!Parse(args, &c, &error)) return Usage(error);
  if (c.Has("--help")) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (c.words.empty()) return Usage("no command given");
  static const std::set<std::string> kVerbs = {
      "init",    "demo",       "accounts", "add-account", "delete-account",
      "folders", "add-folder", "list",     "deliver-sms", "deliver-mail",
      "queue",   "mark",       "sim",      "bulk-deliver"};
  if (!kVerbs.count(c.words[0])) return Usage("unknown command '" + c.words[0] + "'");
  if (c.HasValue("--store")) {
    if (c.Value("--store").empty()) return Usage("--store needs a path");
    PlatformSetStorePath(c.Value("--store").c_str());
  }
  std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(ResolveStorePath(), &error);
  if (!db) return Fail(error);
  CTool tool(db, c.Has("--json"));
  return tool.Run(c);
}
