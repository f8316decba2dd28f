// The Debian package `cpack -G DEB` makes of the build: lintian finds no error in it, its
// dependencies are the libraries the programs link, and it installs into a scratch root whose
// programs run (the inbox takes a screenshot, the store tool answers).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/shell_command.h"
#include "tests/support/test_folder.h"

namespace {

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.insert(line);
  return lines;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("dpkg-deb")) GTEST_SKIP() << "needs dpkg";
    // The one package the fixture made: morvane_VERSION_ARCH.deb.
    m_strPackage = Shell("ls " MORVANE_TEST_PACKAGE_DIR "/morvane_*.deb").out;
    if (!m_strPackage.empty() && m_strPackage.back() == '\n') m_strPackage.pop_back();
    ASSERT_TRUE(std::ifstream(m_strPackage).good()) << m_strPackage;
    dir = NewTestFolder("morvane-package");
  }
  std::string dir, m_strPackage;
};

TEST_F(Package, LintianFindsNoError) {
  if (!Have("lintian")) GTEST_SKIP() << "needs lintian";
  ShellOutcome run =
      Shell("lintian --fail-on error " + m_strPackage + " | grep -v '^running with root'");
  EXPECT_EQ(Shell("lintian --fail-on error " + m_strPackage + " >/dev/null 2>&1").code, 0)
      << run.out;
  EXPECT_EQ(run.out.find("E: "), std::string::npos) << run.out;
}

TEST_F(Package, DependsOnTheLibrariesTheProgramsLink) {
  std::string depends = Shell("dpkg-deb -f " + m_strPackage + " Depends").out;
  for (const char* library : {"libsdl2-2.0-0", "libcairo2", "libpango-1.0-0", "libsqlite3-0",
                              "libgmime-3.0-0", "libexpat1", "libxml2", "libc6"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
}

TEST_F(Package, InstallsIntoAScratchRootWhoseProgramsRun) {
  std::string root = dir + "/root", home = dir + "/home";
  ASSERT_EQ(Shell("mkdir -p " + root + "/var/lib/dpkg/info " + root + "/var/lib/dpkg/updates " +
                  home + " && touch " + root + "/var/lib/dpkg/status")
                .code,
            0);
  // The scratch root has no libraries of its own: the programs run with this system's.
  ShellOutcome install = Shell("dpkg --root=" + root + " --force-depends --force-not-root " +
                               "--log=/dev/null -i " + m_strPackage);
  ASSERT_EQ(install.code, 0) << install.out;
  // What dpkg recorded as installed is the package's file list, every file of it present.
  std::set<std::string> listed;
  for (const std::string& path : Lines(Shell("dpkg --root=" + root + " -L morvane").out))
    if (path != "/." && Shell("test -f '" + root + path + "'").code == 0) listed.insert(path);
  std::set<std::string> packaged;
  for (const std::string& line :
       Lines(Shell("dpkg-deb --fsys-tarfile " + m_strPackage + " | tar -t | grep -v '/$'").out))
    packaged.insert(line.substr(1));  // "./usr/bin/morvane"
  EXPECT_EQ(listed, packaged);
  EXPECT_TRUE(packaged.count("/usr/bin/morvane") && packaged.count("/usr/bin/morvane-store"));

  std::string bin = root + "/usr/bin", store = home + "/store.db", shot = home + "/inbox.png";
  std::string env = "XDG_RUNTIME_DIR=" + home + " XDG_DATA_HOME=" + home +
                    " XDG_CONFIG_HOME=" + home + " XDG_STATE_HOME=" + home + " ";
  ASSERT_EQ(Shell(bin + "/morvane-store --store " + store + " demo").code, 0);
  EXPECT_EQ(Shell(bin + "/morvane-store --store " + store + " accounts").out,
            "SMS\nActiveSync\nWork Mail\n");
  ShellOutcome run = Shell("printf 'wait idle\\nshot " + shot + "\\n' | " + env + bin +
                           "/morvane --headless --store " + store + " --script -");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("shot " + shot), std::string::npos) << run.out;
  EXPECT_TRUE(std::ifstream(shot).good());
}

}  // namespace
