// The quick PNG encoder (see fast_png.h) over zlib.
#include "platform/reportfilters/fast_png.h"

#include <QHash>
#include <QPainter>

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <array>
#include <vector>

namespace tabulon::reportfilters::internal {
namespace {

// Turns a report page into a palette PNG, favouring speed over size. DrawPage256 paints the page
// into a 32-bit image, and ReduceColours maps that to 8-bit indexes: with an exact palette if at
// most 256 colours occur, else with a fixed one. EncodeFastPng deflates the indexes row by row and
// wraps them in PNG chunks. It accepts only Indexed8 images and answers others, null ones
// included, with empty bytes.
constexpr int kLevel = 1;

void PutU32(QByteArray& out, uint32_t value) {
  // PNG numbers are stored with the high byte first.
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so the start is taken after the
  // length is written.
  const qsizetype start = out.size();
  out.append(type, 4);
  out += data;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

// Rows are read as QRgb values, so the image must have 32 bits a pixel.
QImage ReduceColours(const QImage& image) {
  QImage indexed(image.size(), QImage::Format_Indexed8);
  const int width = image.width();
  const int height = image.height();
  QHash<QRgb, int> own;
  QList<QRgb> table;
  bool fits = true;
  const size_t row_bytes = static_cast<size_t>(width) * sizeof(QRgb);
  for (int y = 0; y < height && fits; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    // Rows like the one above (blank paper, mostly) take its indexes.
    if (y > 0 && std::memcmp(line, image.constScanLine(y - 1), row_bytes) == 0) {
      std::memcpy(out, indexed.constScanLine(y - 1), static_cast<size_t>(width));
      continue;
    }
    QRgb last = 0;
    // -1 marks that no colour has been looked up in this row yet. After that, a run of equal
    // pixels skips the hash lookup.
    int last_index = -1;
    for (int x = 0; x < width; ++x) {
      // The top byte is forced opaque so that differences there cannot split one colour into two
      // palette entries.
      const QRgb rgb = line[x] | 0xFF000000U;
      if (rgb != last || last_index < 0) {
        auto it = own.constFind(rgb);
        if (it == own.constEnd()) {
          // A 257th colour ends the exact attempt; the rows written so far are overwritten by the
          // fixed palette below.
          if (table.size() == 256) {
            fits = false;
            break;
          }
          it = own.insert(rgb, static_cast<int>(table.size()));
          table << rgb;
        }
        last = rgb;
        last_index = it.value();
      }
      out[x] = static_cast<uchar>(last_index);
    }
  }
  if (fits) {
    indexed.setColorTable(table);
    return indexed;
  }
  // Six levels for each of red, green and blue make 216 entries, and the 40 greys fill the table
  // to exactly 256.
  constexpr int kLevels = 6;
  constexpr int kGreys = 40;
  table.clear();
  for (int r = 0; r < kLevels; ++r) {
    for (int g = 0; g < kLevels; ++g) {
      for (int b = 0; b < kLevels; ++b) table << qRgb(r * 51, g * 51, b * 51);
    }
  }
  // Greys between the cube's, evenly spread.
  for (int i = 0; i < kGreys; ++i) {
    // The greys run from 6 (255 / 41) to 248 (10200 / 41); black and white are already in the
    // cube.
    const int v = (i + 1) * 255 / (kGreys + 1);
    table << qRgb(v, v, v);
  }
  std::array<uchar, 256> grey_index{};
  for (int v = 0; v < 256; ++v) {
    int best = 0;
    int best_distance = 256;
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
      const QRgb t = table[i];
      // The cube's own greys, such as 51, compete with the added ones; on a tie the earlier entry
      // stays.
      if (qRed(t) != qGreen(t) || qGreen(t) != qBlue(t)) continue;
      const int distance = std::abs(qRed(t) - v);
      if (distance < best_distance) {
        best = i;
        best_distance = distance;
      }
    }
    grey_index[static_cast<size_t>(v)] = static_cast<uchar>(best);
  }
  // Rounds to the nearest multiple of 51: 25 gives level 0, 26 gives 1 and 255 gives 5.
  const auto level = [](int v) { return (v + 25) / 51; };
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const int r = qRed(line[x]);
      const int g = qGreen(line[x]);
      const int b = qBlue(line[x]);
      // The index follows the order in which the cube was filled. For (255, 128, 0) the levels are
      // 5, 3 and 0, so the index is (5 * 6 + 3) * 6 + 0 = 198, which holds (255, 153, 0).
      out[x] = r == g && g == b ? grey_index[static_cast<size_t>(r)]
                                : static_cast<uchar>((level(r) * kLevels + level(g)) * kLevels + level(b));
    }
  }
  indexed.setColorTable(table);
  return indexed;
}

QImage DrawPage256(const report::TQRPage& page, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(Qt::white);
  {
    // The painter lives in its own scope so that it has finished with the image before
    // ReduceColours reads it.
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    page.Replay(painter, 1.0);
  }
  return ReduceColours(image);
}

QByteArray EncodeFastPng(const QImage& image) {
  if (image.isNull() || image.format() != QImage::Format_Indexed8) return {};
  const int width = image.width();
  const int height = image.height();

  z_stream stream{};
  // Window bits of 15 give the zlib-wrapped stream that PNG requires; Z_RLE looks only for runs,
  // which is quick and suits blank paper.
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return {};
  QByteArray compressed;
  // The extra byte at the front of each row holds its PNG filter type.
  std::vector<Bytef> row(static_cast<size_t>(width) + 1);
  std::array<Bytef, 1 << 16> chunk{};
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    // Colour indexes go unfiltered.
    row[0] = 0;
    std::copy_n(image.constScanLine(y), width, row.begin() + 1);
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    // The last row finishes the stream, so whatever deflate still holds back is written out.
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      const int result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      compressed.append(reinterpret_cast<const char*>(chunk.data()),
                        static_cast<qsizetype>(chunk.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  if (!ok) return {};

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header += static_cast<char>(8);  // bit depth
  header += static_cast<char>(3);  // colour type: palette
  header += static_cast<char>(0);  // deflate
  header += static_cast<char>(0);  // adaptive filtering
  header += static_cast<char>(0);  // not interlaced
  PutChunk(png, "IHDR", header);
  QByteArray colours;
  for (const QRgb c : image.colorTable()) {
    colours += static_cast<char>(qRed(c));
    colours += static_cast<char>(qGreen(c));
    colours += static_cast<char>(qBlue(c));
  }
  // The palette has to come before the image data, and IEND has to be last.
  PutChunk(png, "PLTE", colours);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", QByteArray());
  return png;
}

}  // namespace tabulon::reportfilters::internal
