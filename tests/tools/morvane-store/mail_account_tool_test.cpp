// morvane-store's accounts with real servers: what add-account accepts and refuses, what
// accounts --json shows, and where the password goes (never into the store or the output).
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/support/mapi_test_util.h"
#include "tests/support/tool_process.h"

namespace {
// Runs morvane-store on a temporary store with its own config folder, then checks what it prints,
// what it writes and how it exits. The fixture prepares the environment and the password file
// first, since a tool run depends on both. Add builds an add-account command line and Tool runs it
// on the fixture's store. One test follows accepted accounts from creation through listing to
// deletion; the other feeds in refused option sets and checks that neither an account nor a
// secrets file results.
const char kPassword[] = "Tr0ub4dor&3-never-shown";

// A file that cannot be opened reads as an empty string, just like an empty one, so callers may
// pass a -wal file that does not exist.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MailAccountToolTest : public TempStoreTest {
 protected:
  // The base class goes first because m_dir, under which the config folder and the password file
  // are placed, comes from it.
  void SetUp() override {
    TempStoreTest::SetUp();
    m_config = m_dir + "/config";
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    // No session bus: the password goes to the private file.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::ofstream(m_dir + "/pw") << kPassword << "\n";
  }
  // The variable belongs to the whole test process, so it is removed before another test can pick
  // up a path in this test's folder.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    TempStoreTest::TearDown();
  }
  ToolOutput Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"--store", m_path});
    return RunToolCaptured(args);
  }
  std::vector<std::string> Add(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"add-account", name, "--email", "Ann <ann@example.com>"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::string m_config;
};

TEST_F(MailAccountToolTest, ServersAreShownAndThePasswordIsKeptPrivately) {
  // No ports are given, so the STARTTLS defaults apply: 143 for IMAP and 587 for SMTP. The
  // fingerprint is 64 hex digits, which makes 32 bytes.
  ToolOutput add = Tool(Add("Work", {"--imap", "imap://mail.example.com", "--smtp",
                                     "smtp://mail.example.com", "--starttls", "--password-file",
                                     m_dir + "/pw", "--tls-fingerprint", std::string(64, 'a')}));
  ASSERT_EQ(add.exitCode, 0) << add.err;
  // Plain connections pass here because both hosts are this machine; the same schemes with a
  // remote host and no --starttls are refused in the other test.
  ToolOutput plain =
      Tool(Add("Local", {"--imap", "imap://127.0.0.1:1143", "--smtp", "smtp://localhost:2525",
                         "--user", "ann", "--password-file", m_dir + "/pw"}));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // STARTTLS for the one server given as imap:// or smtp://, TLS for the other.
  ToolOutput mixed =
      Tool(Add("Mixed", {"--imap", "imaps://mail.example.com", "--smtp", "smtp://mail.example.com",
                         "--starttls", "--password-file", m_dir + "/pw"}));
  ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
  ToolOutput list = Tool({"--json", "accounts"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // One long search string fixes the order of the fields as well as their values. It stops after
  // the first fingerprint bytes, which come back in upper case with colons.
  EXPECT_NE(
      list.out.find("\"name\": \"Work\", \"email\": \"Ann <ann@example.com>\", \"default\":"
                    " false, \"imap\": {\"host\": \"mail.example.com\", \"port\": 143,"
                    " \"security\": \"starttls\"}, \"smtp\": {\"host\": \"mail.example.com\","
                    " \"port\": 587, \"security\": \"starttls\"}, \"user\": \"ann@example.com\","
                    " \"tls_fingerprint\": \"AA:AA:"),
      std::string::npos)
      << list.out;
  // The closing brace right after the user shows that an account without a fingerprint gets no
  // tls_fingerprint field.
  EXPECT_NE(list.out.find("\"imap\": {\"host\": \"127.0.0.1\", \"port\": 1143, \"security\":"
                          " \"plain\"}, \"smtp\": {\"host\": \"localhost\", \"port\": 2525,"
                          " \"security\": \"plain\"}, \"user\": \"ann\"}"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\"imap\": {\"host\": \"mail.example.com\", \"port\": 993,"
                          " \"security\": \"tls\"}, \"smtp\": {\"host\": \"mail.example.com\","
                          " \"port\": 587, \"security\": \"starttls\"}"),
            std::string::npos)
      << list.out;
  // An account without servers shows as before.
  EXPECT_NE(list.out.find("{\"name\": \"SMS\", \"email\": \"\", \"default\": true}"),
            std::string::npos);

  // In WAL mode fresh rows can still sit in the -wal file, so searching the main file alone could
  // miss a stored password.
  for (const std::string& file : {m_path, m_path + "-wal"})
    EXPECT_EQ(ReadBytes(file).find(kPassword), std::string::npos) << file;
  EXPECT_EQ(list.out.find(kPassword), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((m_config + "/morvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((m_config + "/morvane/mail-secrets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(Tool({"delete-account", "Work"}).exitCode, 0);
  ASSERT_EQ(Tool({"delete-account", "Local"}).exitCode, 0);
  ASSERT_EQ(Tool({"delete-account", "Mixed"}).exitCode, 0);
  // Nothing of the accounts stays: neither their servers nor their passwords.
  EXPECT_EQ(Tool({"--json", "accounts"}).out.find("imap"), std::string::npos);
  EXPECT_EQ(ReadBytes(m_config + "/morvane/mail-secrets"), "");
}

TEST_F(MailAccountToolTest, UnsafeOrIncompleteServersAreRefusedAndNothingIsMade) {
  std::string pw = m_dir + "/pw";
  std::string empty = m_dir + "/empty";
  std::ofstream(empty) << "\n";
  // Exit code 2 stands for options refused for what they say, such as port 99999 or a two-byte
  // fingerprint; 1 stands for a named file that is missing or holds no password. The case with
  // both --tls-ca and --tls-fingerprint names an existing file, so its 2 comes from the
  // combination.
  struct {
    std::vector<std::string> extra;
    int exitCode;
  } cases[] = {
      // The password would cross the network in the clear.
      {{"--imap", "imap://mail.example.com", "--smtp", "smtps://x.example", "--password-file", pw},
       2},
      {{"--imap", "imaps://mail.example.com", "--smtp", "smtp://x.example", "--password-file", pw},
       2},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example", "--starttls",
        "--password-file", pw},
       2},
      {{"--imap", "imaps://a.example:0", "--smtp", "smtps://b.example", "--password-file", pw}, 2},
      {{"--imap", "imaps://a.example:99999", "--smtp", "smtps://b.example", "--password-file", pw},
       2},
      {{"--imap", "imaps://:993", "--smtp", "smtps://b.example", "--password-file", pw}, 2},
      {{"--imap", "pop3://a.example", "--smtp", "smtps://b.example", "--password-file", pw}, 2},
      {{"--imap", "imaps://a.example", "--password-file", pw}, 2},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example"}, 2},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example", "--password-file", pw,
        "--tls-fingerprint", "12:34"},
       2},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example", "--password-file", pw,
        "--tls-ca", pw, "--tls-fingerprint", std::string(64, '0')},
       2},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example", "--password-file", empty}, 1},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example", "--password-file",
        m_dir + "/none"},
       1},
      {{"--imap", "imaps://a.example", "--smtp", "smtps://b.example", "--password-file", pw,
        "--tls-ca", m_dir + "/none"},
       1},
  };
  for (const auto& c : cases) {
    ToolOutput run = Tool(Add("Bad", c.extra));
    std::string shown;
    for (const std::string& a : c.extra) shown += a + " ";
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << run.err;
    EXPECT_EQ(Tool({"accounts"}).out.find("Bad"), std::string::npos) << shown;
  }
  struct stat st;
  // Refusal has to come before the password is saved: even the cases with a readable password file
  // leave no secrets file.
  EXPECT_NE(stat((m_config + "/morvane/mail-secrets").c_str(), &st), 0);
}
}  // namespace
