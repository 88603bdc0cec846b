// Reading back the PDF files the report engine writes, through poppler's
// pdftotext and pdfinfo (independent readers), and an environment variable
// set for a scope. For the report tests.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/qt/run_program.h"

namespace tabulon::testing {

// Sets an environment variable for the scope and puts the old value back.
class EnvGuard {
 public:
  EnvGuard(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value.toUtf8());
  }
  ~EnvGuard() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// The text of a PDF as pdftotext lays it out (pages end with a form feed).
inline QString PdfText(const QString& path) {
  const auto result = RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return QString::fromUtf8(result.out);
}

// The laid-out text of each page.
inline QStringList PdfPageTexts(const QString& path) {
  QStringList pages = PdfText(path).split(QChar(u'\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// pdfinfo's "Page N size" of every page, in points.
inline std::vector<QSizeF> PdfPageSizes(const QString& path) {
  const auto result = RunProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("100000"), path});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  static const QRegularExpression kSize(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
                                        QRegularExpression::MultilineOption);
  std::vector<QSizeF> sizes;
  for (auto it = kSize.globalMatch(QString::fromUtf8(result.out)); it.hasNext();) {
    const auto m = it.next();
    sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
  }
  return sizes;
}

inline QString PdfTitle(const QString& path) {
  const auto result = RunProgram(QStringLiteral("pdfinfo"), {path});
  static const QRegularExpression kTitle(QStringLiteral("^Title: +(.*)$"), QRegularExpression::MultilineOption);
  return kTitle.match(QString::fromUtf8(result.out)).captured(1).trimmed();
}

}  // namespace tabulon::testing
