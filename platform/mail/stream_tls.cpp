/*
 * Ties libetpan's TLS streams to the certificate check: it fetches the peer's chain as DER strings
 * and turns a refusal into a MailError.
 */
#include "platform/mail/stream_tls.h"

#include <string>
#include <vector>

#include "platform/mail/tls_check.h"

namespace {
std::vector<std::string> PeerChain(mailstream* stream) {
  std::vector<std::string> ders;
  carray* chain = mailstream_get_certificate_chain(stream);
  // An empty result is refused later by CheckServerCertificate.
  if (!chain) return ders;
  for (unsigned i = 0; i < carray_count(chain); ++i) {
    auto* der = static_cast<MMAPString*>(carray_get(chain, i));
    // Copied by length, as DER may contain NUL bytes, and before the chain is freed below.
    ders.emplace_back(der->str, der->len);
  }
  mailstream_certificate_chain_free(chain);
  return ders;
}
}  // namespace

void SetStreamServerName(struct mailstream_ssl_context* context, void* data) {
  mailstream_ssl_set_server_name(context, static_cast<char*>(data));
}

bool CheckStreamCertificate(mailstream* stream, const MailServer& server,
                            const AccountServers& servers, MailError* error) {
  // Without TLS there is no certificate to check.
  if (server.security == MailSecurity::Plain) return true;
  std::string why;
  TlsTrust trust{servers.strTlsCa, servers.strTlsFingerprint};
  if (CheckServerCertificate(PeerChain(stream), server.strHost, trust, &why)) return true;
  error->Set(MailFailure::Certificate, why);
  return false;
}
