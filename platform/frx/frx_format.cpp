// The ".FR3" reader and writer (see frx_format.h and the README): the
// model as XML through QXmlStreamReader/Writer, numbers through
// std::to_chars/from_chars, the packed form as a zlib stream after a
// signature.
#include "platform/frx/frx_format.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace tabulon::frx {
namespace {

// Turns report bytes into a model and back. ReadFr3 checks the size, unpacks the bytes if they
// start with the signature and passes the XML to a Reader, which walks one forward-only stream.
// Its nested methods take the attributes of the current start element first, then call NextStart
// until it returns false at that element's end. They share the stream position, the depth and the
// element count, so each must leave its element fully consumed. WriteFr3 emits the same tree; the
// enum tables serve both directions, but attribute names are repeated in both and must be kept
// equal by hand.
constexpr char kPackedSignature[] = "FR3Z\x01";
// Counts the four visible characters and the byte 1, but not the literal's terminating zero;
// sizeof would give 6 and must not replace it.
constexpr qsizetype kPackedSignatureSize = 5;
// Coordinates and sizes beyond this are refused as damage.
constexpr double kMaxMagnitude = 1e7;

// ---- Numbers.

QString DoubleText(double value) {
  // to_chars writes the shortest text that parses back to the same double, with a point whatever
  // the locale, so ReadDouble recovers the exact value. The longest such text, for example
  // -2.2250738585072014e-308, has 24 characters and fits.
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return QStringLiteral("0");
  return QString::fromLatin1(buffer.data(), end - buffer.data());
}

template <class Int>
QString IntText(Int value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough.
  std::array<char, 24> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return QStringLiteral("0");
  return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// `value` is typed through decltype so that Pair and N are deduced from the table alone. A value
// without a row gives an empty string, which ReadEnum refuses, so every enumerator that may be
// written needs a row.
template <class Pair, size_t N>
QString EnumText(const std::array<Pair, N>& table, decltype(Pair::first) value) {
  for (const auto& [v, name] : table) {
    if (v == value) return QString::fromLatin1(name);
  }
  return QString();
}

// The names are the file's vocabulary, written as they stand and matched in any case when read.
// Justify is "haBlock" in the file. Renaming an entry makes files that hold the old name fail to
// load.
constexpr std::array<std::pair<TfrxHAlign, const char*>, 4> kHAligns{{
    {TfrxHAlign::Left, "haLeft"},
    {TfrxHAlign::Right, "haRight"},
    {TfrxHAlign::Center, "haCenter"},
    {TfrxHAlign::Justify, "haBlock"},
}};
constexpr std::array<std::pair<TfrxVAlign, const char*>, 3> kVAligns{{
    {TfrxVAlign::Top, "vaTop"},
    {TfrxVAlign::Center, "vaCenter"},
    {TfrxVAlign::Bottom, "vaBottom"},
}};
constexpr std::array<std::pair<TfrxShapeKind, const char*>, 3> kShapes{{
    {TfrxShapeKind::Rectangle, "skRectangle"},
    {TfrxShapeKind::RoundRectangle, "skRoundRectangle"},
    {TfrxShapeKind::Ellipse, "skEllipse"},
}};

// ---- Reading.

class Reader {
 public:
  // The bytes are copied, so the stream does not depend on the caller's buffer. The limits are
  // only referenced and must outlive the Reader; ReadFr3 ensures this by using the Reader within
  // its own call.
  Reader(QByteArrayView bytes, const TFr3Limits& limits) : xml_(bytes.toByteArray()), limits_(limits) {}

  // Runs once per Reader, since the stream cannot go back. ReadReport returns at the root's end
  // tag; the loop after it then reads to the end of the document, so that damage behind the report
  // is found too.
  TfrxReportModel Read() {
    TfrxReportModel model;
    if (!NextStart()) Fail(QStringLiteral("The file holds no report"));
    if (xml_.name() != QLatin1String("TfrxReport")) Fail(QStringLiteral("The root element is not TfrxReport"));
    ReadReport(model);
    // Only comments and white space may follow the report.
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isStartElement()) Fail(QStringLiteral("Text follows the report"));
    }
    CheckXml();
    return model;
  }

 private:
  // Throws with the line the stream has reached, which may lie after the line where the element
  // began. `what` is inserted last, so a "%1" inside a quoted file value is not taken for a
  // placeholder.
  [[noreturn]] void Fail(const QString& what) {
    throw EFr3FormatError(QStringLiteral("Report file, line %1: %2").arg(xml_.lineNumber()).arg(what),
                          xml_.lineNumber());
  }

  // Throws for any stream error. A truncated document has its own error code in Qt and gets its
  // own message here, the others carry Qt's text.
  void CheckXml() {
    if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
      Fail(xml_.errorString());
    }
    if (xml_.hasError()) Fail(QStringLiteral("The file ends early"));
  }

  // Moves to the next start element; false at the end of the enclosing
  // element (or of the document).
  bool NextStart() {
    // atEnd() is also true after a stream error, so the loop can stop in the middle of an element.
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isStartElement()) {
        // The root has depth 1, a page 2, a band 3, an object 4 and its picture 5. With the
        // default limit of 32, the 33rd open level throws. The bound also limits the recursion of
        // Skip.
        if (++depth_ > limits_.max_depth) Fail(QStringLiteral("Elements nest too deep"));
        return true;
      }
      if (xml_.isEndElement()) {
        // Undoes the increment made when this element was entered, so siblings do not add to the
        // depth.
        --depth_;
        return false;
      }
    }
    // Without this check a damaged or cut file would look like a normal end of element, and the
    // callers would return a partial model.
    CheckXml();
    return false;
  }

  // Skips the rest of the current element (an element this reader does not
  // know), keeping the depth bound.
  void Skip() {
    while (NextStart()) Skip();
  }

  // A missing attribute gives an empty string, the same as an empty one; callers that must tell
  // them apart ask Has first. Both work only while the stream stands on a start element.
  [[nodiscard]] QString Attr(QLatin1String name) const { return xml_.attributes().value(name).toString(); }
  [[nodiscard]] bool Has(QLatin1String name) const { return xml_.attributes().hasAttribute(name); }

  // A missing attribute leaves `out` at the model's default, and `out` changes only after all
  // checks pass. Blanks around the number are dropped: " 12.5 " gives 12.5, while "1e8" is refused
  // because it exceeds 1e7.
  void ReadDouble(QLatin1String name, double& out, double min = -kMaxMagnitude) {
    if (!Has(name)) return;
    const QByteArray text = Attr(name).trimmed().toLatin1();
    double value = 0;
    const char* begin = text.constData();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // `ptr != end` refuses trailing text such as "12px". from_chars accepts "inf" and "nan", so
    // isfinite is needed: a NaN would pass both range comparisons.
    if (text.isEmpty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < min ||
        value > kMaxMagnitude) {
      Fail(QStringLiteral("Bad number \"%1\" in %2").arg(Attr(name), name));
    }
    out = value;
  }

  // `out`, `min` and `max` share one deduced type, so callers must pass bounds of the field's own
  // type, such as 0U for a colour.
  template <class Int>
  void ReadInt(QLatin1String name, Int& out, Int min, Int max) {
    if (!Has(name)) return;
    const QByteArray text = Attr(name).trimmed().toLatin1();
    // Parsing in a wider signed type lets 4294967295 through for colours and makes "-1" fail the
    // minimum check instead of wrapping to a large unsigned value.
    long long value = 0;
    const char* begin = text.constData();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.isEmpty() || ec != std::errc() || ptr != end || value < static_cast<long long>(min) ||
        value > static_cast<long long>(max)) {
      Fail(QStringLiteral("Bad number \"%1\" in %2").arg(Attr(name), name));
    }
    out = static_cast<Int>(value);
  }

  // Accepts "1" and "0", the forms the writer uses, and "true" and "false" in any case. Anything
  // else fails, an empty attribute included; a missing one keeps the default.
  void ReadBool(QLatin1String name, bool& out) {
    if (!Has(name)) return;
    const QString text = Attr(name).trimmed();
    if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
      out = true;
    } else if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
      out = false;
    } else {
      Fail(QStringLiteral("Bad value \"%1\" in %2").arg(text, name));
    }
  }

  // An attribute that is present but empty does overwrite the default.
  void ReadText(QLatin1String name, QString& out) {
    if (Has(name)) out = Attr(name);
  }

  template <class Pair, size_t N>
  void ReadEnum(QLatin1String name, const std::array<Pair, N>& table, decltype(Pair::first)& out) {
    if (!Has(name)) return;
    const QString text = Attr(name).trimmed();
    for (const auto& [v, n] : table) {
      if (text.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
        out = v;
        return;
      }
    }
    // Reached when no row matched, so a misspelt name is an error and not a silent default.
    Fail(QStringLiteral("Bad value \"%1\" in %2").arg(text, name));
  }

  // A set written as comma-separated names ("fsBold,fsItalic").
  void ReadSet(QLatin1String name, std::initializer_list<std::pair<const char*, bool*>> members) {
    if (!Has(name)) return;
    // A present attribute states the whole set, so flags that are on by default are cleared first.
    // FontStyle="" therefore turns all four off, whereas a missing FontStyle leaves them as they
    // are.
    for (const auto& [n, flag] : members) *flag = false;
    const QStringList parts = Attr(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
      const QString part = raw.trimmed();
      bool known = false;
      for (const auto& [n, flag] : members) {
        if (part.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
          *flag = true;
          known = true;
        }
      }
      // One unknown name refuses the whole set. "fsBold," is accepted because empty parts are
      // skipped, but a part of blanks only is trimmed to nothing and fails here.
      if (!known) Fail(QStringLiteral("Bad value \"%1\" in %2").arg(part, name));
    }
  }

  // Child elements may come in any order and may repeat; a second Variables or DataSets element
  // adds to the first. Pages keep the order of the file.
  void ReadReport(TfrxReportModel& model) {
    int version = 1;
    ReadInt(QLatin1String("Version"), version, 1, 1000);
    ReadText(QLatin1String("ScriptLanguage"), model.ScriptLanguage);
    ReadText(QLatin1String("Title"), model.Title);
    ReadBool(QLatin1String("Compressed"), model.Compressed);
    while (NextStart()) {
      // A view into the stream's current token, so it must not be used after any call that reads
      // on. Here the comparisons are done before a branch moves the stream.
      const auto name = xml_.name();
      if (name == QLatin1String("Variables")) {
        ReadVariables(model);
      } else if (name == QLatin1String("DataSets")) {
        ReadDataSets(model);
      } else if (name == QLatin1String("TfrxReportPage")) {
        Count();
        // The page is created in place and filled through a reference. This holds because nothing
        // adds to model.Pages while ReadPage runs; bands and objects are built the same way.
        model.Pages.emplace_back();
        ReadPage(model.Pages.back());
      } else {
        Skip();
      }
    }
  }

  // Bounds the number of elements kept, so hostile files cannot make the
  // model grow without end.
  void Count() {
    // One counter covers variables, data sets, pages, bands and objects together. With the default
    // limit the 200000th is accepted and the next one throws. Skipped elements are not counted.
    if (++count_ > limits_.max_objects) Fail(QStringLiteral("Too many elements"));
  }

  void ReadVariables(TfrxReportModel& model) {
    while (NextStart()) {
      if (xml_.name() == QLatin1String("Variable")) {
        Count();
        TfrxVariable variable;
        ReadText(QLatin1String("Name"), variable.Name);
        ReadText(QLatin1String("Expression"), variable.Expression);
        model.Variables.push_back(variable);
      }
      // Serves known and unknown elements alike. Without it, the next NextStart would meet the end
      // tag of this Variable, return false and end the loop after the first one.
      Skip();
    }
  }

  void ReadDataSets(TfrxReportModel& model) {
    while (NextStart()) {
      if (xml_.name() == QLatin1String("DataSet")) {
        Count();
        // A DataSet without UserName still adds an entry, an empty name.
        model.DataSets.push_back(Attr(QLatin1String("UserName")));
      }
      Skip();
    }
  }

  void ReadPage(TfrxPage& page) {
    ReadText(QLatin1String("Name"), page.Name);
    ReadInt(QLatin1String("PaperSize"), page.PaperSize, 0, 1000);
    ReadDouble(QLatin1String("PaperWidth"), page.PaperWidth, 0);
    ReadDouble(QLatin1String("PaperHeight"), page.PaperHeight, 0);
    // Lets ReadEnum fill a bool: the table maps the two names straight to the Landscape flag.
    constexpr std::array<std::pair<bool, const char*>, 2> kOrientations{{{false, "poPortrait"}, {true, "poLandscape"}}};
    ReadEnum(QLatin1String("Orientation"), kOrientations, page.Landscape);
    ReadDouble(QLatin1String("LeftMargin"), page.LeftMargin, 0);
    ReadDouble(QLatin1String("TopMargin"), page.TopMargin, 0);
    ReadDouble(QLatin1String("RightMargin"), page.RightMargin, 0);
    ReadDouble(QLatin1String("BottomMargin"), page.BottomMargin, 0);
    ReadInt(QLatin1String("Columns"), page.Columns, 1, 100);
    while (NextStart()) {
      TfrxBandKind kind{};
      // An element that is no known band class is skipped with all it contains, objects included.
      if (BandKindFromClassName(xml_.name().toString(), &kind)) {
        Count();
        page.Bands.emplace_back();
        page.Bands.back().Kind = kind;
        ReadBand(page.Bands.back());
      } else {
        Skip();
      }
    }
  }

  void ReadBand(TfrxBand& band) {
    ReadText(QLatin1String("Name"), band.Name);
    ReadDouble(QLatin1String("Top"), band.Top);
    // Top may be negative, but a height may not, hence the minimum of 0.
    ReadDouble(QLatin1String("Height"), band.Height, 0);
    ReadText(QLatin1String("DataSet"), band.DataSet);
    ReadText(QLatin1String("Condition"), band.Condition);
    ReadBool(QLatin1String("StartNewPage"), band.StartNewPage);
    while (NextStart()) {
      TfrxObjectKind kind{};
      if (ObjectKindFromClassName(xml_.name().toString(), &kind)) {
        Count();
        band.Objects.emplace_back();
        band.Objects.back().Kind = kind;
        ReadObject(band.Objects.back());
      } else {
        Skip();
      }
    }
  }

  void ReadObject(TfrxObject& object) {
    ReadText(QLatin1String("Name"), object.Name);
    // These start at 0, so a missing coordinate becomes 0 and the bounds are always replaced,
    // unlike the other fields, which keep the model's default.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    ReadDouble(QLatin1String("Left"), left);
    ReadDouble(QLatin1String("Top"), top);
    ReadDouble(QLatin1String("Width"), width);
    ReadDouble(QLatin1String("Height"), height);
    object.Bounds = QRectF(left, top, width, height);
    ReadText(QLatin1String("Text"), object.Text);
    ReadText(QLatin1String("DataSet"), object.DataSet);
    ReadText(QLatin1String("DataField"), object.DataField);
    ReadText(QLatin1String("DisplayFormat"), object.DisplayFormat);
    ReadText(QLatin1String("FontName"), object.Font.Name);
    ReadDouble(QLatin1String("FontSize"), object.Font.Size, 0);
    ReadSet(QLatin1String("FontStyle"), {{"fsBold", &object.Font.Bold},
                                         {"fsItalic", &object.Font.Italic},
                                         {"fsUnderline", &object.Font.Underline},
                                         {"fsStrikeOut", &object.Font.StrikeOut}});
    ReadInt(QLatin1String("FontColor"), object.Font.Color, 0U, 0xFFFFFFFFU);
    ReadEnum(QLatin1String("HAlign"), kHAligns, object.HAlign);
    ReadEnum(QLatin1String("VAlign"), kVAligns, object.VAlign);
    ReadBool(QLatin1String("WordWrap"), object.WordWrap);
    ReadBool(QLatin1String("AutoStretch"), object.AutoStretch);
    ReadInt(QLatin1String("FillColor"), object.FillColor, 0U, 0xFFFFFFFFU);
    ReadSet(QLatin1String("FrameTyp"), {{"ftLeft", &object.Frame.Left},
                                        {"ftTop", &object.Frame.Top},
                                        {"ftRight", &object.Frame.Right},
                                        {"ftBottom", &object.Frame.Bottom}});
    ReadInt(QLatin1String("FrameColor"), object.Frame.Color, 0U, 0xFFFFFFFFU);
    ReadDouble(QLatin1String("FrameWidth"), object.Frame.Width, 0);
    ReadEnum(QLatin1String("Shape"), kShapes, object.Shape);
    ReadInt(QLatin1String("LineColor"), object.LineColor, 0U, 0xFFFFFFFFU);
    ReadDouble(QLatin1String("LineWidth"), object.LineWidth, 0);
    ReadText(QLatin1String("BarcodeType"), object.BarcodeType);
    // All attributes must be read before this loop, because NextStart leaves the object's start
    // element and its attributes with it. If Picture occurs more than once, the last one stays.
    while (NextStart()) {
      if (xml_.name() == QLatin1String("Picture")) {
        ReadPicture(object);
      } else {
        Skip();
      }
    }
  }

  void ReadPicture(TfrxObject& object) {
    QByteArray base64;
    // Reads the stream directly because NextStart drops character data. The text may arrive in
    // several pieces, so it is gathered until the end tag.
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isCharacters()) {
        // The size is checked before appending, so an oversized picture never accumulates. The
        // estimate divides first: 44 characters count as 33 bytes, and 46 also as 33.
        const auto text = xml_.text();
        // Base64 takes 4 characters for 3 bytes.
        if ((base64.size() + text.size()) / 4 * 3 > limits_.max_picture_bytes) {
          Fail(QStringLiteral("The picture is too large"));
        }
        base64 += text.toLatin1();
      } else if (xml_.isStartElement()) {
        // Enters a nested element by hand, as NextStart would; Skip then consumes it through its
        // end tag and takes the depth back down.
        if (++depth_ > limits_.max_depth) Fail(QStringLiteral("Elements nest too deep"));
        Skip();
      } else if (xml_.isEndElement()) {
        --depth_;
        break;
      }
    }
    CheckXml();
    // Blanks and line breaks around the data are removed, but any inside it abort the decoding. An
    // empty Picture element decodes to an empty picture.
    auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) Fail(QStringLiteral("The picture is not base64"));
    object.Picture = *decoded;
  }

  QXmlStreamReader xml_;
  const TFr3Limits& limits_;
  // Number of elements open now; raised and lowered in step with the stream by NextStart and
  // ReadPicture.
  int depth_ = 0;
  int count_ = 0;
};

// Unpacks the packed form's zlib stream, bounded by `limit` bytes.
QByteArray Inflate(QByteArrayView packed, qint64 limit) {
  // Zeroing matters: null allocator fields tell zlib to use its own, and inflateInit reads them.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EFr3FormatError(QStringLiteral("Report file: cannot unpack"), 0);
  QByteArray out;
  std::array<char, 65536> buffer{};
  // zlib declares its input pointer without const; inflate only reads through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  // Each round empties up to 64 KiB into `out`. The loop ends at the stream's end, on damage, or
  // when inflate can make no progress because the input was cut short.
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&z, Z_NO_FLUSH);
    const qsizetype produced = static_cast<qsizetype>(buffer.size() - z.avail_out);
    // Checked before appending, so a small input that expands enormously is stopped at most one
    // buffer beyond the limit. The zlib state must be released before the throw.
    if (out.size() + produced > limit) {
      inflateEnd(&z);
      throw EFr3FormatError(QStringLiteral("Report file: the packed report is too large"), 0);
    }
    out.append(buffer.data(), produced);
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // Demands the end of the stream and no input left over, so both a truncated file and one with
  // extra bytes behind the stream count as damaged.
  const bool complete = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!complete) throw EFr3FormatError(QStringLiteral("Report file: the packed report is damaged"), 0);
  return out;
}

QByteArray Deflate(const QByteArray& bytes) {
  // compressBound gives the worst-case size, which can exceed the input, so one compress2 call
  // suffices.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw vcl::Exception(QStringLiteral("Report file: cannot pack"));
  }
  // compress2 has replaced `size` with the bytes really used; the rest of the buffer is
  // uninitialized and must be cut off.
  out.resize(static_cast<qsizetype>(size));
  return out;
}

// ---- Writing.

// `text` without the characters XML cannot hold (controls other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF): the
// file must stay readable whatever a text held.
QString XmlText(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    // A valid pair is copied as a unit and the index moves past its low half. Taken alone, each
    // half would be dropped by the surrogate test below.
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
      continue;
    }
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
    // For example, "A", U+0001, "B" becomes "AB".
    if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;
    out += c;
  }
  return out;
}

// The counterpart of ReadSet: bold and underline give "fsBold,fsUnderline", and no flag gives an
// empty text, which ReadSet reads as all off.
QString SetText(std::initializer_list<std::pair<const char*, bool>> members) {
  QStringList names;
  for (const auto& [name, on] : members) {
    if (on) names << QString::fromLatin1(name);
  }
  return names.join(QLatin1Char(','));
}

// Writes every attribute ReadObject knows, whatever the object's kind and even at default values,
// so a file does not change meaning if the model's defaults do. A new field needs a line in both
// methods.
void WriteObject(QXmlStreamWriter& xml, const TfrxObject& object) {
  xml.writeStartElement(ObjectClassName(object.Kind));
  xml.writeAttribute(QStringLiteral("Name"), XmlText(object.Name));
  xml.writeAttribute(QStringLiteral("Left"), DoubleText(object.Bounds.left()));
  xml.writeAttribute(QStringLiteral("Top"), DoubleText(object.Bounds.top()));
  xml.writeAttribute(QStringLiteral("Width"), DoubleText(object.Bounds.width()));
  xml.writeAttribute(QStringLiteral("Height"), DoubleText(object.Bounds.height()));
  xml.writeAttribute(QStringLiteral("Text"), XmlText(object.Text));
  xml.writeAttribute(QStringLiteral("DataSet"), XmlText(object.DataSet));
  xml.writeAttribute(QStringLiteral("DataField"), XmlText(object.DataField));
  xml.writeAttribute(QStringLiteral("DisplayFormat"), XmlText(object.DisplayFormat));
  xml.writeAttribute(QStringLiteral("FontName"), XmlText(object.Font.Name));
  xml.writeAttribute(QStringLiteral("FontSize"), DoubleText(object.Font.Size));
  xml.writeAttribute(QStringLiteral("FontStyle"), SetText({{"fsBold", object.Font.Bold},
                                                           {"fsItalic", object.Font.Italic},
                                                           {"fsUnderline", object.Font.Underline},
                                                           {"fsStrikeOut", object.Font.StrikeOut}}));
  xml.writeAttribute(QStringLiteral("FontColor"), IntText(object.Font.Color));
  xml.writeAttribute(QStringLiteral("HAlign"), EnumText(kHAligns, object.HAlign));
  xml.writeAttribute(QStringLiteral("VAlign"), EnumText(kVAligns, object.VAlign));
  xml.writeAttribute(QStringLiteral("WordWrap"), object.WordWrap ? QStringLiteral("1") : QStringLiteral("0"));
  xml.writeAttribute(QStringLiteral("AutoStretch"), object.AutoStretch ? QStringLiteral("1") : QStringLiteral("0"));
  xml.writeAttribute(QStringLiteral("FillColor"), IntText(object.FillColor));
  xml.writeAttribute(QStringLiteral("FrameTyp"), SetText({{"ftLeft", object.Frame.Left},
                                                          {"ftTop", object.Frame.Top},
                                                          {"ftRight", object.Frame.Right},
                                                          {"ftBottom", object.Frame.Bottom}}));
  xml.writeAttribute(QStringLiteral("FrameColor"), IntText(object.Frame.Color));
  xml.writeAttribute(QStringLiteral("FrameWidth"), DoubleText(object.Frame.Width));
  xml.writeAttribute(QStringLiteral("Shape"), EnumText(kShapes, object.Shape));
  xml.writeAttribute(QStringLiteral("LineColor"), IntText(object.LineColor));
  xml.writeAttribute(QStringLiteral("LineWidth"), DoubleText(object.LineWidth));
  xml.writeAttribute(QStringLiteral("BarcodeType"), XmlText(object.BarcodeType));
  // Must follow the attributes, since the stream writer accepts none once a child has begun.
  // Without a picture the element is left out and the reader keeps the default.
  if (!object.Picture.isEmpty()) {
    xml.writeTextElement(QStringLiteral("Picture"), QString::fromLatin1(object.Picture.toBase64()));
  }
  xml.writeEndElement();
}

void WriteBand(QXmlStreamWriter& xml, const TfrxBand& band) {
  xml.writeStartElement(BandClassName(band.Kind));
  xml.writeAttribute(QStringLiteral("Name"), XmlText(band.Name));
  xml.writeAttribute(QStringLiteral("Top"), DoubleText(band.Top));
  xml.writeAttribute(QStringLiteral("Height"), DoubleText(band.Height));
  xml.writeAttribute(QStringLiteral("DataSet"), XmlText(band.DataSet));
  xml.writeAttribute(QStringLiteral("Condition"), XmlText(band.Condition));
  xml.writeAttribute(QStringLiteral("StartNewPage"), band.StartNewPage ? QStringLiteral("1") : QStringLiteral("0"));
  for (const TfrxObject& object : band.Objects) WriteObject(xml, object);
  xml.writeEndElement();
}

void WritePage(QXmlStreamWriter& xml, const TfrxPage& page) {
  xml.writeStartElement(QStringLiteral("TfrxReportPage"));
  xml.writeAttribute(QStringLiteral("Name"), XmlText(page.Name));
  xml.writeAttribute(QStringLiteral("PaperSize"), IntText(page.PaperSize));
  xml.writeAttribute(QStringLiteral("PaperWidth"), DoubleText(page.PaperWidth));
  xml.writeAttribute(QStringLiteral("PaperHeight"), DoubleText(page.PaperHeight));
  // These two names must match the table in ReadPage.
  xml.writeAttribute(QStringLiteral("Orientation"),
                     page.Landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
  xml.writeAttribute(QStringLiteral("LeftMargin"), DoubleText(page.LeftMargin));
  xml.writeAttribute(QStringLiteral("TopMargin"), DoubleText(page.TopMargin));
  xml.writeAttribute(QStringLiteral("RightMargin"), DoubleText(page.RightMargin));
  xml.writeAttribute(QStringLiteral("BottomMargin"), DoubleText(page.BottomMargin));
  xml.writeAttribute(QStringLiteral("Columns"), IntText(page.Columns));
  for (const TfrxBand& band : page.Bands) WriteBand(xml, band);
  xml.writeEndElement();
}

}  // namespace

EFr3FormatError::EFr3FormatError(const QString& message, qint64 line) : vcl::Exception(message), line_(line) {}

TfrxReportModel ReadFr3(QByteArrayView bytes, const TFr3Limits& limits) {
  if (bytes.size() > limits.max_bytes) throw EFr3FormatError(QStringLiteral("Report file: the file is too large"), 0);
  if (bytes.size() >= kPackedSignatureSize &&
      std::memcmp(bytes.data(), kPackedSignature, static_cast<size_t>(kPackedSignatureSize)) == 0) {
    const QByteArray plain = Inflate(bytes.sliced(kPackedSignatureSize), limits.max_bytes);
    // Packing is one level deep only; a second signature is reported as such here and not as an
    // obscure XML error.
    if (plain.startsWith(QByteArrayView(kPackedSignature, kPackedSignatureSize))) {
      throw EFr3FormatError(QStringLiteral("Report file: a packed report holds another packed report"), 0);
    }
    return Reader(plain, limits).Read();
  }
  return Reader(bytes, limits).Read();
}

// Builds the whole XML text in memory, then packs it if asked. Failure to pack raises a plain
// vcl::Exception, not EFr3FormatError.
QByteArray WriteFr3(const TfrxReportModel& model, const TFr3WriteOptions& options) {
  QByteArray text;
  QXmlStreamWriter xml(&text);
  // The line breaks and indents this adds between elements are character data, which NextStart
  // passes over.
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(1);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("TfrxReport"));
  xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
  xml.writeAttribute(QStringLiteral("ScriptLanguage"), XmlText(model.ScriptLanguage));
  xml.writeAttribute(QStringLiteral("Title"), XmlText(model.Title));
  // Only records the model's flag. Whether the bytes are packed depends on options.compressed
  // alone.
  xml.writeAttribute(QStringLiteral("Compressed"), model.Compressed ? QStringLiteral("1") : QStringLiteral("0"));
  xml.writeStartElement(QStringLiteral("Variables"));
  for (const TfrxVariable& variable : model.Variables) {
    xml.writeStartElement(QStringLiteral("Variable"));
    xml.writeAttribute(QStringLiteral("Name"), XmlText(variable.Name));
    xml.writeAttribute(QStringLiteral("Expression"), XmlText(variable.Expression));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeStartElement(QStringLiteral("DataSets"));
  for (const QString& name : model.DataSets) {
    xml.writeStartElement(QStringLiteral("DataSet"));
    xml.writeAttribute(QStringLiteral("UserName"), XmlText(name));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  for (const TfrxPage& page : model.Pages) WritePage(xml, page);
  xml.writeEndElement();
  xml.writeEndDocument();
  if (!options.compressed) return text;
  QByteArray packed(kPackedSignature, kPackedSignatureSize);
  packed += Deflate(text);
  return packed;
}

}  // namespace tabulon::frx
