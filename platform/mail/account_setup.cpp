/*
 * Derives likely servers from a mail address, tries the login on both servers, and keeps servers
 * and password for an account already made. The login check writes nothing to the store, so it can
 * run before the account exists. Keeping takes two steps, and a failure in either deletes the
 * account's store again.
 */
#include "platform/mail/account_setup.h"

#include <thread>

#include "platform/mail/account_secret.h"
#include "platform/mail/imap_connection.h"
#include "platform/mail/smtp_connection.h"
#include "platform/mapi/store_ops.h"

int UsualPort(bool imap, MailSecurity security) {
  if (imap) return security == MailSecurity::Tls ? 993 : 143;
  return security == MailSecurity::Tls ? 465 : 587;
}

bool SuggestServers(const std::string& address, AccountServers* servers) {
  size_t at = address.rfind('@');
  if (at == std::string::npos) return false;
  std::string domain = address.substr(at + 1);
  if (domain.empty() || domain.find_first_of(" \t<>@") != std::string::npos) return false;
  servers->imap = {"imap." + domain, UsualPort(true, MailSecurity::Tls), MailSecurity::Tls};
  servers->smtp = {"smtp." + domain, UsualPort(false, MailSecurity::Tls), MailSecurity::Tls};
  servers->strUser = address;
  return true;
}

LoginCheck CheckAccountLogins(const AccountServers& servers, const std::string& password,
                              int timeoutSeconds) {
  LoginCheck check;
  // Both at once, so the whole check stays within one bound.
  std::thread smtp([&] {
    CSmtpConnection connection(timeoutSeconds);
    // The thread writes check.smtp alone while this one writes check.imap, so no lock is needed;
    // the join must precede the return because the thread refers to locals.
    connection.Open(servers, password, &check.smtp);
  });
  {
    CImapConnection imap(timeoutSeconds);
    imap.Open(servers, password, &check.imap);
  }
  smtp.join();
  return check;
}

bool KeepAccountServers(CStoreDb& db, int64_t storeId, const std::string& account,
                        const AccountServers& servers, const std::string& password,
                        std::string* error) {
  if (FAILED(SaveAccountServers(db, storeId, servers))) {
    DeleteStore(db, storeId);
    *error = "cannot keep the account's servers";
    return false;
  }
  if (!SaveAccountSecret(SecretStoreKey(db.Path()), account, password, error)) {
    DeleteStore(db, storeId);
    return false;
  }
  return true;
}
