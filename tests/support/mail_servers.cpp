/*
 * Runs a dovecot IMAP server and, when asked, a Python SMTP server on loopback ports for a test,
 * with certificates, configuration, mail and logs below one folder. Start picks the ports, makes
 * the certificates and writes the configuration that names them, then starts IMAP and last SMTP,
 * which is pointed at the Maildir of the INBOX. Servers run as child processes whose pids are kept
 * in members, where a value of zero or less means not running. Deliver writes into the Maildir
 * directly, Doveadm runs the admin tool on the same configuration, and the destructor stops both
 * servers.
 */
#include "tests/support/mail_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef MORVANE_TEST_SUPPORT_DIR
#error "MORVANE_TEST_SUPPORT_DIR names the folder of smtp_server.py"
#endif

namespace {
constexpr auto kStartBound = std::chrono::seconds(10);
constexpr auto kStopBound = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(10);

// Binding port 0 makes the kernel choose a port; getsockname reads the number back. The socket is
// closed so that a server can bind the port itself. Returns 0 on failure.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Waits for the port to accept while the process lives, within the start bound.
bool WaitForPort(pid_t pid, int port) {
  auto end = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < end) {
    if (Accepts(port)) return true;
    int status = 0;
    // A server that exits early is reaped here and ends the wait at once, instead of using up the
    // ten seconds.
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

// Asks with SIGTERM, waits up to five seconds, then kills. Setting the pid to -1 turns a second
// call into a no-op.
void StopProcess(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  auto end = std::chrono::steady_clock::now() + kStopBound;
  int status = 0;
  // waitpid answers 0 while the child still runs; its pid, or -1 when there is no such child, ends
  // the loop.
  while (waitpid(*pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(*pid, SIGKILL);
      waitpid(*pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  *pid = -1;
}

// Runs argv to its end with standard output captured; the exit code in *code.
std::string Capture(const std::vector<std::string>& argv, int* code) {
  int out[2];
  if (pipe(out) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers copied
    // from the test program, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent has to drop its own write end, or the read loop below would never see end of file.
  // Reading comes before waitpid because a child blocked on a full pipe could not exit.
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and is reported as -1, so callers that test for 0
  // see a failure.
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing first flushes the buffer, so that the check of the stream below also covers a write
  // that fails late, on a full disk for instance. chmod then sets the exact mode, whatever the
  // umask.
  out.close();
  return out && chmod(path.c_str(), mode) == 0;
}

// A file that cannot be opened reads as an empty string, so error messages and SmtpLog can use it
// before the server has written anything.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

CMailServers::CMailServers(MailServerOptions options) : m_options(std::move(options)) {
  // Started as root, dovecot runs its mail processes as a user of their own: the system's
  // "dovecot" user, which the package makes. Anyone else keeps their own identity.
  m_mailUid = getuid();
  m_mailGid = getgid();
  if (m_mailUid == 0) {
    if (passwd* pw = getpwnam("dovecot")) {
      m_mailUid = pw->pw_uid;
      m_mailGid = pw->pw_gid;
    }
  }
}

CMailServers::~CMailServers() {
  StopSmtp();
  StopImap();
}

// Makes a short-lived CA and a server certificate signed by it, then keeps the certificate's
// SHA-256 fingerprint in m_strFingerprint.
bool CMailServers::MakeCertificates(std::string* error) {
  const std::string d = Dir();
  std::string host = m_options.strCertHost;
  bool isIp = host.find_first_not_of("0123456789.") == std::string::npos;
  std::string san = (isIp ? "subjectAltName=IP:" : "subjectAltName=DNS:") + host;
  if (!WriteFile(d + "/ext.cnf", san + "\n", 0600)) return false;
  // The order matters: the last step signs the request of the second with the CA key of the first,
  // and adds the alternative name from ext.cnf.
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.pem", "-days", "2", "-subj",
       "/CN=Morvane Test CA"},
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", d + "/server.key", "-out", d + "/server.csr", "-subj", "/CN=" + host},
      {"openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey",
       d + "/ca.key", "-CAcreateserial", "-out", d + "/server.pem", "-days", "2", "-extfile",
       d + "/ext.cnf"},
  };
  for (const auto& step : steps) {
    int code = 0;
    Capture(step, &code);
    if (code != 0) {
      *error = "openssl failed: " + step[1];
      return false;
    }
  }
  int code = 0;
  std::string fp = Capture(
      {"openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", d + "/server.pem"}, &code);
  // The output is a label, an equals sign and the hex pairs with a newline after them; what
  // follows the sign is kept and the trailing whitespace trimmed.
  size_t eq = fp.find('=');
  if (code != 0 || eq == std::string::npos) {
    *error = "openssl gave no fingerprint";
    return false;
  }
  m_strFingerprint = fp.substr(eq + 1);
  while (!m_strFingerprint.empty() && isspace(static_cast<unsigned char>(m_strFingerprint.back())))
    m_strFingerprint.pop_back();
  // dovecot's own users read the key and the password list through the folder.
  chmod((d + "/server.key").c_str(), 0644);
  return true;
}

bool CMailServers::WriteConfig(std::string* error) {
  const std::string d = Dir();
  mkdir((d + "/run").c_str(), 0755);
  mkdir((d + "/state").c_str(), 0755);
  mkdir((d + "/home").c_str(), 0755);
  if (chown((d + "/home").c_str(), m_mailUid, m_mailGid) != 0 && getuid() == 0) {
    *error = "cannot give the mail folder to the mail user";
    return false;
  }
  // One passwd-file line serves both the passdb and the userdb: user, password, uid, gid, an empty
  // field, home. {PLAIN} marks the password as unhashed, and the home is what ~ in mail_location
  // stands for.
  std::string passwd = m_strUser + ":{PLAIN}" + m_strPassword + ":" + std::to_string(m_mailUid) +
                       ":" + std::to_string(m_mailGid) + "::" + d + "/home::\n";
  std::ostringstream conf;
  // The login service listens twice, in plain text on m_nImap and with TLS on m_nImaps. Without
  // bCondstore a fixed capability list that leaves out CONDSTORE replaces dovecot's own, so a
  // client sees a server that does not offer it.
  conf << "base_dir = " << d << "/run\n"
       << "state_dir = " << d << "/state\n"
       << "log_path = " << d << "/dovecot.log\n"
       << "protocols = imap\nlisten = 127.0.0.1\nssl = yes\n"
       << "ssl_cert = <" << d << "/server.pem\nssl_key = <" << d << "/server.key\n"
       << "disable_plaintext_auth = no\nauth_mechanisms = plain login\n"
       << "auth_failure_delay = 0\n"

       << "first_valid_uid = 1\nmail_fsync = never\n"
       << (m_options.bCondstore ? ""
                                : "imap_capability = IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE"
                                  " IDLE LITERAL+ UIDPLUS MOVE UNSELECT CHILDREN NAMESPACE\n")
       << "mail_location = maildir:~/Maildir\n"
       << "passdb {\n  driver = passwd-file\n  args = " << d << "/passwd\n}\n"
       << "userdb {\n  driver = passwd-file\n  args = " << d << "/passwd\n}\n"
       << "namespace inbox {\n  inbox = yes\n  separator = /\n"
       << "  mailbox Sent {\n    special_use = \\Sent\n    auto = subscribe\n  }\n"
       << "  mailbox Drafts {\n    special_use = \\Drafts\n    auto = subscribe\n  }\n"
       << "  mailbox Trash {\n    special_use = \\Trash\n    auto = subscribe\n  }\n}\n"
       << "service imap-login {\n"
       << "  inet_listener imap {\n    address = 127.0.0.1\n    port = " << m_nImap << "\n  }\n"
       << "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " << m_nImaps
       << "\n    ssl = yes\n  }\n}\n";
  if (!WriteFile(d + "/passwd", passwd, 0644) ||
      !WriteFile(d + "/dovecot.conf", conf.str(), 0644) ||
      !WriteFile(PasswordFile(), m_strPassword + "\n", 0600)) {
    *error = "cannot write the server configuration";
    return false;
  }
  return true;
}

// Returns right after the fork, without waiting for the server to be ready; callers follow it with
// WaitForPort. If execvp fails the child exits with 127, which that wait notices as an ended
// process.
pid_t CMailServers::Spawn(const std::vector<std::string>& argv, const std::string& logName) {
  std::string log = Dir() + "/" + logName;
  pid_t pid = fork();
  if (pid == 0) {
    // The server ends with the test, however the test ends; its processes form a group of
    // their own.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The group id becomes the child's pid, which is what lets StopImap and RestartImap signal the
    // whole group with a negative pid.
    setpgid(0, 0);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Returns false with the reason in *error for a server that does not come up. If only SMTP fails,
// dovecot keeps running until StopImap or the destructor ends it.
bool CMailServers::Start(std::string* error) {
  if (Dir().empty()) {
    *error = "no temporary folder";
    return false;
  }
  // dovecot's own users reach their files through the test's folder.
  chmod(Dir().c_str(), 0711);
  m_nImaps = FreePort();
  m_nImap = FreePort();
  m_nSmtp = FreePort();
  if (!MakeCertificates(error) || !WriteConfig(error)) return false;
  // The inbox is laid out before any login, so Deliver and the SMTP server have a place to write;
  // the chown below then gives it to the mail user.
  mkdir((Dir() + "/home/Maildir").c_str(), 0700);
  for (const char* sub : {"/cur", "/new", "/tmp"})
    mkdir((Dir() + "/home/Maildir" + sub).c_str(), 0700);
  Capture(
      {"chown", "-R", std::to_string(m_mailUid) + ":" + std::to_string(m_mailGid), Dir() + "/home"},
      nullptr);
  if (!StartImap(error)) return false;
  // The special-use mailboxes are made at the first login; a test may fill them before.
  for (const char* box : {"Sent", "Drafts", "Trash"}) Doveadm({"mailbox", "create", box});
  if (!m_options.bSmtp) return true;
  std::vector<std::string> smtp = {"/usr/bin/python3",
                                   std::string(MORVANE_TEST_SUPPORT_DIR) + "/smtp_server.py",
                                   "--port",
                                   std::to_string(m_nSmtp),
                                   "--cert",
                                   Dir() + "/server.pem",
                                   "--key",
                                   Dir() + "/server.key",
                                   "--user",
                                   m_strUser,
                                   "--password-file",
                                   PasswordFile(),
                                   "--maildir",
                                   MaildirOf("INBOX"),
                                   "--log",
                                   Dir() + "/smtp.jsonl"};
  // Only a run as root has a separate mail user to pass on; otherwise these ids are the test's
  // own.
  if (getuid() == 0) {
    smtp.insert(smtp.end(),
                {"--uid", std::to_string(m_mailUid), "--gid", std::to_string(m_mailGid)});
  }
  if (m_options.bSmtpStartTls) smtp.push_back("--starttls");
  m_smtpPid = Spawn(smtp, "smtp.log");
  if (!WaitForPort(m_smtpPid, m_nSmtp)) {
    *error = "the SMTP server did not start: " + ReadFile(Dir() + "/smtp.log");
    StopSmtp();
    return false;
  }
  return true;
}

bool CMailServers::StartImap(std::string* error) {
  // -F keeps dovecot in the foreground, so the spawned pid stays that of the master process and
  // leads its group.
  m_imapPid = Spawn({"dovecot", "-F", "-c", Dir() + "/dovecot.conf"}, "dovecot.out");
  if (!WaitForPort(m_imapPid, m_nImaps) || !WaitForPort(m_imapPid, m_nImap)) {
    *error = "dovecot did not start: " + ReadFile(Dir() + "/dovecot.out") +
             ReadFile(Dir() + "/dovecot.log");
    StopImap();
    return false;
  }
  return true;
}

void CMailServers::StopImap() {
  if (m_imapPid <= 0) return;
  // dovecot's orderly stop lingers for a second: its process group (the master and every
  // process it started, which hold the listening sockets too) is ended at once instead.
  kill(-m_imapPid, SIGKILL);
  waitpid(m_imapPid, nullptr, 0);
  m_imapPid = -1;
}

std::vector<std::string> CMailServers::AddAccountArgs(const std::string& store,
                                                      const std::string& name, int imapPort,
                                                      const std::string& smtpUrl,
                                                      const std::string& passwordFile) const {
  return {"--store",         store,
          "add-account",     name,
          "--email",         "ann@example.com",
          "--user",          m_strUser,
          "--imap",          "imaps://127.0.0.1:" + std::to_string(imapPort ? imapPort : m_nImaps),
          "--smtp",          smtpUrl,
          "--password-file", passwordFile.empty() ? PasswordFile() : passwordFile,
          "--tls-ca",        CaFile()};
}

// Ports, configuration and mail stay as they were, so a client can reconnect to the same address.
// With no dovecot running this just starts one.
bool CMailServers::RestartImap(std::string* error) {
  if (m_imapPid > 0) {
    // A killed dovecot leaves the Maildir's uidlist dotlock behind, and the next one waits
    // minutes for it to go stale: a restart asks every process of the group to end first.
    kill(-m_imapPid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(m_imapPid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The master may already have ended and been reaped by the loop; this still reaches group
    // members that outlived it, and the waitpid below then returns at once.
    kill(-m_imapPid, SIGKILL);
    waitpid(m_imapPid, nullptr, 0);
    m_imapPid = -1;
  }
  return StartImap(error);
}

void CMailServers::StopSmtp() {
  StopProcess(&m_smtpPid);
}

// Follows the Maildir++ layout: INBOX is the root itself, and other mailboxes are dotted folders
// side by side in it, so Work/2024 becomes .Work.2024.
std::string CMailServers::MaildirOf(const std::string& mailbox) const {
  std::string root = Dir() + "/home/Maildir";
  if (mailbox == "INBOX") return root;
  std::string name = mailbox;
  for (char& c : name)
    if (c == '/') c = '.';
  return root + "/." + name;
}

// The message is written in tmp and renamed into place, so dovecot never finds half of one. The
// mailbox's folders must exist already.
bool CMailServers::Deliver(const std::string& mailbox, const std::string& bytes, bool seen) {
  std::string dir = MaildirOf(mailbox);
  // Time, pid and a running counter make the name unique: two deliveries within one second still
  // differ in the counter.
  std::string name = std::to_string(time(nullptr)) + ".test" + std::to_string(getpid()) + "_" +
                     std::to_string(++m_nDelivered) + ".morvane";
  std::string tmp = dir + "/tmp/" + name;
  if (!WriteFile(tmp, bytes, 0600)) return false;
  // The owner is set before the rename, while dovecot does not yet look at the file. A failure
  // counts only for root.
  if (chown(tmp.c_str(), m_mailUid, m_mailGid) != 0 && getuid() == 0) return false;
  // Maildir keeps flags in the file name: a seen message goes to cur with the suffix :2,S, an
  // unseen one to new without a suffix.
  std::string final = seen ? dir + "/cur/" + name + ":2,S" : dir + "/new/" + name;
  return rename(tmp.c_str(), final.c_str()) == 0;
}

// Places the user option where doveadm expects it: mailbox, create, Sent runs as "mailbox create
// -u USER Sent". args must not be empty, or at(0) throws. Returns standard output only.
std::string CMailServers::Doveadm(const std::vector<std::string>& args, int* exitCode) {
  std::vector<std::string> argv = {"doveadm", "-c", Dir() + "/dovecot.conf"};
  argv.push_back(args.at(0));
  size_t i = 1;
  // Commands of two words ("mailbox create", "flags add") take the user after both.
  if ((args.at(0) == "mailbox" || args.at(0) == "flags") && args.size() > 1)
    argv.push_back(args[i++]);
  argv.insert(argv.end(), {"-u", m_strUser});
  argv.insert(argv.end(), args.begin() + static_cast<long>(i), args.end());
  return Capture(argv, exitCode);
}

// Rereads the file on each call and returns its entries from the beginning, one per line, so a
// test that wants the new ones has to remember how many it saw.
std::vector<std::string> CMailServers::SmtpLog() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(Dir() + "/smtp.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}
