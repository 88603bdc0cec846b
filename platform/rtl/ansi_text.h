// Text in the system ANSI code page as settings files and packed text hold
// it, over the national-language layer (platform/nls): conversion of Qt
// strings to and from code-page bytes, and decoding of text files whose
// byte-order mark, when present, names the encoding. Thread-safe.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tabulon::vcl {

// QString to bytes of the system ANSI code page; unmappable characters
// become "?".
QByteArray ToAnsi(const QString& text);
// Bytes of the system ANSI code page to a QString.
QString FromAnsi(QByteArrayView bytes);

// The encodings a text file is read and written in.
enum class TTextEncoding : uint8_t { teAnsi, teUtf8, teUtf16LE, teUtf16BE };

// A text file's bytes as text: a UTF-8 or UTF-16 (LE or BE) byte-order mark
// decides the encoding and is dropped; without one the bytes are taken in
// the system ANSI code page. `encoding`, when given, receives the one used.
QString DecodeTextBytes(QByteArrayView bytes, TTextEncoding* encoding = nullptr);

// Text as a file's bytes in `encoding`; the Unicode encodings begin with
// their byte-order mark.
QByteArray EncodeTextBytes(const QString& text, TTextEncoding encoding);

}  // namespace tabulon::vcl
