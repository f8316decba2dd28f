// Where the platform's services keep their files for the current user.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/morvane, else $HOME/.config/morvane (not created here).
std::string PlatformConfigDir();
// $XDG_DATA_HOME/morvane, else $HOME/.local/share/morvane (not created here).
std::string PlatformDataDir();

// $XDG_RUNTIME_DIR/morvane, else /tmp/morvane-UID: created with mode 0700 when missing.
// Empty when the folder cannot be made private to this user (missing, a link, another
// owner, or open to others and not ours to tighten).
std::string PlatformRuntimeDir();

// Makes a folder and its missing parents with the given mode. True when it exists.
bool MakeDirectories(const std::string& path, unsigned mode);

// A file-name form of an object name: letters, digits, '-' and '_' stay, every other byte
// of its UTF-8 becomes %XX, so no name can reach outside the folder.
std::string EscapeObjectName(const std::wstring& name);
