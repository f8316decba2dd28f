/*
 * Takes a command line from its words to an exit status. RunStoreTool parses it, answers help and
 * version, and rejects unknown verbs before it opens the store; then CTool::Run checks the
 * arguments of the verb and calls the method that does the work. After that RunStoreTool asks the
 * store itself about damage and a full disk, because a command may have printed its output without
 * noticing either. A new command needs its name in kVerbs, a branch in Run and a line in the usage
 * text, and an entry in OnlyReads if it changes nothing.
 */
#include "tools/morvane-store/store_tool.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "platform/sys/debug.h"
#include "tools/morvane-store/demo.h"
#include "tools/morvane-store/tool_commands.h"

namespace {
const char kUsage[] =
    "Usage: morvane-store [--store PATH] [--json] COMMAND [ARGUMENTS]\n"
    "       morvane-store --help | --version\n"
    "\n"
    "Commands:\n"
    "  init                                  create the store if it does not exist\n"
    "  demo                                  add an e-mail account and sample messages\n"
    "  accounts                              list the accounts, one per line\n"
    "  add-account NAME --email ADDR         add an e-mail account\n"
    "      [--imap imaps://HOST[:PORT] --smtp smtps://HOST[:PORT] [--starttls]\n"
    "       [--user USER] --password-file FILE [--tls-ca FILE | --tls-fingerprint SHA256]]\n"
    "                                        with its IMAP and SMTP servers (imap:// and\n"
    "                                        smtp:// with --starttls; without it only to this\n"
    "                                        computer); the password is kept in the keyring,\n"
    "                                        else in a private file, never in the store\n"
    "  sync ACCOUNT                          one Send/Receive: with the account's servers,\n"
    "                                        its mailboxes synced (--json: what changed)\n"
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
    "  import ACCOUNT PATH [FOLDER] [--quiet]\n"
    "                                        import mail from an .eml or mbox file or a Maildir\n"
    "  import-sms FILE [--quiet]             import an SMS backup (\"SMS Backup & Restore\" XML)\n"
    "  export ACCOUNT [FOLDER] FILE [--quiet]\n"
    "                                        export a folder (the Inbox by default) as an mbox\n"
    "                                        file; FILE a folder or ending in /: a Maildir of the\n"
    "                                        folder and its subfolders, or of the whole account\n"
    "  export-sms FILE [--quiet]             export the SMS account as an SMS backup\n"
    "  bulk-deliver ACCOUNT FOLDER N [--batch N]\n"
    "                                        deliver N messages, committed in batches\n"
    "\n"
    "The store is $XDG_DATA_HOME/morvane/store.db unless --store names another.\n"
    "Texts are printed one to a field with control characters escaped (\\n, \\t, \\xHH,\n"
    "\\u0080 to \\u009f) and a backslash doubled; --json prints them as JSON strings.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// Commands that only look: a typing mistake in --store must not make a new, empty store.
bool OnlyReads(const Command& c) {
  // Reads the first word without a check, so the caller must have refused an empty command line
  // before.
  const std::string& verb = c.words[0];
  if (verb == "accounts" || verb == "folders" || verb == "list" || verb == "export" ||
      verb == "export-sms")
    return true;
  // Alone, queue lists the waiting mail; with an account or --from it is a request to add some.
  if (verb == "queue") return c.words.size() == 1 && c.values.count("--from") == 0;
  // Without one of its changing options, sim just shows the card.
  if (verb == "sim")
    return !c.HasValue("--capacity") && !c.Has("--fill") && !c.Has("--clear") &&
           !c.Has("--absent") && !c.Has("--present");
  return false;
}
}  // namespace

int CTool::Run(const Command& c) {
  // The verb itself is word 0 and counts in n, so "list ACCOUNT" has n == 2 and "list ACCOUNT
  // FOLDER" has n == 3.
  const std::string& verb = c.words[0];
  size_t n = c.words.size();
  if (verb == "init") return n == 1 ? Init() : Usage("init takes no arguments");
  if (verb == "demo") return n == 1 ? Demo() : Usage("demo takes no arguments");
  if (verb == "accounts") return n == 1 ? Accounts() : Usage("accounts takes no arguments");
  if (verb == "add-account") {
    if (n != 2 || !c.HasValue("--email")) return Usage("add-account NAME --email ADDR");
    // Options about servers choose the fuller way of adding an account; a plain name and address
    // go to AddAccount.
    return WantsServers(c) ? AddServerAccount(c) : AddAccount(c.words[1], c.Value("--email"));
  }
  if (verb == "sync") return n == 2 ? Sync(c.words[1]) : Usage("sync ACCOUNT");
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
  // Only --from is required here. A missing subject or body is passed on as whatever Value gives
  // for an absent option.
  if (verb == "deliver-mail")
    return n == 2 && c.HasValue("--from")
               ? DeliverMail(c.words[1], c.Value("--from"), c.Value("--subject"), c.Value("--body"))
               : Usage("deliver-mail ACCOUNT --from \"Name <addr>\" --subject S --body B");
  if (verb == "queue") {
    // The listing form must be told apart first, since the same verb with an account and --from
    // adds a mail.
    if (n == 1 && !c.HasValue("--from")) return ListQueue();
    return n == 2 && c.HasValue("--from")
               ? Queue(c.words[1], c.Value("--from"), c.Value("--subject"), c.Value("--body"))
               : Usage("queue [ACCOUNT --from \"Name <addr>\" --subject S --body B]");
  }
  if (verb == "mark") {
    bool read = c.Has("--read"), unread = c.Has("--unread");
    // True when exactly one of --all and --subject is given. Likewise read == unread below catches
    // both the pair given together and neither given, so the command does not guess what to mark.
    bool which = c.Has("--all") != c.HasValue("--subject");
    if ((n != 2 && n != 3) || read == unread || !which)
      return Usage("mark ACCOUNT [FOLDER] --read|--unread (--subject S | --all)");
    return Mark(c.words[1], n == 3 ? c.words[2] : "Inbox", read, c.Has("--all"),
                c.Value("--subject"));
  }
  // A folder left out is passed as an empty text, unlike list and mark, which fill in "Inbox"
  // here. Import can thus tell that no folder was named.
  if (verb == "import")
    return (n == 3 || n == 4)
               ? Import(c.words[1], c.words[2], n == 4 ? c.words[3] : "", c.Has("--quiet"))
               : Usage("import ACCOUNT PATH [FOLDER]");
  if (verb == "import-sms")
    return n == 2 ? ImportSms(c.words[1], c.Has("--quiet")) : Usage("import-sms FILE");
  // The file is the last word in both forms. With n == 3 it is word 2 and the folder is empty;
  // with n == 4 the folder is word 2 and the file word 3. The empty folder lets Export choose by
  // the kind of target, as the usage text describes.
  if (verb == "export")
    return (n == 3 || n == 4)
               ? Export(c.words[1], n == 4 ? c.words[2] : "", c.words[n - 1], c.Has("--quiet"))
               : Usage("export ACCOUNT [FOLDER] FILE");
  if (verb == "export-sms")
    return n == 2 ? ExportSms(c.words[1], c.Has("--quiet")) : Usage("export-sms FILE");
  // The card's changes are options, not words, so the whole command is handed on for Sim to read
  // them.
  if (verb == "sim") return n == 1 ? Sim(c) : Usage("sim takes no arguments");
  if (verb == "bulk-deliver") {
    // The batch stays at 1000 unless --batch is given, and its value is parsed only then.
    long long count = 0, batch = 1000;
    if (n != 4 || !ParseCount(c.words[3], 0, &count) ||
        (c.HasValue("--batch") && !ParseCount(c.Value("--batch"), 1, &batch)))
      return Usage("bulk-deliver ACCOUNT FOLDER N [--batch N]");
    return BulkDeliver(c.words[1], c.words[2], count, batch);
  }
  return Usage("unknown command '" + verb + "'");
}

int CTool::Init() {
  // Nothing is created here: RunStoreTool has opened the store before any command runs, so the
  // path is all that is left to print.
  if (m_bJson)
    std::printf("{\"store\": %s}\n", JsonText(m_db->Path()).c_str());
  else
    std::printf("%s\n", m_db->Path().c_str());
  return kExitOk;
}

int CTool::Demo() {
  std::string error;
  if (!FillDemoStore(*m_db, &error)) return Fail(error);
  return kExitOk;
}

int RunStoreTool(const std::vector<std::string>& args) {
  Command c;
  std::string error;
  // Options are parsed before anything else, so a malformed line ends as a usage error even when
  // it contains --help.
  if (!ParseCommand(args, &c, &error)) return Usage(error);
  if (c.Has("--help")) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (c.Has("--version")) {
    std::printf("morvane-store %s\n", MORVANE_VERSION);
    return kExitOk;
  }
  if (c.words.empty()) return Usage("no command given");
  // Checked before the store is opened, so that a mistyped verb does not create one. Run has its
  // own test for unknown verbs, but that comes after the opening.
  static const std::set<std::string> kVerbs = {
      "init",       "demo",       "accounts",   "add-account",  "delete-account",
      "folders",    "add-folder", "list",       "deliver-sms",  "deliver-mail",
      "queue",      "mark",       "sim",        "bulk-deliver", "import",
      "import-sms", "export",     "export-sms", "sync"};
  if (!kVerbs.count(c.words[0])) return Usage("unknown command '" + c.words[0] + "'");
  if (c.HasValue("--store")) {
    // An empty path is refused instead of being passed on, as happens when a shell variable in
    // --store is unset.
    if (c.Value("--store").empty()) return Usage("--store needs a path");
    // Has to come before ResolveStorePath, which gives the path used for the check and the opening
    // below.
    PlatformSetStorePath(c.Value("--store").c_str());
  }
  // The tool tells the user of damage itself, in its own words and exit status.
  PlatformSetDebugSink([](const std::wstring&) {});
  std::string path = ResolveStorePath();
  struct stat st;
  // Tested before Acquire, which would make the missing file. Any failure of stat counts as a
  // missing store here.
  if (OnlyReads(c) && stat(path.c_str(), &st) != 0)
    return Fail("there is no message store at " + path +
                " (a command that writes, such as init, makes one)");
  // This reference is held beside the tool's own, so the store can still be asked about its state
  // once the command has returned.
  std::shared_ptr<CStoreDb> db = CStoreDb::Acquire(path, &error);
  if (!db) return Fail(error);
  CTool tool(db, c.Has("--json"));
  int exitCode = tool.Run(c);
  // A query that met a damaged page ended early: what it printed is not the whole answer.
  if (db->IsDamaged()) return Fail(db->DamageText());
  // Only adds the reason to a failure already reported. The result of Fail is dropped, so the
  // command's own exit code stands.
  if (exitCode != kExitOk && db->IsDiskFull()) Fail(db->DiskFullText());
  return exitCode;
}
