// Helpers of the mail tests: a composed message read back with python's
// email module (read_mail.py: decoded headers, addresses and parts), a
// line looked up in a sink session's transcript, and test files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/qt/run_program.h"
#include "tests/support/smtp/smtp_sink.h"

namespace tabulon::mail::testing {

// One part of a message after decoding: data holds the raw bytes, with the transfer encoding
// already removed.
struct TReadPart {
  QString type;
  QString charset;
  QString filename;
  QByteArray data;
};

struct TReadMail {
  QStringList names;                      // header names in order
  QList<QStringList> from, reply_to, to;  // [display name, address]
  QString subject;
  QString content_type;
  QString charset;
  // These two are measured by the script on the message as composed. They let tests check line
  // lengths and line ends that decoding would hide.
  int max_line = 0;
  bool bare_line_feed = false;
  QStringList defects;
  QList<TReadPart> parts;
};

// The transcript holds `line` exactly.
inline bool HasLine(const tabulon::testing::SmtpSession& session, const std::string& line) {
  // The whole line must match, its "C: " mark included: "C: DATA" is found, but "DATA" alone is
  // not.
  return std::find(session.transcript.begin(), session.transcript.end(), line) != session.transcript.end();
}

// Writes `bytes` to `name` in `dir` and returns the path.
inline QString WriteFile(const QDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  // A failed open is recorded but does not stop the test. The file is closed when it goes out of
  // scope on return, so the bytes are written out before the caller uses the path.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Turns [[name, address], ...] into lists of two strings. A value that is not an array gives an
// empty list, and a missing element gives an empty string.
inline QList<QStringList> Addresses(const QJsonValue& value) {
  QList<QStringList> list;
  for (const QJsonValue& a : value.toArray()) {
    list.append({a.toArray().at(0).toString(), a.toArray().at(1).toString()});
  }
  return list;
}

inline TReadMail ReadMail(const QByteArray& message) {
  QTemporaryFile file;
  EXPECT_TRUE(file.open());
  file.write(message);
  // Closing flushes the bytes for the other process. The file itself stays on disk until the
  // object is destroyed, so it must live until RunProgram has returned.
  file.close();
  const auto result = tabulon::testing::RunProgram(
      QStringLiteral("/usr/bin/python3"), {QStringLiteral(TABULON_MAIL_TEST_SCRIPTS "/read_mail.py"), file.fileName()});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  // If the script failed and printed no valid JSON, the object is empty and the fields stay at
  // their empty values. The test then goes on with failed expectations instead of crashing.
  const QJsonObject o = QJsonDocument::fromJson(result.out).object();
  TReadMail mail;
  for (const QJsonValue& n : o[u"names"].toArray()) mail.names.append(n.toString());
  mail.from = Addresses(o[u"from"]);
  mail.reply_to = Addresses(o[u"reply_to"]);
  mail.to = Addresses(o[u"to"]);
  mail.subject = o[u"subject"].toString();
  mail.content_type = o[u"content_type"].toString();
  mail.charset = o[u"charset"].toString();
  mail.max_line = o[u"max_line"].toInt();
  mail.bare_line_feed = o[u"bare_line_feed"].toBool();
  for (const QJsonValue& d : o[u"defects"].toArray()) mail.defects.append(d.toString());
  for (const QJsonValue& p : o[u"parts"].toArray()) {
    const QJsonObject part = p.toObject();
    // The script sends part contents as base64 because JSON strings cannot carry arbitrary bytes.
    mail.parts.append(TReadPart{.type = part[u"type"].toString(),
                                .charset = part[u"charset"].toString(),
                                .filename = part[u"filename"].toString(),
                                .data = QByteArray::fromBase64(part[u"data"].toString().toLatin1())});
  }
  return mail;
}

}  // namespace tabulon::mail::testing
