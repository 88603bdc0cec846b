// zlib packing and capped unpacking.
#include "services/core/zlib_packing.h"

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "services/core/ini_lines.h"

#include <QIODevice>

#include <algorithm>

#include <zlib.h>

namespace tabulon::services {
namespace {

// Packs byte arrays into zlib streams and unpacks them, with variants for text, devices and INI
// objects layered over PackBytes and UnpackBytes. Each conversion finishes in memory before its
// target is written, so data that cannot be converted throws while the target still holds its old
// content. INI objects become lines, then one text, then ANSI bytes, and return by the reverse
// path.
QString ZlibMessage(int code) { return QString::fromLatin1(zError(code)); }

QByteArray ReadAllFromStart(QIODevice& source) {
  source.seek(0);
  return source.readAll();
}

void WriteAndRewind(QIODevice& dest, const QByteArray& bytes) {
  // A partial write counts as a failure just as -1 does, because a cut zlib stream could not be
  // unpacked later.
  if (dest.write(bytes) != bytes.size()) {
    throw vcl::EFileError(QStringLiteral("Stream write error. %1").arg(dest.errorString()));
  }
  dest.seek(0);
}

}  // namespace

int ZlibLevel(PackLevel level) {
  switch (level) {
    case PackLevel::kNone: return Z_NO_COMPRESSION;
    case PackLevel::kFastest: return Z_BEST_SPEED;
    case PackLevel::kMax: return Z_BEST_COMPRESSION;
    case PackLevel::kDefault:
    default: return Z_DEFAULT_COMPRESSION;
  }
}

QByteArray PackBytes(QByteArrayView data, PackLevel level) {
  // compressBound gives the worst case for a single compress2 call, so the buffer cannot turn out
  // too small. The variable goes in as the capacity and comes back as the bytes used, which the
  // truncate below relies on.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), ZlibLevel(level));
  if (rc != Z_OK) throw vcl::EZCompressionError(ZlibMessage(rc));
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

QByteArray UnpackBytes(QByteArrayView packed) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw vcl::EZDecompressionError(ZlibMessage(Z_MEM_ERROR));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(packed.size());
  QByteArray out;
  int rc = Z_OK;
  constexpr qsizetype kChunk = 64 * 1024;
  while (rc == Z_OK) {
    // Checked before the buffer grows, so the output never passes the cap and the room computed
    // below is above zero. The throw skips the inflateEnd after the loop, so the state is freed
    // here first.
    if (out.size() >= kMaxUnpackedSize) {
      inflateEnd(&zs);
      throw vcl::EZDecompressionError(QStringLiteral("unpacked data exceeds the limit of 256 MiB"));
    }
    const qsizetype before = out.size();
    const qsizetype room = std::min<qsizetype>(kChunk, kMaxUnpackedSize - before);
    out.resize(before + room);
    // Set again on each pass, because the resize may have moved the buffer.
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    // Drops the unused tail, so that out.size() is the exact byte count the next pass appends at:
    // room 65536 with 65000 left over keeps 536 bytes.
    out.resize(before + room - static_cast<qsizetype>(zs.avail_out));
    // Output room left and no progress: the input ended before the stream.
    if (rc == Z_OK && zs.avail_out != 0 && zs.avail_in == 0) rc = Z_BUF_ERROR;
  }
  inflateEnd(&zs);
  // Only Z_STREAM_END means success. Z_NEED_DICT is reported as damaged data, since no preset
  // dictionary is ever supplied here.
  if (rc != Z_STREAM_END) {
    throw vcl::EZDecompressionError(ZlibMessage(rc == Z_NEED_DICT ? Z_DATA_ERROR : rc));
  }
  return out;
}

void CompressStringToStream(const QString& s, QIODevice& dest, PackLevel level) {
  WriteAndRewind(dest, PackBytes(vcl::ToAnsi(s), level));
}

void CompressIniToStream(const vcl::TCustomIniFile& ini, QIODevice& dest, PackLevel level) {
  vcl::TStringList lines;
  IniToStrings(ini, lines);
  CompressStringToStream(lines.Text(), dest, level);
}

void CompressStream(QIODevice& source, QIODevice& dest, PackLevel level) {
  WriteAndRewind(dest, PackBytes(ReadAllFromStart(source), level));
}

QString DecompressStreamToString(QIODevice& source) { return vcl::FromAnsi(UnpackBytes(ReadAllFromStart(source))); }

void DecompressStream(QIODevice& source, QIODevice& dest) {
  WriteAndRewind(dest, UnpackBytes(ReadAllFromStart(source)));
}

void DecompressStreamToIni(QIODevice& source, vcl::TCustomIniFile& ini) {
  vcl::TStringList lines;
  lines.SetText(DecompressStreamToString(source));
  StringsToIni(ini, lines);
}

}  // namespace tabulon::services
