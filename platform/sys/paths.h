// Where the platform's services keep their files for the current user.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/morvane, else $HOME/.config/morvane (not created here).
std::string PlatformConfigDir();
// $XDG_DATA_HOME/morvane, else $HOME/.local/share/morvane (not created here).
std::string PlatformDataDir();
// $XDG_STATE_HOME/morvane, else $HOME/.local/state/morvane (not created here): the debug log.
std::string PlatformStateDir();

// $XDG_RUNTIME_DIR/morvane, else $TMPDIR (or /tmp)/morvane-UID, created with mode 0700 when
// missing; when another user holds that name, $XDG_CACHE_HOME (or ~/.cache)/morvane/run.
// Empty when no folder can be made private to this user (a link, another owner, open to
// others and not ours to tighten, or inside a folder others may change); the reason is told
// on the debug output.
std::string PlatformRuntimeDir();

// Makes a folder and its missing parents with the given mode. True when it exists.
bool MakeDirectories(const std::string& path, unsigned mode);

// A file-name form of an object name: letters, digits, '-' and '_' stay, every other byte
// of its UTF-8 becomes %XX, so no name can reach outside the folder.
std::string EscapeObjectName(const std::wstring& name);
