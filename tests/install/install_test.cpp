// What `cmake --install` lays out, checked as the desktop checks it: the programs run from the
// prefix and find their skin there, the desktop entry, AppStream metadata and manuals pass their
// validators, the bash completion offers commands and account names.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/shell_command.h"
#include "tests/support/test_folder.h"

namespace {

// Installed files are read and run under kPrefix, while each test's stores, scripts and pictures
// go to the fixture's own folder. Shot turns a program folder into a PNG and Pixels turns that
// into values to compare, so the same inbox can be drawn from the prefix, from kBuildBin and from
// a bare copy.
const std::string kPrefix = MORVANE_INSTALL_PREFIX;  // the fixture installs here
const std::string kBuildBin = MORVANE_BUILD_BIN;
const std::string kAppId = "org.morvane.Morvane";

// A file counts as present only if it can be opened for reading.
bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

// The pixels of a PNG, empty when it cannot be read.
std::vector<uint32_t> Pixels(const std::string& png, int* width) {
  // Cairo returns an error surface instead of null on failure, so the status decides, and the
  // destroy below is due in both cases. On failure width keeps the caller's value.
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::vector<uint32_t> pixels;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    *width = w;
    for (int y = 0; y < h; ++y) {
      // Rows are stepped by the stride in bytes, since a row may be padded beyond its w pixels;
      // only the w pixels are copied.
      auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                    y * cairo_image_surface_get_stride(s));
      pixels.insert(pixels.end(), row, row + w);
    }
  }
  cairo_surface_destroy(s);
  return pixels;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = NewTestFolder("morvane-install");
    // The trailing space lets this stand directly before a command as its environment.
    env = "XDG_RUNTIME_DIR=" + dir + " XDG_DATA_HOME=" + dir + " XDG_CONFIG_HOME=" + dir + " ";
  }
  // A demo store, and a screenshot of the inbox on it by the program in binDir.
  std::string Shot(const std::string& binDir, const std::string& name) {
    std::string store = dir + "/" + name + ".db", shot = dir + "/" + name + ".png";
    EXPECT_EQ(Shell(binDir + "/morvane-store --store " + store + " demo").code, 0);
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program reads it.
    std::ofstream(dir + "/shot.txt") << "wait idle\nshot " << shot << "\n";
    ShellOutcome run = Shell(env + binDir + "/morvane --headless --store " + store + " --script " +
                             dir + "/shot.txt");
    // The scripted run is expected to end with 1, not 0. EXPECT is needed because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_EQ(run.code, 1) << run.out;
    return shot;
  }
  std::string dir, env;
};

TEST_F(Installed, EveryPartLiesWhereTheDesktopLooksForIt) {
  for (const std::string& file : std::vector<std::string>{
           "/bin/morvane", "/bin/morvane-store", "/share/morvane/inbox/dropdown_list.png",
           "/share/morvane/inbox/inbox_icon/read_sms_msg.png",
           "/share/applications/" + kAppId + ".desktop",
           "/share/metainfo/" + kAppId + ".metainfo.xml", "/share/man/man1/morvane.1.gz",
           "/share/man/man1/morvane-store.1.gz", "/share/bash-completion/completions/morvane-store",
           "/share/doc/morvane/copyright"})
    EXPECT_TRUE(Exists(kPrefix + file)) << file;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    std::string s = std::to_string(size);
    std::string icon = kPrefix + "/share/icons/hicolor/" + s + "x" + s + "/apps/" + kAppId + ".png";
    int width = 0;
    // An icon that is missing or unreadable gives 0 pixels and fails; the 16 icon must give 256.
    EXPECT_EQ(Pixels(icon, &width).size(), size_t(size) * size) << icon;
  }
}

TEST_F(Installed, ProgramsRunFromThePrefixWithTheirSkin) {
  EXPECT_EQ(Shell(kPrefix + "/bin/morvane --version").out, "morvane " MORVANE_VERSION "\n");
  EXPECT_EQ(Shell(kPrefix + "/bin/morvane-store --version").out,
            "morvane-store " MORVANE_VERSION "\n");
  int installedWidth = 0, builtWidth = 0;
  std::vector<uint32_t> installed = Pixels(Shot(kPrefix + "/bin", "installed"), &installedWidth);
  std::vector<uint32_t> built = Pixels(Shot(kBuildBin, "built"), &builtWidth);
  // Two unreadable pictures would both be empty and compare equal, so one must be known to hold
  // pixels.
  ASSERT_FALSE(built.empty());
  // The vectors alone don't tell the shape: 240 by 400 and 400 by 240 both have 96000 pixels.
  EXPECT_EQ(installedWidth, builtWidth);
  EXPECT_TRUE(installed == built) << "the installed inbox draws another screen than the built one";
  // The same program without a skin anywhere near it draws another screen: the comparison
  // above saw the skin.
  ASSERT_EQ(Shell("mkdir -p " + dir + "/bare && cp " + kPrefix + "/bin/morvane " + kPrefix +
                  "/bin/morvane-store " + dir + "/bare/")
                .code,
            0);
  int bareWidth = 0;
  EXPECT_FALSE(Pixels(Shot(dir + "/bare", "bare"), &bareWidth) == built);
}

TEST_F(Installed, DesktopEntryAndMetadataPassTheirValidators) {
  if (!Have("desktop-file-validate") || !Have("appstreamcli"))
    GTEST_SKIP() << "needs desktop-file-utils and appstream";
  ShellOutcome desktop =
      Shell("desktop-file-validate " + kPrefix + "/share/applications/" + kAppId + ".desktop");
  EXPECT_EQ(desktop.code, 0) << desktop.out;
  // The validator can print warnings and still exit with 0, so its output must be empty too.
  EXPECT_EQ(desktop.out, "");
  ShellOutcome meta = Shell("appstreamcli validate --no-net --explain " + kPrefix +
                            "/share/metainfo/" + kAppId + ".metainfo.xml");
  EXPECT_EQ(meta.code, 0) << meta.out;
  std::string xml;
  std::ifstream in(kPrefix + "/share/metainfo/" + kAppId + ".metainfo.xml");
  xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // One screenshot for each picture of docs/screenshots, the message page first.
  size_t count = 0;
  // The search also hits the enclosing screenshots tag, which the 12-character comparison leaves
  // out: one list holding three pictures gives four hits and a count of 3. Closing tags have a
  // slash after the bracket and don't match.
  for (size_t at = xml.find("<screenshot"); at != std::string::npos;
       at = xml.find("<screenshot", at + 1))
    if (xml.compare(at, 12, "<screenshots") != 0) ++count;
  EXPECT_EQ(count, size_t(MORVANE_SCREENSHOT_COUNT));
  // The match includes the line break and six spaces, so reindenting the metadata breaks it.
  EXPECT_NE(xml.find("<screenshot type=\"default\">\n      <caption>Message page, portrait"),
            std::string::npos)
      << xml;
}

TEST_F(Installed, ManualsRenderWithoutWarnings) {
  if (!Have("man")) GTEST_SKIP() << "needs man-db";
  for (const char* page : {"morvane", "morvane-store"}) {
    // The order of the redirections matters: errors go to the captured output first, then the
    // rendered page is dropped. The other way round both would be dropped and no warning seen.
    ShellOutcome run = Shell("MANWIDTH=80 man --warnings -l " + kPrefix + "/share/man/man1/" +
                             page + ".1.gz 2>&1 >/dev/null");
    EXPECT_EQ(run.code, 0) << page;
    EXPECT_EQ(run.out, "") << page;
    ShellOutcome text =
        Shell("MANWIDTH=80 man -l " + kPrefix + "/share/man/man1/" + page + ".1.gz");
    EXPECT_NE(text.out.find("--version"), std::string::npos) << page;
  }
}

TEST_F(Installed, CompletionOffersCommandsAndTheStoresAccounts) {
  if (!Have("bash")) GTEST_SKIP() << "needs bash";
  std::string store = dir + "/c.db";
  // The space in the name makes the completion prove its escaping below.
  ASSERT_EQ(Shell(kPrefix + "/bin/morvane-store --store " + store + " add-account 'Work Mail' " +
                  "--email w@example.org")
                .code,
            0);
  // COMP_WORDS as bash hands them to the function; the answers one a line.
  auto complete = [&](const std::string& words) {
    // The prefix comes first in PATH so that a morvane-store called by name is the installed one.
    // The script is in single quotes, so bash and not the outer shell expands the arrays, and
    // words must hold no single quote. The last word is the one completed: "morvane-store exp"
    // gives two words and COMP_CWORD 1.
    return Shell("PATH=" + kPrefix + "/bin:$PATH bash -c 'source " + kPrefix +
                 "/share/bash-completion/completions/morvane-store; COMP_WORDS=(" + words +
                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _morvane_store; "
                 "printf \"%s\\n\" \"${COMPREPLY[@]}\"'")
        .out;
  };
  EXPECT_EQ(complete("morvane-store exp"), "export\nexport-sms\n");
  // The quoted empty string is a word of its own, so the cursor stands after list with nothing
  // typed and every account is offered.
  EXPECT_EQ(complete("morvane-store --store " + store + " list \"\""),
            "SMS\nActiveSync\nWork\\ Mail\n");
  EXPECT_EQ(complete("morvane-store --store " + store + " folders W"), "Work\\ Mail\n");
  EXPECT_NE(complete("morvane-store --store " + store + " list SMS Dr").find("Drafts"),
            std::string::npos);
}

}  // namespace
