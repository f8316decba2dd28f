// An e-mail account's password, kept out of the store: in the Secret Service (libsecret) when
// one answers on the session bus, else in a file of mode 0600 in the platform's configuration
// folder (mode 0700). Accounts are told apart by their store file and name.
#pragma once

#include <string>

enum class SecretPlace { SecretService, File };

// The name a store's accounts are kept under: the store file's full path, as every program
// opening that file finds it.
std::string SecretStoreKey(const std::string& storePath);
// Where secrets go on this session.
SecretPlace AccountSecretPlace();
bool SaveAccountSecret(const std::string& storePath, const std::string& account,
                       const std::string& secret, std::string* error);
// False when the account has no password kept.
bool LoadAccountSecret(const std::string& storePath, const std::string& account,
                       std::string* secret);
void ForgetAccountSecret(const std::string& storePath, const std::string& account);
