/*
 * Decides whether a server's certificate chain is acceptable, using GnuTLS. The chain is parsed
 * first, and one that cannot be read completely is refused. A pinned fingerprint then settles the
 * matter alone; without a pin, the chain must lead to a trusted authority and the first
 * certificate must name the host.
 */
#include "platform/mail/tls_check.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstdio>

namespace {
// Owns the parsed certificates and frees them with itself; a copy would free the same handles
// twice, so copying is off.
class CChain {
 public:
  // Stops at the first certificate that fails, leaving fewer than were given. IsWhole compares the
  // two counts to notice this.
  explicit CChain(const std::vector<std::string>& ders) {
    for (const std::string& der : ders) {
      gnutls_x509_crt_t crt = nullptr;
      if (gnutls_x509_crt_init(&crt) < 0) break;
      gnutls_datum_t data = {reinterpret_cast<unsigned char*>(const_cast<char*>(der.data())),
                             static_cast<unsigned>(der.size())};
      if (gnutls_x509_crt_import(crt, &data, GNUTLS_X509_FMT_DER) < 0) {
        gnutls_x509_crt_deinit(crt);
        break;
      }
      m_certs.push_back(crt);
    }
  }
  ~CChain() {
    for (gnutls_x509_crt_t crt : m_certs) gnutls_x509_crt_deinit(crt);
  }
  CChain(const CChain&) = delete;
  CChain& operator=(const CChain&) = delete;
  bool IsWhole(size_t count) const { return !m_certs.empty() && m_certs.size() == count; }
  std::vector<gnutls_x509_crt_t>& Certs() { return m_certs; }

 private:
  std::vector<gnutls_x509_crt_t> m_certs;
};

// Bytes AB 01 become "AB:01"; a 32-byte digest gives 95 characters. Pins are compared with this
// text exactly, so capitals and colons matter.
std::string Hex(const unsigned char* bytes, size_t size) {
  std::string out;
  // Holds a colon, two digits and the NUL.
  char pair[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

// Chained to the account's CA file, or else to the system's store.
bool IsTrusted(CChain& chain, const TlsTrust& trust) {
  gnutls_x509_trust_list_t list = nullptr;
  if (gnutls_x509_trust_list_init(&list, 0) < 0) return false;
  // Both calls answer how many authorities were added; none, or an error, means no trust.
  int added = trust.strCaFile.empty()
                  ? gnutls_x509_trust_list_add_system_trust(list, 0, 0)
                  : gnutls_x509_trust_list_add_trust_file(list, trust.strCaFile.c_str(), nullptr,
                                                          GNUTLS_X509_FMT_PEM, 0, 0);
  // Starts as not verified. The call can succeed and still report problems in status, so both must
  // be 0.
  unsigned status = 1;
  bool ok = added > 0 &&
            gnutls_x509_trust_list_verify_crt2(list, chain.Certs().data(),
                                               static_cast<unsigned>(chain.Certs().size()), nullptr,
                                               0, 0, &status, nullptr) == 0 &&
            status == 0;
  // The 1 also frees the authorities loaded into the list; the server's chain stays with CChain.
  gnutls_x509_trust_list_deinit(list, 1);
  return ok;
}
}  // namespace

std::string CertificateFingerprint(const std::string& der) {
  // SHA-256 gives 32 bytes.
  unsigned char digest[32];
  size_t size = sizeof digest;
  gnutls_datum_t data = {reinterpret_cast<unsigned char*>(const_cast<char*>(der.data())),
                         static_cast<unsigned>(der.size())};
  if (gnutls_fingerprint(GNUTLS_DIG_SHA256, &data, digest, &size) < 0) return "";
  return Hex(digest, size);
}

bool CheckServerCertificate(const std::vector<std::string>& ders, const std::string& host,
                            const TlsTrust& trust, std::string* error) {
  CChain chain(ders);
  // Worked out before any check, so that each refusal can show it to the user.
  std::string fingerprint = ders.empty() ? std::string() : CertificateFingerprint(ders[0]);
  auto refuse = [&](const std::string& why) {
    *error = "certificate not trusted (" + why + "): " + host + ", SHA256 " +
             (fingerprint.empty() ? std::string("unknown") : fingerprint);
    return false;
  };
  // Also guarantees a first certificate for the host check below.
  if (!chain.IsWhole(ders.size()) || fingerprint.empty())
    return refuse("the server sent no certificate that can be read");
  // A pinned certificate stands for itself, whoever issued it.
  if (!trust.strFingerprint.empty())
    return fingerprint == trust.strFingerprint || refuse("not the pinned certificate");
  // Reached only without a pin, so a pinned certificate is checked for neither issuer nor host
  // name.
  if (!IsTrusted(chain, trust))
    return refuse(trust.strCaFile.empty() ? "issued by no authority this system trusts"
                                          : "issued by no authority of " + trust.strCaFile);
  if (!gnutls_x509_crt_check_hostname2(chain.Certs()[0], host.c_str(), 0))
    return refuse("made out to another host");
  return true;
}
