// The SMTP sink's TLS material: a CA made at run time, a server certificate
// for "127.0.0.1" and "localhost" signed by it, the server context built on
// them, and the CA (and an unrelated CA) written to temporary PEM files.
// Private to the sink's library; one owner, freed with its files removed.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace tabulon::testing {

struct SmtpTlsMaterial {
  SSL_CTX* ctx = nullptr;     // TLS 1.2 at least, with the server certificate and key
  std::string ca_file;        // the CA that signed the server certificate
  std::string other_ca_file;  // a CA that signed nothing the sink shows

  SmtpTlsMaterial() = default;
  SmtpTlsMaterial(const SmtpTlsMaterial&) = delete;
  SmtpTlsMaterial& operator=(const SmtpTlsMaterial&) = delete;
  ~SmtpTlsMaterial();
};

// Throws std::runtime_error with OpenSSL's reason when a step fails.
[[nodiscard]] std::unique_ptr<SmtpTlsMaterial> MakeSmtpTlsMaterial();

// "what: " and the reason of OpenSSL's latest error.
[[nodiscard]] std::string OpenSslError(const char* what);

}  // namespace tabulon::testing
