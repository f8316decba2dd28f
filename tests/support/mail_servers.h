// A real IMAP server (dovecot) and a real submission server (aiosmtpd) for one test, on free
// ports of 127.0.0.1, in a temporary folder of their own: a passwd-file user, Maildir
// storage, TLS with a certificate from a CA made for the test. Everything is stopped and
// removed when the object goes; every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct MailServerOptions {
  std::string strCertHost = "127.0.0.1";  // the name the server's certificate is made out to
  bool bSmtp = true;
  bool bSmtpStartTls = false;  // else the submission port speaks TLS from the start
  bool bCondstore = true;      // else the server offers neither CONDSTORE nor QRESYNC
};

class CMailServers {
 public:
  explicit CMailServers(MailServerOptions options = MailServerOptions());
  ~CMailServers();
  CMailServers(const CMailServers&) = delete;
  CMailServers& operator=(const CMailServers&) = delete;

  // Makes the certificates and the configuration and starts both servers; false with a
  // reason when one of them does not answer within a few seconds.
  bool Start(std::string* error);
  void StopImap();
  // Stops dovecot in order (its processes drop their locks) and starts it again.
  bool RestartImap(std::string* error);
  bool StartImap(std::string* error);
  void StopSmtp();

  int ImapsPort() const { return m_nImaps; }
  int ImapPort() const { return m_nImap; }  // plain, for STARTTLS
  int SmtpPort() const { return m_nSmtp; }
  const std::string& User() const { return m_strUser; }
  const std::string& Password() const { return m_strPassword; }
  std::string PasswordFile() const { return Dir() + "/password"; }
  std::string CaFile() const { return Dir() + "/ca.pem"; }
  // The SHA-256 fingerprint of the server's certificate, "AB:CD:...".
  std::string CertFingerprint() const { return m_strFingerprint; }
  const std::string& Dir() const { return m_dir.Path(); }
  // `--store STORE add-account NAME ...` for the test user's account on these servers: IMAP over
  // TLS at imapPort (0: dovecot's own), SMTP at smtpUrl (by default a port where nothing
  // listens, for tests that send nothing), passwordFile (empty: the user's) and the test CA.
  std::vector<std::string> AddAccountArgs(const std::string& store,
                                          const std::string& name = "Work", int imapPort = 0,
                                          const std::string& smtpUrl = "smtps://127.0.0.1:1",
                                          const std::string& passwordFile = "") const;

  // The Maildir folder of a mailbox ("INBOX", "Work/Projects"), named as dovecot keeps it on
  // disk (modified UTF-7: "Caf&AOk-"); doveadm takes names in UTF-8.
  std::string MaildirOf(const std::string& mailbox) const;
  // Puts a message into a mailbox as a delivery agent would (the mailbox must exist); seen
  // marks it read.
  bool Deliver(const std::string& mailbox, const std::string& bytes, bool seen);
  // Runs doveadm on the test's configuration as the user ("mailbox", "create", NAME ...);
  // its standard output, exit code in *exitCode.
  std::string Doveadm(const std::vector<std::string>& args, int* exitCode = nullptr);
  // One JSON line per message the submission server accepted.
  std::vector<std::string> SmtpLog() const;

 private:
  bool MakeCertificates(std::string* error);
  bool WriteConfig(std::string* error);
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& logName);

  MailServerOptions m_options;
  TempDir m_dir;
  std::string m_strUser = "alice";
  std::string m_strPassword = "s3cret-Pass";
  std::string m_strFingerprint;
  int m_nImaps = 0, m_nImap = 0, m_nSmtp = 0;
  uid_t m_mailUid = 0;
  gid_t m_mailGid = 0;
  unsigned m_nDelivered = 0;
  pid_t m_imapPid = -1, m_smtpPid = -1;
};
