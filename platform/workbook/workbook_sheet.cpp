// The worksheet fill. Rows are read one at a time into a small template
// (cells with their text split at the tags and their formulas compiled),
// then written once, or once per record for a band row; the parts after
// the rows (merged cells, conditional formats, validations, links) are
// mapped onto the filled rows as they stream past.
#include "platform/workbook/workbook_sheet.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

#include "platform/workbook/workbook_package.h"
#include "platform/workbook/workbook_rows.h"
#include "platform/workbook/workbook_values.h"

namespace tabulon::workbook {
namespace {

// Fills one worksheet in two passes over its XML. Scan prepares the rows to learn which of them
// name a table, counts the records of those tables and builds the row map; Fill reads the sheet
// again from its start and writes it out by that map, so Scan must come first. Both passes number
// and prepare rows by the same code, which is what makes a band found in the first match the row
// met in the second. Each pass has its own TFill, which gathers shared formulas as rows go by and
// therefore needs them in sheet order.
constexpr int64_t kProgressStep = 1000;

// A shared formula's first cell, which its other cells are moved from.
struct TSharedFormula {
  TCompiledFormula formula;
  // Template position of the cell holding the text; a copy's shift is its own position less this
  // one.
  int64_t row = 0;
  int64_t col = 0;
};

// The tag as it is spelled in a template, for error messages.
QString TagText(const QString& name) { return QStringLiteral("<#%1>").arg(name); }

// The state of one fill: the writer and the row templates' preparation.
class TFill {
 public:
  // Keeps references only, so everything passed in must outlive the fill. Preparing rows doesn't
  // look at the map, which lets Scan pass one that isn't built yet.
  TFill(const TTagSources& sources, const std::vector<QString>& shared_strings, const QString& part_name,
        const TRowMap& map)
      : sources_(sources), shared_strings_(shared_strings), part_name_(part_name), map_(map) {}

  struct TResolved {
    // Either `value` is set, or `table` with a `field` of 0 or more; never both.
    const QVariant* value = nullptr;
    TWorkbookTable* table = nullptr;
    QString table_name;
    int field = -1;
  };

  // A tag against the values and tables; unknown names raise.
  TResolved Resolve(const QString& name) const {
    // Splits at the first dot: "Orders.Total" is field "Total" of table "Orders", and "A.B.C" is
    // field "B.C" of table "A".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
      const QString table_name = name.left(dot);
      // Names are looked up in upper case, so the keys of both maps must be in upper case for a
      // tag to match.
      const auto table = sources_.tables->find(table_name.toUpper());
      if (table != sources_.tables->end()) {
        const QString field = name.mid(dot + 1);
        const QStringList fields = table->second->FieldNames();
        for (int i = 0; i < fields.size(); ++i) {
          if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return TResolved{nullptr, table->second, table_name, i};
        }
        // Once the table is known a missing field is an error; the name is not tried as a value.
        throw EWorkbookError(QStringLiteral("Шаблон %1: в теге %2 указано поле %3, которого нет в таблице %4")
                                 .arg(sources_.template_file, TagText(name), field, table_name));
      }
    }
    // A dotted name whose prefix is no table may still be the full name of a value, so the
    // unknown-table error waits until this lookup fails.
    const auto value = sources_.values->find(name.toUpper());
    // Points into the values map, and the row's pieces keep the pointer, so the map must not
    // change while rows are being filled.
    if (value != sources_.values->end()) return TResolved{&value->second, nullptr, QString(), -1};
    if (dot >= 0) {
      throw EWorkbookError(QStringLiteral("Шаблон %1: в теге %2 указана неизвестная таблица %3")
                               .arg(sources_.template_file, TagText(name), name.left(dot)));
    }
    throw EWorkbookError(
        QStringLiteral("Шаблон %1: значение тега %2 не задано").arg(sources_.template_file, TagText(name)));
  }

  // Splits the cell's text at its tags; the table the row's tags name is
  // returned through `table` (a second table in one row raises).
  void PrepareText(TCellTemplate* cell, int64_t row, TWorkbookTable** table, QString* table_name) const {
    const std::optional<QString> text = CellText(*cell, shared_strings_);
    if (!text) return;
    const std::vector<TTagSpan> tags = FindTags(*text);
    // With `pieces` left empty, WriteCell writes the cell as it was read.
    if (tags.empty()) return;
    // End of the last tag handled. "Total <#Sum> pcs" has a tag at 6 of length 6: the literal
    // "Total " comes first, then the tag's piece, `at` becomes 12 and " pcs" is added after the
    // loop.
    qsizetype at = 0;
    for (const TTagSpan& tag : tags) {
      if (tag.start > at) cell->pieces.push_back(TTextPiece{text->mid(at, tag.start - at), nullptr, -1});
      const TResolved resolved = Resolve(tag.name);
      if (resolved.table != nullptr) {
        // `table` is carried from cell to cell of the row, so this also catches two tables named
        // in different cells. Tags of plain values don't count.
        if (*table != nullptr && *table != resolved.table) {
          throw EWorkbookError(QStringLiteral("Шаблон %1: в строке %2 листа %3 теги разных таблиц: %4 и %5")
                                   .arg(sources_.template_file)
                                   .arg(row)
                                   .arg(part_name_, *table_name, resolved.table_name));
        }
        *table = resolved.table;
        *table_name = resolved.table_name;
      }
      cell->pieces.push_back(TTextPiece{QString(), resolved.value, resolved.field});
      at = tag.start + tag.length;
    }
    if (at < text->size()) cell->pieces.push_back(TTextPiece{text->mid(at), nullptr, -1});
    // A tag that is the cell's entire text lets the value keep its type, such as a number. One
    // extra space around it makes the cell a text.
    cell->whole_tag = tags.size() == 1 && tags[0].length == text->size();
  }

  void PrepareFormula(TCellTemplate* cell, int64_t row) {
    if (!cell->has_formula) return;
    const QStringView type = cell->formula_attributes.value(QLatin1StringView("t"));
    QString text = cell->formula_text;
    if (type == u"shared") {
      const QString index = cell->formula_attributes.value(QLatin1StringView("si")).toString();
      // The cell with the text becomes the master for its index, replacing an earlier one. A cell
      // without text takes the master's formula moved by the distance between them: "A2+B2" in C2
      // moves by 3 rows and 0 columns for C5 and reads "A5+B5".
      if (!text.isEmpty()) {
        shared_.insert_or_assign(index, TSharedFormula{TCompiledFormula(text), row, cell->col});
      } else if (const auto master = shared_.find(index); master != shared_.end()) {
        text = master->second.formula.Moved(row - master->second.row, cell->col - master->second.col);
      } else {
        cell->has_formula = false;  // a copy of no formula: the value stays
        return;
      }
      // Every cell now has its own formula text, so it is written as an ordinary one. The shared
      // range would no longer fit once rows are repeated or removed.
      cell->formula_attributes = Without(cell->formula_attributes, {u"t", u"ref", u"si"});
    } else if (type == u"array") {
      const QString ref = cell->formula_attributes.value(QLatin1StringView("ref")).toString();
      const qsizetype colon = ref.indexOf(u':');
      cell->array_first = ParseCellRef(colon < 0 ? QStringView(ref) : QStringView(ref).left(colon));
      // A reference to one cell is a range that starts and ends there.
      cell->array_last = colon < 0 ? cell->array_first : ParseCellRef(QStringView(ref).mid(colon + 1));
      // WriteCell tests `array_first` alone, so clearing it is enough to have an unreadable range
      // written with its attributes as read.
      if (!cell->array_first || !cell->array_last) cell->array_first.reset();
    }
    cell->formula.emplace(text);
  }

  // Prepares a row read from the sheet: returns the table of its tags.
  TWorkbookTable* Prepare(TRowTemplate* row, QString* table_name) {
    // Stays null when no cell names a table, and that is what makes a row an ordinary one rather
    // than a band.
    TWorkbookTable* table = nullptr;
    for (TCellTemplate& cell : row->cells) {
      PrepareText(&cell, row->row, &table, table_name);
      PrepareFormula(&cell, row->row);
    }
    return table;
  }

  // The first case that fits decides: a formula, a cell without tags, a single tag with its typed
  // value, or a text joined from pieces. In each of them the attributes go out before any child
  // element, because the writer can't add them later.
  void WriteCell(QXmlStreamWriter& out, const TCellTemplate& cell, int64_t row, const TRenderPlace& place,
                 TWorkbookTable* table) {
    out.writeStartElement(prefix_ + u'c');
    out.writeAttribute(QStringLiteral("r"), cell.col_name + QString::number(row));
    out.writeAttributes(cell.attributes);
    if (cell.has_formula) {
      // The cached result is dropped with its type: the workbook
      // recomputes its formulas on load.
      out.writeStartElement(prefix_ + u'f');
      if (cell.array_first) {
        QXmlStreamAttributes attributes = Without(cell.formula_attributes, {u"ref"});
        int64_t first = cell.array_first->row;
        int64_t last = cell.array_last->row;
        // An array lying within the band row belongs to its copy alone. For D5:E5 in band row 5
        // with three records the copies get D5:E5, D6:E6 and D7:E7, where MapRange would have
        // stretched each over all three rows.
        if (place.band_row != 0 && first == place.band_row && last == place.band_row) {
          first = last = row;
        } else if (!map_.MapRange(&first, &last)) {
          // Nothing of the range is left, so the array shrinks to the row of its own cell.
          first = last = row;
        }
        attributes.append(QStringLiteral("ref"),
                          CellName(cell.array_first->col, first) + u':' + CellName(cell.array_last->col, last));
        out.writeAttributes(attributes);
      } else {
        out.writeAttributes(cell.formula_attributes);
      }
      out.writeCharacters(cell.formula->Render(map_, place));
      out.writeEndElement();
      out.writeEndElement();
      return;
    }
    // No tags here, so the stored content goes back as it was; a shared string keeps its type and
    // index.
    if (cell.pieces.empty()) {
      if (cell.has_inline) {
        out.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        WriteInline(out, cell.inline_text);
        out.writeEndElement();
        return;
      }
      // An inlineStr type reaching this line has no inline text to go with it, so the type is left
      // out.
      if (!cell.type.isEmpty() && cell.type != u"inlineStr") out.writeAttribute(QStringLiteral("t"), cell.type);
      if (!cell.value.isNull()) out.writeTextElement(prefix_ + u'v', cell.value);
      out.writeEndElement();
      return;
    }
    if (cell.whole_tag) {
      const TTextPiece& piece = cell.pieces.front();
      const QVariant value = piece.value != nullptr ? *piece.value : FieldValue(table, piece.field);
      const TCellValue filled = ToCellValue(value);
      switch (filled.kind) {
        // The element is still written, so an empty value keeps the cell's style.
        case TCellKind::Empty: break;
        case TCellKind::Number: out.writeTextElement(prefix_ + u'v', filled.text); break;
        case TCellKind::Bool:
          out.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
          out.writeTextElement(prefix_ + u'v', filled.text);
          break;
        case TCellKind::Error:
          out.writeAttribute(QStringLiteral("t"), QStringLiteral("e"));
          out.writeTextElement(prefix_ + u'v', filled.text);
          break;
        case TCellKind::Text:
          // Filled text is stored in the cell itself, so the shared strings need no new entries.
          out.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
          WriteInline(out, filled.text);
          break;
      }
      out.writeEndElement();
      return;
    }
    QString text;
    for (const TTextPiece& piece : cell.pieces) {
      if (piece.value != nullptr) {
        text += ToCellText(*piece.value);
      } else if (piece.field >= 0) {
        text += ToCellText(FieldValue(table, piece.field));
      } else {
        text += piece.literal;
      }
    }
    out.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    WriteInline(out, text);
    out.writeEndElement();
  }

  // Writes one copy of the row from the table's current record. It doesn't move the table; the
  // caller steps it between copies.
  void WriteRow(QXmlStreamWriter& out, const TRowTemplate& row, int64_t new_row, const TRenderPlace& place,
                TWorkbookTable* table) {
    out.writeStartElement(prefix_ + QStringLiteral("row"));
    out.writeAttribute(QStringLiteral("r"), QString::number(new_row));
    out.writeAttributes(row.attributes);
    for (const TCellTemplate& cell : row.cells) WriteCell(out, cell, new_row, place, table);
    out.writeEndElement();
  }

  QString prefix_;  // the sheet's element prefix with its colon, usually none

 private:
  static QVariant FieldValue(TWorkbookTable* table, int field) {
    // A table already past its last record gives a null value, so a copy without a record gets
    // blank fields.
    return table != nullptr && !table->Eof() ? table->Value(field) : QVariant();
  }

  void WriteInline(QXmlStreamWriter& out, const QString& text) {
    out.writeStartElement(prefix_ + QStringLiteral("is"));
    out.writeStartElement(prefix_ + u't');
    // Without xml:space a reader may strip outer spaces from the text. The isEmpty test must come
    // first, since front() and back() need a character.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
      out.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    }
    out.writeCharacters(text);
    out.writeEndElement();
    out.writeEndElement();
  }

  const TTagSources& sources_;
  const std::vector<QString>& shared_strings_;
  const QString& part_name_;
  const TRowMap& map_;
  // Masters by their `si` index, as text.
  std::map<QString, TSharedFormula> shared_;
};

// Replaces the value in place and keeps the order of the attributes. An element without the
// `mapped` attribute doesn't gain one.
void CopyAttributesMapped(QXmlStreamWriter& out, const QXmlStreamAttributes& attributes, QStringView mapped,
                          const QString& value) {
  for (const QXmlStreamAttribute& attribute : attributes) {
    if (attribute.qualifiedName() == mapped) {
      out.writeAttribute(attribute.qualifiedName().toString(), value);
    } else {
      out.writeAttribute(attribute);
    }
  }
}

// Copies the element the reader is on with its content, formulas mapped.
void CopyElement(QXmlStreamReader& xml, QXmlStreamWriter& out, const TRowMap& map, bool write_start = true) {
  // A caller that has written the start tag itself, with a changed range, passes false. The end
  // tag is written here in both cases.
  if (write_start) {
    out.writeStartElement(xml.qualifiedName().toString());
    out.writeAttributes(xml.attributes());
  }
  // Counts the element the reader is already on, so its own end tag brings the depth to 0 and ends
  // the loop.
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        const QStringView name = LocalName(xml);
        if (name == u"formula" || name == u"formula1" || name == u"formula2") {
          out.writeStartElement(xml.qualifiedName().toString());
          out.writeAttributes(xml.attributes());
          // This reads past the formula's end tag, which is why the depth isn't raised and the end
          // element is written by hand.
          const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
          // An empty place means no band copy: references follow the row map alone.
          out.writeCharacters(TCompiledFormula(text).Render(map, TRenderPlace{}));
          out.writeEndElement();
        } else {
          ++depth;
          out.writeStartElement(xml.qualifiedName().toString());
          out.writeAttributes(xml.attributes());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        --depth;
        out.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        if (xml.isCDATA()) {
          out.writeCDATA(xml.text().toString());
        } else {
          out.writeCharacters(xml.text().toString());
        }
        break;
      default: break;
    }
  }
}

}  // namespace

// The shared strings are kept by pointer and read in both passes, so they must be set and outlive
// them.
TSheetFiller::TSheetFiller(const TTagSources& sources, const std::vector<QString>* shared_strings, QString part_name)
    : sources_(sources), shared_strings_(shared_strings), part_name_(std::move(part_name)) {}

// Finds the bands and fixes where every row will land. It writes nothing, so a wrong tag or a
// sheet grown too long raises before Fill has produced any output.
void TSheetFiller::Scan(QIODevice* sheet) {
  QXmlStreamReader xml(sheet);
  xml.setNamespaceProcessing(false);
  TFill fill(sources_, *shared_strings_, part_name_, map_);
  int64_t last_row = 0;
  bool in_data = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement && LocalName(xml) == u"sheetData") {
      in_data = true;
    } else if (token == QXmlStreamReader::EndElement && LocalName(xml) == u"sheetData") {
      in_data = false;
    } else if (token == QXmlStreamReader::StartElement && in_data && LocalName(xml) == u"row") {
      TRowTemplate row = ReadRow(xml, &last_row);
      TBandInfo band;
      band.table = fill.Prepare(&row, &band.table_name);
      // ReadRow hands out rising row numbers, so no two rows share an entry.
      if (band.table != nullptr) bands_[row.row] = band;
    }
  }
  if (xml.hasError()) {
    throw EWorkbookError(DamagedPartMessage(sources_.template_file, part_name_.toUtf8(), xml.errorString()));
  }
  std::vector<TBandRow> rows;
  for (const auto& [row, band] : bands_) {
    int64_t count = 0;
    // Records are counted by walking the table, which leaves it at its end. Fill rewinds it before
    // use.
    for (band.table->First(); !band.table->Eof(); band.table->Next()) ++count;
    rows.push_back(TBandRow{row, count});
  }
  map_ = TRowMap(std::move(rows));
  int64_t last = map_.NewRow(last_row);
  // NewRow gives a band's first copy, so its other copies are added. A last row 10 repeated 3
  // times ends at 10 + 2 = 12; with no records it adds -1 and ends at 9.
  if (const TBandRow* band = map_.BandAt(last_row); band != nullptr) last += band->count - 1;
  if (last > kMaxSheetRow) {
    throw EWorkbookError(QStringLiteral("Шаблон %1: лист %2 после заполнения занял бы %3 строк, а лист вмещает не "
                                        "больше %4")
                             .arg(sources_.template_file, part_name_)
                             .arg(last)
                             .arg(kMaxSheetRow));
  }
}

// `rows_written` is a running total: the fill adds to the number it is given, and progress reports
// that total rather than this sheet's rows.
void TSheetFiller::Fill(QIODevice* sheet, QIODevice* out_device, const TFillProgress& progress, int64_t* rows_written) {
  QXmlStreamReader xml(sheet);
  xml.setNamespaceProcessing(false);
  QXmlStreamWriter out(out_device);
  TFill fill(sources_, *shared_strings_, part_name_, map_);
  // The start tag of a list such as mergeCells is held back as Pending until a child survives the
  // mapping. If none does, neither tag is written, as the format doesn't allow an empty list.
  enum class TContainer { None, Pending, Open } container = TContainer::None;
  QString container_name;
  QXmlStreamAttributes container_attributes;
  auto open_container = [&] {
    // Does nothing when no list is waiting, so elements that stand outside a list can call it too.
    if (container != TContainer::Pending) return;
    out.writeStartElement(container_name);
    out.writeAttributes(container_attributes);
    container = TContainer::Open;
  };
  // Counting starts from the total passed in: from 2,500 the first report comes at 3,500.
  int64_t reported = *rows_written;
  auto count_row = [&] {
    ++*rows_written;
    if (progress && *rows_written - reported >= kProgressStep) {
      reported = *rows_written;
      progress(reported);
    }
  };
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartDocument: out.writeStartDocument(QStringLiteral("1.0"), true); break;
      case QXmlStreamReader::EndDocument: out.writeEndDocument(); break;
      case QXmlStreamReader::StartElement: {
        const QStringView name = LocalName(xml);
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == u"sheetData") {
          const QStringView qualified = xml.qualifiedName();
          // What precedes the local name: "x:sheetData" has 11 characters and its name 9, so the
          // prefix is "x:". It must be set before any row is written, as every row and cell
          // element uses it.
          fill.prefix_ = qualified.left(qualified.size() - name.size()).toString();
          out.writeStartElement(qualified.toString());
          out.writeAttributes(attributes);
          // Starts from 0 as in Scan, so rows without numbers get the same ones and BandAt finds
          // them.
          int64_t last_row = 0;
          while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // ReadRow and skipCurrentElement consume their own end tags, so the first one seen
            // here closes sheetData.
            if (token == QXmlStreamReader::EndElement) break;
            if (token != QXmlStreamReader::StartElement) continue;
            if (LocalName(xml) != u"row") {
              xml.skipCurrentElement();
              continue;
            }
            TRowTemplate row = ReadRow(xml, &last_row);
            QString table_name;
            TWorkbookTable* table = fill.Prepare(&row, &table_name);
            const TBandRow* band = map_.BandAt(row.row);
            if (band == nullptr) {
              fill.WriteRow(out, row, map_.NewRow(row.row), TRenderPlace{}, nullptr);
              count_row();
              continue;
            }
            const int64_t first = map_.NewRow(row.row);
            // Scan left the table at its end, and an earlier band row may have walked it as well.
            table->First();
            // Runs by the count from Scan, not to the table's end, because the rows below were
            // placed for exactly that many copies. If the table now has fewer records the
            // remaining copies get blank fields; a band with no records writes nothing.
            for (int64_t record = 0; record < band->count; ++record) {
              fill.WriteRow(out, row, first + record, TRenderPlace{row.row, record}, table);
              count_row();
              if (!table->Eof()) table->Next();
            }
          }
          out.writeEndElement();
        } else if (name == u"dimension") {
          QString ref = MapRangeList(attributes.value(QLatin1StringView("ref")).toString(), map_);
          out.writeStartElement(xml.qualifiedName().toString());
          // The range may vanish with its rows; "A1" then keeps the reference valid.
          CopyAttributesMapped(out, attributes, u"ref", ref.isEmpty() ? QStringLiteral("A1") : ref);
          out.writeEndElement();
          // Reads past the end tag, so the EndElement case below doesn't close the element a
          // second time.
          xml.skipCurrentElement();
        } else if (name == u"mergeCells" || name == u"dataValidations" || name == u"hyperlinks") {
          container = TContainer::Pending;
          container_name = xml.qualifiedName().toString();
          // The number of children can change with the mapping, so the old count is dropped.
          container_attributes = Without(attributes, {u"count"});
        } else if (name == u"mergeCell") {
          const QString ref = attributes.value(QLatin1StringView("ref")).toString();
          const qsizetype colon = ref.indexOf(u':');
          const std::optional<TCellRef> first = ParseCellRef(QStringView(ref).left(colon < 0 ? ref.size() : colon));
          const std::optional<TCellRef> last = colon < 0 ? first : ParseCellRef(QStringView(ref).mid(colon + 1));
          // Set only for a merge that stays within one band row; a merge over several rows is
          // mapped as a range further down.
          const TBandRow* band = first && last && first->row == last->row ? map_.BandAt(first->row) : nullptr;
          // Copied before the reader moves on, because the view it returns doesn't outlast the
          // next read.
          const QString qualified = xml.qualifiedName().toString();
          xml.skipCurrentElement();
          if (band != nullptr) {
            // A merge inside a band row is repeated in every copy.
            const int64_t start = map_.NewRow(band->row);
            // B5:D5 in band row 5 with three records gives B5:D5, B6:D6 and B7:D7; with no records
            // the merge disappears.
            for (int64_t record = 0; record < band->count; ++record) {
              open_container();
              out.writeStartElement(qualified);
              CopyAttributesMapped(out, attributes, u"ref",
                                   CellName(first->col, start + record) + u':' + CellName(last->col, start + record));
              out.writeEndElement();
            }
            break;
          }
          // A merge over several rows stretches with the bands inside it: A4:A6 around band row 5
          // with three records becomes A4:A8. A reference that can't be parsed is written as it
          // was.
          const QString mapped = first && last ? MapRangeList(ref, map_) : ref;
          if (mapped.isEmpty()) break;
          open_container();
          out.writeStartElement(qualified);
          CopyAttributesMapped(out, attributes, u"ref", mapped);
          out.writeEndElement();
        } else if (name == u"conditionalFormatting" || name == u"dataValidation" || name == u"hyperlink" ||
                   name == u"autoFilter" || name == u"ignoredError" || name == u"protectedRange") {
          // Links and filters name their range in `ref`, the others in `sqref`. The wrong key
          // would read as an empty list and drop the element.
          const QStringView key =
              name == u"hyperlink" || name == u"autoFilter" ? QStringView(u"ref") : QStringView(u"sqref");
          const QString mapped = MapRangeList(attributes.value(key.toString()).toString(), map_);
          if (mapped.isEmpty()) {
            xml.skipCurrentElement();  // it covered removed rows only
            break;
          }
          open_container();
          out.writeStartElement(xml.qualifiedName().toString());
          CopyAttributesMapped(out, attributes, key, mapped);
          // Copies the content with its formulas mapped and writes the end tag, the start tag
          // being out already.
          CopyElement(xml, out, map_, false);
        } else {
          // Only the start tag is written; the content and end tag come round through this loop,
          // so ranges nested deeper are still mapped.
          out.writeStartElement(xml.qualifiedName().toString());
          out.writeAttributes(attributes);
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (container != TContainer::None && (LocalName(xml) == u"mergeCells" || LocalName(xml) == u"dataValidations" ||
                                              LocalName(xml) == u"hyperlinks")) {
          // A list still Pending never had its start tag written, so it has nothing to close.
          if (container == TContainer::Open) out.writeEndElement();
          container = TContainer::None;
        } else {
          out.writeEndElement();
        }
        break;
      case QXmlStreamReader::Characters:
        // Text between the tags of a list not yet opened would land outside it, so it is skipped.
        if (container == TContainer::Pending) break;
        if (xml.isCDATA()) {
          out.writeCDATA(xml.text().toString());
        } else {
          out.writeCharacters(xml.text().toString());
        }
        break;
      case QXmlStreamReader::Comment: out.writeComment(xml.text().toString()); break;
      case QXmlStreamReader::ProcessingInstruction:
        out.writeProcessingInstruction(xml.processingInstructionTarget().toString(),
                                       xml.processingInstructionData().toString());
        break;
      default: break;
    }
  }
  // The reader's loop also ends on an error, so only this test tells a damaged sheet from a
  // finished one.
  if (xml.hasError()) {
    throw EWorkbookError(DamagedPartMessage(sources_.template_file, part_name_.toUtf8(), xml.errorString()));
  }
  // The writer remembers a failed write to the device, so one test at the end covers all of them.
  if (out.hasError()) throw vcl::EFileError(QStringLiteral("Не удалось записать лист %1").arg(part_name_));
}

}  // namespace tabulon::workbook
