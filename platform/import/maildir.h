// Maildir and Maildir++ trees: the folders (the root and its ".Name.Sub" subfolders) and the
// message files of each with the read state their names carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MaildirFolder {
  std::vector<std::string> path;  // empty for the root; {"Work", "2024"} for ".Work.2024"
  std::string strDir;
};

struct MaildirFile {
  std::string strPath;
  bool bRead = false;     // in cur/ with the S (seen) flag
  int64_t nFileTime = 0;  // FILETIME of the file's modification
};

// A folder with cur/ and new/ folders in it.
bool IsMaildir(const std::string& dir);
// The root first, then its Maildir++ subfolders, each after its parent.
std::vector<MaildirFolder> ListMaildirFolders(const std::string& root);
// The messages of one folder, in name order; entries that cannot be examined are named in
// problems with their reason.
std::vector<MaildirFile> ListMaildirFiles(const MaildirFolder& folder,
                                          std::vector<std::string>* problems);
// The folder name of a Maildir++ path part: IMAP's modified UTF-7 ("&AOk-") decoded.
std::string DecodeMaildirName(const std::string& part);
