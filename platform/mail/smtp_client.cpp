// The SMTP transport: a libcurl easy handle kept while connected, so that
// its connection cache carries the session from NOOP to the sends.
#include "platform/mail/smtp_client.h"

#include <curl/curl.h>

#include "platform/mail/mime_composer.h"

namespace tabulon::mail {

namespace {

CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }

void GlobalInit() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) throw EMailError(QString::fromUtf8(curl_easy_strerror(code)));
}

// An option that cannot be set is an error of the build (an old libcurl).
template <class T>
void Set(CURL* curl, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(curl, option, value);
  if (code != CURLE_OK) throw EMailError(QString::fromUtf8(curl_easy_strerror(code)));
}

// The transfer's error: libcurl's text for the code and its detail.
[[noreturn]] void Fail(CURLcode code, const char* detail) {
  QString text = QString::fromUtf8(curl_easy_strerror(code));
  if (detail[0] != '\0') text += QStringLiteral(": ") + QString::fromUtf8(detail).trimmed();
  throw EMailError(text);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

size_t ReadMessage(char* buffer, size_t size, size_t count, void* data) {
  auto* reader = static_cast<TMimeReader*>(data);
  const qint64 n = reader->Read(buffer, static_cast<qint64>(size * count));
  // No final "." goes out after an abort: the server drops the message.
  return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

QByteArray UrlOf(const TSmtpSettings& settings) {
  QString host = settings.host;
  if (host.contains(u':')) host = u'[' + host + u']';
  return (settings.implicit_tls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")).toLatin1() + host.toUtf8() +
         ':' + QByteArray::number(settings.port);
}

struct SList {
  curl_slist* list = nullptr;
  ~SList() { curl_slist_free_all(list); }
  void Append(const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list, line.constData());
    if (grown == nullptr) throw EMailError(QStringLiteral("Out of memory"));
    list = grown;
  }
};

}  // namespace

TSmtpClient::TSmtpClient(TSmtpSettings settings) : settings_(std::move(settings)) {}

TSmtpClient::~TSmtpClient() { Disconnect(); }

void TSmtpClient::Connect() {
  Disconnect();
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw EMailError(QStringLiteral("libcurl could not be started"));
  char detail[CURL_ERROR_SIZE] = {};
  try {
    Set(curl, CURLOPT_ERRORBUFFER, detail);
    Set(curl, CURLOPT_URL, UrlOf(settings_).constData());
    Set(curl, CURLOPT_NOSIGNAL, 1L);
    Set(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout_ms));
    // Waiting for a reply, and a transfer that stalls, end after the read
    // time-out (libcurl counts both in whole seconds).
    const long read_seconds = std::max(1L, static_cast<long>((settings_.read_timeout_ms + 999) / 1000));
    Set(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, read_seconds);
    Set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Set(curl, CURLOPT_LOW_SPEED_TIME, read_seconds);
    if (settings_.implicit_tls) {
      Set(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
      Set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      Set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!settings_.ca_file.isEmpty()) Set(curl, CURLOPT_CAINFO, settings_.ca_file.toUtf8().constData());
    }
    if (!settings_.user_name.isEmpty()) {
      Set(curl, CURLOPT_USERNAME, settings_.user_name.toUtf8().constData());
      Set(curl, CURLOPT_PASSWORD, settings_.password.toUtf8().constData());
    }
    Set(curl, CURLOPT_WRITEFUNCTION, &Discard);
    Set(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    const CURLcode code = curl_easy_perform(curl);
    Set(curl, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    if (code != CURLE_OK) Fail(code, detail);
    Set(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  } catch (...) {
    curl_easy_cleanup(curl);
    throw;
  }
  handle_ = curl;
}

void TSmtpClient::Disconnect() {
  if (handle_ == nullptr) return;
  curl_easy_cleanup(Easy(handle_));
  handle_ = nullptr;
}

void TSmtpClient::Send(const TMailMessage& message) {
  if (handle_ == nullptr) throw EMailError(QStringLiteral("Not connected to the SMTP server"));
  // Composing checks the addresses and the attachments before any byte goes.
  TMimeReader reader(message);
  SList recipients;
  for (const TMailAddress& to : ParseAddressList(message.recipients)) {
    recipients.Append('<' + to.address.toLatin1() + '>');
  }
  const QByteArray from = '<' + ParseAddressList(message.from.address).front().address.toLatin1() + '>';

  CURL* curl = Easy(handle_);
  char detail[CURL_ERROR_SIZE] = {};
  Set(curl, CURLOPT_ERRORBUFFER, detail);
  Set(curl, CURLOPT_MAIL_FROM, from.constData());
  Set(curl, CURLOPT_MAIL_RCPT, recipients.list);
  Set(curl, CURLOPT_READFUNCTION, &ReadMessage);
  Set(curl, CURLOPT_READDATA, static_cast<void*>(&reader));
  Set(curl, CURLOPT_UPLOAD, 1L);
  const CURLcode code = curl_easy_perform(curl);
  // The handle keeps no pointer into this call's data.
  Set(curl, CURLOPT_UPLOAD, 0L);
  Set(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
  Set(curl, CURLOPT_READDATA, static_cast<void*>(nullptr));
  Set(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  if (code == CURLE_ABORTED_BY_CALLBACK && !reader.Error().isEmpty()) throw EMailError(reader.Error());
  if (code != CURLE_OK) Fail(code, detail);
}

}  // namespace tabulon::mail
