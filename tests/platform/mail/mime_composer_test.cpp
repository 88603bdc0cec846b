// The MIME composer read back by python's email module: encoded and folded
// headers, address lists, RFC 2231 file names, header injection, and
// attachments streamed from disk coming back byte for byte.
#include "platform/mail/mime_composer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include "tests/platform/mail/mail_reader.h"

namespace tabulon::mail {
namespace {

using testing::ReadMail;
using testing::TReadMail;

class ComposerTest : public ::testing::Test {
 protected:
  // A valid message with one recipient, which each test changes in just the field it is about.
  // multipart is not set here, so tests with attachments must set it themselves.
  TMailMessage Message() const {
    TMailMessage m;
    m.from = {.name = QStringLiteral("Sales Dept"), .address = QStringLiteral("me@test.local")};
    m.reply_to = QStringLiteral("Sales Dept <me@test.local>");
    m.recipients = QStringLiteral("you@test.local");
    m.subject = QStringLiteral("Hello");
    m.body = QStringLiteral("Body");
    return m;
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    return testing::WriteFile(QDir(dir_.path()), name, bytes);
  }
  // The headers every message has, in order, none more (no injected one).
  static void ExpectPlainHeaders(const TReadMail& mail) {
    EXPECT_EQ(mail.names, QStringList({"Date", "From", "Reply-To", "To", "Subject", "MIME-Version", "Content-Type",
                                       "Content-Transfer-Encoding"}));
    // 78 characters without the line end is the length the mail standard recommends, so long
    // headers have to be folded to pass.
    EXPECT_LE(mail.max_line, 78);
    EXPECT_FALSE(mail.bare_line_feed);
    EXPECT_TRUE(mail.defects.isEmpty()) << mail.defects.join(u' ').toStdString();
  }

  // Each test gets a new fixture and so a new directory, which is removed together with the
  // attachments when the test ends.
  QTemporaryDir dir_;
};

TEST_F(ComposerTest, SubjectsAreEncodedFoldedAndDecodedBack) {
  // 26 characters repeated 12 times and trimmed make 311, far more than one 78 character line. The
  // trim matters because a space at the end would blur the comparison after folding.
  const QString long_ascii = QStringLiteral("Quarterly report on sales ").repeated(12).trimmed();
  const QString long_cyrillic = QStringLiteral("Отчёт о продажах за квартал ").repeated(10).trimmed();
  struct Case {
    QString subject;
    QString decoded;
  };
  // Text that already looks like an encoded word must come back literally, so it cannot be passed
  // through as it is. The 1200 letters have no space to fold at. Each line break character turns
  // into one space: "\r\n" leaves two spaces, "\n" leaves one.
  const Case cases[] = {
      {QStringLiteral("Hello"), QStringLiteral("Hello")},
      {QStringLiteral("Тест"), QStringLiteral("Тест")},
      {long_ascii, long_ascii},
      {long_cyrillic, long_cyrillic},
      {QStringLiteral("Smile 😀 and 你好"), QStringLiteral("Smile 😀 and 你好")},
      {QStringLiteral("=?utf-8?B?SGk=?= literal"), QStringLiteral("=?utf-8?B?SGk=?= literal")},
      {QStringLiteral("x").repeated(1200), QStringLiteral("x").repeated(1200)},
      {QString(), QString()},
      // A line break cannot start a header of its own.
      {QStringLiteral("Hi\r\nBcc: spy@evil.test"), QStringLiteral("Hi  Bcc: spy@evil.test")},
      {QStringLiteral("Тест\nBcc: spy@evil.test"), QStringLiteral("Тест Bcc: spy@evil.test")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject.toStdString());
    TMailMessage m = Message();
    m.subject = c.subject;
    const TReadMail mail = ReadMail(ComposeMessage(m));
    // Checked for every subject, so a line break in one that opened a new header would show up as
    // an extra name in the list.
    ExpectPlainHeaders(mail);
    EXPECT_EQ(mail.subject, c.decoded);
  }
}

TEST_F(ComposerTest, AddressListsKeepNamesAndAddresses) {
  TMailMessage m = Message();
  m.from = {.name = QStringLiteral("Отдел продаж"), .address = QStringLiteral("me@test.local")};
  // The comma is inside quotes and belongs to the name, so this is one address and not two.
  m.reply_to = QStringLiteral("\"Doe, John\" <john@test.local>");
  // Both ';' and ',' separate entries, with or without spaces, and the empty entry in ", ," is
  // skipped. Four addresses remain, and those without a name are read back with an empty one.
  m.recipients = QStringLiteral("a@x.test; Иван Петров <b@y.test>, ,c@z.test;\"O'Neil (HQ)\" <d@w.test>");
  const TReadMail mail = ReadMail(ComposeMessage(m));
  ExpectPlainHeaders(mail);
  EXPECT_EQ(mail.from, QList<QStringList>({{"Отдел продаж", "me@test.local"}}));
  EXPECT_EQ(mail.reply_to, QList<QStringList>({{"Doe, John", "john@test.local"}}));
  EXPECT_EQ(mail.to,
            QList<QStringList>(
                {{"", "a@x.test"}, {"Иван Петров", "b@y.test"}, {"", "c@z.test"}, {"O'Neil (HQ)", "d@w.test"}}));
}

TEST_F(ComposerTest, BadAddressesAndMissingRecipientsAreRefused) {
  // The first two rows carry line breaks that would add a header or an SMTP command. The others
  // break the form of an address: no '@', two of them, an unclosed bracket, text after the
  // bracket, a space, and letters outside ASCII.
  const QString bad[] = {
      QStringLiteral("a@x.test\r\nBcc: spy@evil.test"),
      QStringLiteral("Name <a@x.test>\nRCPT TO:<spy@evil.test>"),
      QStringLiteral("no-at-sign"),
      QStringLiteral("a@b@c.test"),
      QStringLiteral("Name <a@x.test"),
      QStringLiteral("Name <a@x.test> tail"),
      QStringLiteral("a b@x.test"),
      QStringLiteral("пётр@x.test"),
  };
  for (const QString& text : bad) {
    SCOPED_TRACE(text.toStdString());
    // The parser is tried directly and then through ComposeMessage, to show that composing refuses
    // the same texts and does not drop the bad entry.
    EXPECT_THROW((void)ParseAddressList(text), EMailError);
    TMailMessage m = Message();
    m.recipients = text;
    EXPECT_THROW((void)ComposeMessage(m), EMailError);
  }
  // An empty text and one made of separators alone both come down to an empty list, and must give
  // the same message.
  for (const QString& none : {QString(), QStringLiteral(" ; , ")}) {
    TMailMessage m = Message();
    m.recipients = none;
    try {
      (void)ComposeMessage(m);
      ADD_FAILURE() << "no error without recipients";
    } catch (const EMailError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("No recipient address given"));
    }
  }
  TMailMessage m = Message();
  // The sender's address is its own field and not part of a list, so it needs a check of its own
  // for line breaks.
  m.from.address = QStringLiteral("me@test.local\r\nBcc: spy@evil.test");
  EXPECT_THROW((void)ComposeMessage(m), EMailError);
}

TEST_F(ComposerTest, FileNamesComeBackThroughRfc2231) {
  // Percent encoding takes six characters for a Cyrillic letter (%D0%9E for 'О'), so this name
  // cannot fit one 78 character line and has to be split over several RFC 2231 pieces.
  const QString long_name = QStringLiteral("Очень длинное имя файла с отчётом о продажах за весь прошлый год.xlsx");
  struct Case {
    QString name;
    QString read;
  };
  // Quotes, a semicolon and a percent sign have a meaning in the header's syntax and must survive.
  // Line breaks do not: CR and LF each become an underscore, so "bad\r\n" is read as "bad__".
  const Case cases[] = {
      {QStringLiteral("a.txt"), QStringLiteral("a.txt")},
      {QStringLiteral("Отчёт за 2026.xlsx"), QStringLiteral("Отчёт за 2026.xlsx")},
      {long_name, long_name},
      {QStringLiteral("say \"hi\"; 100%.txt"), QStringLiteral("say \"hi\"; 100%.txt")},
      {QStringLiteral("bad\r\nContent-Type: text.txt"), QStringLiteral("bad__Content-Type: text.txt")},
  };
  TMailMessage m = Message();
  m.multipart = true;
  // Each file contains its own original name, so the loop below can tell that contents and names
  // were not mixed up between parts.
  for (const Case& c : cases) m.attachments.append(WriteFile(c.name, c.name.toUtf8()));
  const TReadMail mail = ReadMail(ComposeMessage(m));
  EXPECT_TRUE(mail.defects.isEmpty()) << mail.defects.join(u' ').toStdString();
  EXPECT_LE(mail.max_line, 78);
  // The body is always part 0 here, so attachment i is found at part i + 1.
  ASSERT_EQ(mail.parts.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(mail.parts[i + 1].filename, cases[i].read);
    EXPECT_EQ(mail.parts[i + 1].data, cases[i].name.toUtf8());
  }
}

TEST_F(ComposerTest, RandomAttachmentsRoundTripByteForByte) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(34);
  // 57 bytes make one base64 line of 76 characters (57 / 3 * 4), so the sizes sit just below, at
  // and above one line and 1024 lines. An empty file must still produce a part.
  const qsizetype sizes[] = {0, 1, 56, 57, 58, 57 * 1024 - 1, 57 * 1024, 57 * 1024 + 1, 300000};
  QList<QByteArray> contents;
  TMailMessage m = Message();
  m.multipart = true;
  m.body = QStringLiteral("Привет\nмир");
  for (const qsizetype size : sizes) {
    QByteArray bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    contents.append(bytes);
    m.attachments.append(WriteFile(QStringLiteral("f%1.bin").arg(size), bytes));
  }
  const TReadMail mail = ReadMail(ComposeMessage(m));
  EXPECT_TRUE(mail.defects.isEmpty()) << mail.defects.join(u' ').toStdString();
  EXPECT_EQ(mail.content_type, QStringLiteral("multipart/mixed"));
  ASSERT_EQ(mail.parts.size(), contents.size() + 1);
  EXPECT_EQ(mail.parts[0].type, QStringLiteral("text/plain"));
  EXPECT_EQ(mail.parts[0].charset, QStringLiteral("utf-8"));
  // The body was set with a bare "\n" and is read back with "\r\n", the line end that mail
  // requires.
  EXPECT_EQ(mail.parts[0].data, QStringLiteral("Привет\r\nмир").toUtf8());
  for (qsizetype i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(mail.parts[i + 1].type, QStringLiteral("application/octet-stream"));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 300000 bytes of binary
    // data.
    EXPECT_TRUE(mail.parts[i + 1].data == contents[i]);
  }
}

TEST_F(ComposerTest, WithoutAttachmentsTheMessageIsPlainUtf8Text) {
  TMailMessage m = Message();
  // The breaks here are "\r\n" already and must not be doubled. The line with a single dot has to
  // come back as it is, since doubling dots belongs to the SMTP transport and not to the message.
  m.body = QStringLiteral("Привет\r\n.\r\nконец");
  const TReadMail mail = ReadMail(ComposeMessage(m));
  ExpectPlainHeaders(mail);
  EXPECT_EQ(mail.content_type, QStringLiteral("text/plain"));
  EXPECT_EQ(mail.charset, QStringLiteral("utf-8"));
  ASSERT_EQ(mail.parts.size(), 1);
  EXPECT_EQ(mail.parts[0].data, m.body.toUtf8());
}

TEST_F(ComposerTest, MissingOrFailingFilesAreReported) {
  TMailMessage m = Message();
  m.multipart = true;
  const QString missing = dir_.filePath(QStringLiteral("gone.bin"));
  // The first file exists, so the error has to name the one that is missing and not simply the
  // first attachment.
  m.attachments = {WriteFile(QStringLiteral("a.txt"), "a"), missing};
  try {
    (void)ComposeMessage(m);
    ADD_FAILURE() << "no error for a missing file";
  } catch (const EMailError& e) {
    EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
  }

  // A file that shrinks while it is read stops the reader with an error.
  const QString shrinking = WriteFile(QStringLiteral("big.bin"), QByteArray(400000, 'x'));
  m.attachments = {shrinking};
  TMimeReader reader(m);
  QByteArray buffer(4096, '\0');
  qint64 total = 0;
  // Reads only part of the output, which leaves the reader in the middle of the 400000 byte file
  // when it is cut.
  while (total < 100000) {
    const qint64 n = reader.Read(buffer.data(), buffer.size());
    ASSERT_GT(n, 0);
    total += n;
  }
  // 1000 bytes lies well before the point already read, so the rest of the announced contents can
  // no longer be delivered.
  ASSERT_TRUE(QFile::resize(shrinking, 1000));
  qint64 n = 0;
  while ((n = reader.Read(buffer.data(), buffer.size())) > 0) {
  }
  // The loop above ends on 0 as well as on -1. The difference matters: 0 would pass the shortened
  // message off as complete.
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(reader.Error().contains(shrinking)) << reader.Error().toStdString();
  // The error is lasting: another read gives -1 again and does not resume or report an end.
  EXPECT_EQ(reader.Read(buffer.data(), buffer.size()), -1);
}

}  // namespace
}  // namespace tabulon::mail
