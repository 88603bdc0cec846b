// zlib packing of text, streams and INI objects: one RFC 1950 stream per
// packed item, made by a single compression call, nothing before or after
// it. Text is packed as bytes of the ANSI code page (characters outside it
// come back as "?"). Streams are read from position 0; output is written at
// the destination's current position and the destination is rewound to 0.
// Unpacking stops with vcl::EZDecompressionError on data that is not a
// complete zlib stream ("buffer error" for an empty or cut input, "data
// error" for damaged data) and when the output would exceed
// kMaxUnpackedSize. The caller owns the streams; thread-safe for distinct
// streams.
#pragma once

#include "platform/rtl/custom_ini_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QIODevice;

namespace tabulon::services {

// Compression levels as stored: 0 none, 1 fastest, 2 zlib's default, 3
// maximum (9).
enum class PackLevel : uint8_t { kNone = 0, kFastest = 1, kDefault = 2, kMax = 3 };
// The zlib level of a pack level.
int ZlibLevel(PackLevel level);

constexpr qint64 kMaxUnpackedSize = qint64{256} * 1024 * 1024;

QByteArray PackBytes(QByteArrayView data, PackLevel level);
QByteArray UnpackBytes(QByteArrayView packed);

void CompressStringToStream(const QString& s, QIODevice& dest, PackLevel level);
void CompressIniToStream(const vcl::TCustomIniFile& ini, QIODevice& dest, PackLevel level);
void CompressStream(QIODevice& source, QIODevice& dest, PackLevel level);

QString DecompressStreamToString(QIODevice& source);
void DecompressStream(QIODevice& source, QIODevice& dest);
void DecompressStreamToIni(QIODevice& source, vcl::TCustomIniFile& ini);

}  // namespace tabulon::services
