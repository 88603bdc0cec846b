// Makes the SMTP sink's CA, server certificate and TLS server context with
// OpenSSL's key and certificate API (EC P-256 keys, SHA-256 signatures).
#include "smtp_tls_material.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

namespace tabulon::testing {

// Makes two self-signed CAs and a server certificate in memory, loads the server's certificate and
// key into a TLS context, and writes both CA certificates to PEM files a client can load.
// MakeSmtpTlsMaterial sets the order: a key before its certificate, and the CA before the server
// certificate, which takes its issuer name and signature from it. Keys and certificates sit in
// unique_ptrs, so a throw midway frees them; the context and the files belong to SmtpTlsMaterial,
// whose destructor releases them.
std::string OpenSslError(const char* what) {
  char buf[256] = {};
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  return std::string(what) + ": " + buf;
}

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertFree {
  void operator()(X509* p) const { X509_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

KeyPtr MakeKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error(OpenSslError("EC key"));
  return key;
}

// `ctx` names the issuer and subject certificates that values such as "hash" are worked out from.
// X509_add_ext stores a copy, at the end of the list for -1, so `ext` is freed here.
void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext) throw std::runtime_error(OpenSslError("certificate extension"));
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`; self-signed (a CA) when
// `issuer` is null, else a server certificate for 127.0.0.1 and localhost
// signed by `issuer` / `issuer_key`.
CertPtr MakeCertificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key) {
  CertPtr cert(X509_new());
  if (!cert) throw std::runtime_error(OpenSslError("X509_new"));
  X509* x = cert.get();
  X509_set_version(x, X509_VERSION_3);
  BIGNUM* serial = BN_new();
  // At most 63 random bits keep the serial number positive and within eight bytes.
  BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x));
  BN_free(serial);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
  // Must come before the extensions: the "hash" key identifier is computed from this public key.
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tabulon tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // The name is copied, so for a CA both entries must already be in it.
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  AddExtension(x, &ctx, NID_subject_key_identifier, "hash");
  if (!issuer) {
    AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // Taken from the issuer's subject key identifier, which the CA got in its own "hash" step;
    // with "always" a missing one is an error.
    AddExtension(x, &ctx, NID_authority_key_identifier, "keyid:always");
    AddExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(x, &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(x, &ctx, NID_ext_key_usage, "serverAuth");
    AddExtension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // Signing comes last because the signature covers the fields set above. Without an issuer key
  // the certificate is signed with its own.
  if (X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) == 0)
    throw std::runtime_error(OpenSslError("X509_sign"));
  return cert;
}

std::string WritePemTempFile(X509* cert) {
  char path[] = "/tmp/tabulon_smtp_ca_XXXXXX.pem";
  // The 4 is the length of ".pem"; the six X's before it are replaced in place, so `path` must be
  // a writable array.
  const int fd = mkstemps(path, 4);
  if (fd < 0) throw std::runtime_error("cannot make a temporary CA file");
  FILE* f = fdopen(fd, "w");
  const bool ok = f && PEM_write_X509(f, cert) == 1;
  if (f) fclose(f);
  if (!ok) {
    std::remove(path);
    throw std::runtime_error(OpenSslError("PEM_write_X509"));
  }
  return path;
}

}  // namespace

// Works on a half-filled object too, as when the second PEM file fails: SSL_CTX_free accepts null,
// and an empty name means no file was made.
SmtpTlsMaterial::~SmtpTlsMaterial() {
  SSL_CTX_free(ctx);
  if (!ca_file.empty()) std::remove(ca_file.c_str());
  if (!other_ca_file.empty()) std::remove(other_ca_file.c_str());
}

std::unique_ptr<SmtpTlsMaterial> MakeSmtpTlsMaterial() {
  const KeyPtr ca_key = MakeKey();
  const CertPtr ca = MakeCertificate(ca_key.get(), "Tabulon test CA", nullptr, nullptr);
  const KeyPtr server_key = MakeKey();
  const CertPtr server = MakeCertificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get());
  const KeyPtr other_key = MakeKey();
  const CertPtr other = MakeCertificate(other_key.get(), "Tabulon unrelated test CA", nullptr, nullptr);
  auto tls = std::make_unique<SmtpTlsMaterial>();
  tls->ctx = SSL_CTX_new(TLS_server_method());
  // The context takes its own references to the certificate and key, so the local owners may free
  // theirs on return.
  if (!tls->ctx || SSL_CTX_set_min_proto_version(tls->ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate(tls->ctx, server.get()) != 1 || SSL_CTX_use_PrivateKey(tls->ctx, server_key.get()) != 1 ||
      SSL_CTX_check_private_key(tls->ctx) != 1)
    throw std::runtime_error(OpenSslError("TLS server context"));
  tls->ca_file = WritePemTempFile(ca.get());
  tls->other_ca_file = WritePemTempFile(other.get());
  return tls;
}

}  // namespace tabulon::testing
