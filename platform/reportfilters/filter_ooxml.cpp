// The Office Open XML writers, zipped by libzip: DOCX (a table a page of
// the pages' text placed as the CSV filter places it, a page break between
// pages, the paper of the first page) and PPTX (a slide a page, each
// holding the page drawn as a PNG picture that fills the slide; the slide
// size from the first page; the pictures are drawn on worker threads).
#include <QImage>

#include <cmath>

#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_text_grid.h"
#include "platform/reportfilters/fast_png.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/reportfilters/page_workers.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {
namespace {

// Builds both kinds of document as XML strings and adds them, part by part, to a ZipPackage that
// is closed last. The DOCX text is finished in memory before its package is opened. The PPTX
// writer first adds the parts that can be worked out from the page count and the first page's
// size, then adds each page's picture and slide as the drawing threads deliver them. Part names,
// relationship ids and content types are repeated across several strings and must agree, or the
// document will not open properly.
constexpr double kTwipsPerPixel = 15;     // 1440 a inch, 96 pixels a inch
constexpr double kEmuPerPixel = 9525;     // 914400 a inch
constexpr double kMaxSlidePixels = 40e6;  // a picture larger than this is refused

// The XML namespace of the relationship parts themselves. The other relationship strings name
// kinds of link; all of them are identifiers compared letter by letter, not addresses that get
// fetched.
constexpr char kRelsNamespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char kOfficeDocument[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The root relationship tells a reader which part to open first. `target` is relative to the
// package root and goes in unescaped, so it must hold no XML special characters.
QByteArray RootRels(const char* target) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2\" Target=\"%3\"/></Relationships>\n")
      .arg(QLatin1String(kRelsNamespace), QLatin1String(kOfficeDocument), QLatin1String(target))
      .toUtf8();
}

// ---- DOCX

QString Run(const QString& text) {
  // Line feeds inside a cell become breaks within one run: "a\nb" gives a text, a break and a
  // text, and n lines give n - 1 breaks.
  QString out = QStringLiteral("<w:r>");
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) out += QLatin1String("<w:br/>");
    // Without xml:space="preserve" a word processor drops the spaces at either end of the text.
    out += QLatin1String("<w:t xml:space=\"preserve\">") + XmlEscape(lines[i]) + QLatin1String("</w:t>");
  }
  return out + QLatin1String("</w:r>");
}

class DocxFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const report::TQRTextGrid grid = report::TQRTextGrid::Build(pages);
    // A grid without columns still counts as one, which also keeps the division below from
    // dividing by zero.
    const int columns = std::max(grid.ColumnCount, 1);
    const QSizeF paper = pages.Page(1).Size();
    // Nine tenths of the paper's width is shared equally among the columns. Paper 794 pixels wide
    // is 11910 twips, so five columns get 10719 / 5, cut to 2143. The floor of 1 keeps very many
    // columns from ending at width 0.
    const int column_twips = std::max(1, static_cast<int>(paper.width() * kTwipsPerPixel * 0.9 / columns));
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>\n");
    for (size_t p = 0; p < grid.Pages.size(); ++p) {
      // The break comes before the test for an empty page, so a page without text still takes up a
      // sheet and later pages keep their numbers. Its paragraph also parts two tables that a word
      // processor would otherwise join into one.
      if (p > 0) xml += QLatin1String("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>\n");
      const report::TQRTextGridPage& page = grid.Pages[p];
      if (page.Rows.empty()) continue;
      // Border sizes are in eighths of a point, so 4 is a half-point line.
      xml += QLatin1String(
          "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
          "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
          "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
          "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
          "</w:tblBorders></w:tblPr><w:tblGrid>");
      for (int c = 0; c < columns; ++c) xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(column_twips);
      xml += QLatin1String("</w:tblGrid>\n");
      for (const report::TQRTextGridRow& row : page.Rows) {
        xml += QLatin1String("<w:tr>");
        // The loop runs over the grid's columns and not the row's cells, so a short row is filled
        // up with empty cells and every row matches the w:gridCol list.
        for (int c = 0; c < columns; ++c) {
          const size_t index = static_cast<size_t>(c);
          xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr><w:p>").arg(column_twips);
          // Only the run is left out for an empty cell. The paragraph around it stays, since
          // WordprocessingML requires one in every cell.
          if (index < row.Cells.size() && !row.Cells[index].isEmpty()) xml += Run(row.Cells[index]);
          xml += QLatin1String("</w:p></w:tc>");
        }
        xml += QLatin1String("</w:tr>\n");
      }
      xml += QLatin1String("</w:tbl>\n");
    }
    // The empty paragraph keeps the body from ending in a table. The section properties must be
    // the last child of the body and govern the whole document, so later pages of another size are
    // also set on the first page's paper.
    xml += QStringLiteral(
               "<w:p/><w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/>"
               "<w:pgMar w:top=\"567\" w:right=\"567\" w:bottom=\"567\" w:left=\"567\" w:header=\"0\" "
               "w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>\n</w:body></w:document>\n")
               .arg(std::lround(paper.width() * kTwipsPerPixel))
               .arg(std::lround(paper.height() * kTwipsPerPixel));

    // These three parts are enough for a document: the content types say what each part is, the
    // root relationship leads to the main part, and the main part holds the text. The Override is
    // needed because the default for "xml" would label the main part as plain XML.
    ZipPackage package(temp_name, FileName());
    package.Add(
        QStringLiteral("[Content_Types].xml"),
        QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "</Types>\n"));
    package.Add(QStringLiteral("_rels/.rels"), RootRels("word/document.xml"));
    package.Add(QStringLiteral("word/document.xml"), xml.toUtf8());
    package.Close();
  }
};

// ---- PPTX

constexpr char kPresentationNamespaces[] =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// Ends in a slash because Rel appends the kind directly: "slide" gives ".../relationships/slide".
constexpr char kRelTypes[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The declaration must be the very start of a part, so `body` must not bring its own. It promises
// UTF-8, which callers keep by converting the result with toUtf8.
QString Xml(const QString& body) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + body;
}

// The relations are finished elements from Rel and are joined unchanged. Their ids must be unique
// within one list, but separate lists may reuse them.
QString Rels(const QStringList& relations) {
  QString out = QStringLiteral("<Relationships xmlns=\"%1\">").arg(QLatin1String(kRelsNamespace));
  for (const QString& r : relations) out += r;
  return Xml(out + QLatin1String("</Relationships>\n"));
}

// A target is relative to the folder of the part that owns the relationship, not to the _rels
// folder: "../media/image3.png" for ppt/slides/slide3.xml means ppt/media/image3.png. Neither
// string is escaped.
QString Rel(int id, const char* type, const QString& target) {
  return QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2%3\" Target=\"%4\"/>")
      .arg(QString::number(id), QLatin1String(kRelTypes), QLatin1String(type), target);
}

// The shape tree every slide part starts with.
const char kEmptyTreeStart[] =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
    "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";

// PresentationML expects a slide master to have a theme, though the slides here show only
// pictures. The theme is therefore a small one with the parts the schema demands.
QString Theme() {
  QString colours;
  const char* const names[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                               "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  // Paired with `names` by position, and the loop runs to the length of `names`, so both arrays
  // must grow or shrink together. The schema fixes both the twelve entries and their order.
  const char* const values[] = {"000000", "FFFFFF", "1F497D", "EEECE1", "4F81BD", "C0504D",
                                "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
  for (size_t i = 0; i < std::size(names); ++i) {
    colours +=
        QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>").arg(QLatin1String(names[i]), QLatin1String(values[i]));
  }
  // phClr stands for the colour chosen by whatever uses the style, so one fill can serve in every
  // list.
  const QString fill = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
  const QString line = QStringLiteral("<a:ln w=\"9525\">") + fill + QStringLiteral("</a:ln>");
  // The schema asks for at least three fills, lines, effects and background fills, which is why %2
  // and %3 are repeated. One arg call with all three values replaces them in a single pass, so
  // inserted text is not searched for markers again.
  return Xml(
      QStringLiteral(
          "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Pages\">"
          "<a:themeElements><a:clrScheme name=\"Pages\">%1</a:clrScheme>"
          "<a:fontScheme name=\"Pages\"><a:majorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
          "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
          "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
          "<a:fmtScheme name=\"Pages\"><a:fillStyleLst>%2%2%2</a:fillStyleLst><a:lnStyleLst>%3%3%3</a:lnStyleLst>"
          "<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/>"
          "</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>"
          "<a:bgFillStyleLst>%2%2%2</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>\n")
          .arg(colours, fill, line));
}

// The PNG of `page` drawn on white. Thread-safe: pages are drawn on worker
// threads.
QByteArray PagePicture(const report::TQRPage& page, int number, const QString& target) {
  const QSizeF size = page.Size();
  // Rounded up so that a fraction of a pixel at the right or bottom edge still gets a picture
  // pixel.
  const double width = std::ceil(size.width());
  const double height = std::ceil(size.height());
  // Checked while the sizes are still doubles, so neither the product nor the later casts to int
  // can overflow, and before memory is taken for the picture. 794 by 1123 is about 0.9 million
  // pixels and passes; 8000 by 6000 is 48 million and is refused.
  if (width < 1 || height < 1 || width * height > kMaxSlidePixels) {
    throw vcl::Exception(QStringLiteral("Page %1 cannot be drawn for \"%2\"").arg(QString::number(number), target));
  }
  const QImage picture = DrawPage256(page, static_cast<int>(width), static_cast<int>(height));
  // A null picture means there was no memory for it; an empty PNG below means the encoding failed,
  // so the two get different messages.
  if (picture.isNull()) throw vcl::Exception(QStringLiteral("Not enough memory for \"%1\"").arg(target));
  QByteArray png = EncodeFastPng(picture);
  if (png.isEmpty())
    throw vcl::EFileError(
        QStringLiteral("Cannot write the file \"%1\": no picture of page %2").arg(target, QString::number(number)));
  return png;
}

class PptxFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const int count = pages.PageCount();
    const QSizeF first = pages.Page(1).Size();
    // 794 pixels become 7562850 EMU. The format allows no slide side under 914400 EMU, one inch,
    // so a page 50 pixels wide (476250) is raised to that.
    const qint64 cx = std::max<qint64>(914400, std::llround(first.width() * kEmuPerPixel));
    const qint64 cy = std::max<qint64>(914400, std::llround(first.height() * kEmuPerPixel));

    ZipPackage package(temp_name, FileName());
    QString types = QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>"
        "<Override PartName=\"/ppt/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>");
    // Slides are declared here before any is drawn, so the names must match those that the page
    // step below adds, one for each number from 1 to count.
    for (int n = 1; n <= count; ++n) {
      types += QStringLiteral(
                   "<Override PartName=\"/ppt/slides/slide%1.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>")
                   .arg(n);
    }
    package.Add(QStringLiteral("[Content_Types].xml"), Xml(types + QLatin1String("</Types>\n")).toUtf8());
    package.Add(QStringLiteral("_rels/.rels"), RootRels("ppt/presentation.xml"));

    QString slide_ids;
    // Ids 1 and 2 are taken by the master and the theme, so slides start at rId3. The presentation
    // part refers to the master as rId1.
    QStringList presentation_rels{Rel(1, "slideMaster", QStringLiteral("slideMasters/slideMaster1.xml")),
                                  Rel(2, "theme", QStringLiteral("theme/theme1.xml"))};
    for (int n = 1; n <= count; ++n) {
      // The format requires slide ids of at least 256, hence 255 + n: page 1 gets id 256 with
      // rId3, page 2 gets 257 with rId4. The r:id must be the one given to Rel on the next line,
      // or the slide list would point to the wrong part.
      slide_ids += QStringLiteral("<p:sldId id=\"%1\" r:id=\"rId%2\"/>").arg(255 + n).arg(n + 2);
      presentation_rels << Rel(n + 2, "slide", QStringLiteral("slides/slide%1.xml").arg(n));
    }
    package.Add(QStringLiteral("ppt/presentation.xml"),
                Xml(QStringLiteral("<p:presentation") + QLatin1String(kPresentationNamespaces) +
                    QStringLiteral("><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                                   "</p:sldMasterIdLst><p:sldIdLst>%1</p:sldIdLst>"
                                   "<p:sldSz cx=\"%2\" cy=\"%3\"/><p:notesSz cx=\"%3\" cy=\"%2\"/></p:presentation>\n")
                        .arg(slide_ids, QString::number(cx), QString::number(cy)))
                    .toUtf8());
    package.Add(QStringLiteral("ppt/_rels/presentation.xml.rels"), Rels(presentation_rels).toUtf8());
    package.Add(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
                Xml(QStringLiteral("<p:sldMaster") + QLatin1String(kPresentationNamespaces) + QLatin1Char('>') +
                    QLatin1String(kEmptyTreeStart) +
                    QLatin1String("</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" "
                                  "accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" "
                                  "accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
                                  "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
                                  "</p:sldLayoutIdLst></p:sldMaster>\n"))
                    .toUtf8());
    package.Add(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                Rels({Rel(1, "slideLayout", QStringLiteral("../slideLayouts/slideLayout1.xml")),
                      Rel(2, "theme", QStringLiteral("../theme/theme1.xml"))})
                    .toUtf8());
    package.Add(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
                Xml(QStringLiteral("<p:sldLayout") + QLatin1String(kPresentationNamespaces) +
                    QLatin1String(" type=\"blank\">") + QLatin1String(kEmptyTreeStart) +
                    QLatin1String("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
                                  "</p:sldLayout>\n"))
                    .toUtf8());
    package.Add(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                Rels({Rel(1, "slideMaster", QStringLiteral("../slideMasters/slideMaster1.xml"))}).toUtf8());
    package.Add(QStringLiteral("ppt/theme/theme1.xml"), Theme().toUtf8());

    // A single copy of the name, made before the threads start, which they then only read.
    const QString target = FileName();
    // The first function runs on worker threads and touches only its page and `target`. The second
    // receives the pictures in page order and is the only one to use `package`. Both hold
    // references to locals of this method, so the work must not outlive the call. In each slide
    // rId2 is the picture, and the r:embed in the slide and the Rel entry must agree. Each picture
    // is stretched to cx by cy, so a page shaped unlike the first is distorted to fit.
    const PageWork<QByteArray> work{
        [&target](const report::TQRPage& page, int n) { return PagePicture(page, n, target); },
        [&](int n, QByteArray png) {
          package.Add(QStringLiteral("ppt/media/image%1.png").arg(n), std::move(png), ZipPackage::EntryOptions{true});
          package.Add(QStringLiteral("ppt/slides/slide%1.xml").arg(n),
                      Xml(QStringLiteral("<p:sld") + QLatin1String(kPresentationNamespaces) + QLatin1Char('>') +
                          QLatin1String(kEmptyTreeStart) +
                          QStringLiteral(
                              "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"Page %1\"/><p:cNvPicPr>"
                              "<a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
                              "<p:blipFill><a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"
                              "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%2\" cy=\"%3\"/></a:xfrm>"
                              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>"
                              "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>\n")
                              .arg(QString::number(n), QString::number(cx), QString::number(cy)))
                          .toUtf8());
          package.Add(QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(n),
                      Rels({Rel(1, "slideLayout", QStringLiteral("../slideLayouts/slideLayout1.xml")),
                            Rel(2, "image", QStringLiteral("../media/image%1.png").arg(n))})
                          .toUtf8());
        }};
    // Must come between the fixed parts and Close, as it adds the last entries. An exception from
    // drawing or adding a page leaves the method here, and Close is not reached.
    RunPagesInOrder(pages, work);
    package.Close();
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeDocxFilter(const QString& file_name) {
  return std::make_unique<DocxFilter>(file_name);
}

std::unique_ptr<report::TQRPagesFilter> MakePptxFilter(const QString& file_name) {
  return std::make_unique<PptxFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
