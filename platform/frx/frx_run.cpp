// A page of the report model made into a banded report (see frx_run.h and
// the README's band mapping): page set-up, bands in the kernel's types,
// groups and sub-details wired to their headers and footers, objects as
// elements.
#include "platform/frx/frx_run.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/db/data_set.h"
#include "platform/frx/frx_data_sets.h"
#include "platform/frx/frx_run_elements.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"

namespace tabulon::frx {
namespace {

using report::TQRBandType;

// Clamps before rounding because a double outside the range of int has no defined conversion.
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Px(double value) { return static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6))); }

// A plain cast: kNoColor passes through unchanged, so code that treats it as "none" must test for
// it before using the result.
vcl::TColor ColorOf(uint32_t color) { return static_cast<vcl::TColor>(color); }

vcl::TFont FontOf(const TfrxFont& font) {
  vcl::TFont out;
  out.font = QFont(font.Name);
  // QFont takes positive point sizes only; a size of 0 becomes 1.
  out.font.setPointSizeF(std::clamp(font.Size, 1.0, 1000.0));
  out.font.setBold(font.Bold);
  out.font.setItalic(font.Italic);
  out.font.setUnderline(font.Underline);
  out.font.setStrikeOut(font.StrikeOut);
  out.color = ColorOf(font.Color);
  return out;
}

report::TAlignment AlignmentOf(TfrxHAlign align) {
  switch (align) {
    case TfrxHAlign::Right: return report::TAlignment::taRightJustify;
    case TfrxHAlign::Center: return report::TAlignment::taCenter;
    case TfrxHAlign::Left:
    // Justify has no counterpart in this mapping and prints left-aligned.
    case TfrxHAlign::Justify: break;
  }
  return report::TAlignment::taLeftJustify;
}

report::TQRFrame FrameOf(const TfrxFrame& frame) {
  report::TQRFrame out;
  out.Color = ColorOf(frame.Color);
  out.DrawLeft = frame.Left;
  out.DrawTop = frame.Top;
  out.DrawRight = frame.Right;
  out.DrawBottom = frame.Bottom;
  // A width of 0.4 would round to 0; the lower bound keeps it at 1 pixel.
  out.Width = std::max(1, Px(frame.Width));
  return out;
}

// Builds the banded report of one page.
class Builder {
 public:
  Builder(const TfrxReportModel& model, const TfrxPage& page, const TfrxRunScope& scope)
      : model_(model), page_(page), scope_(scope) {}

  // SetUpPage must run before MakeBands because it computes width_, which NewBand gives to each
  // band. Variables are registered as functions holding their expressions, not values computed
  // here.
  std::unique_ptr<report::TQuickRep> Build() {
    report_ = std::make_unique<report::TQuickRep>(nullptr);
    SetUpPage();
    for (const TfrxVariable& variable : scope_.variables) {
      if (!variable.Name.trimmed().isEmpty()) report_->Functions().AddFunction(variable.Name, variable.Expression);
    }
    report_->SetReportTitle(model_.Title);
    report_->ExpressionDataSetNames = scope_.named;
    MakeBands();
    // report_ is a member, so it needs an explicit move; the caller becomes the owner.
    return std::move(report_);
  }

 private:
  void SetUpPage() {
    report::TQRPageSetup& setup = report_->Page();
    // The unit is chosen first, as the sizes and margins set below are millimetres.
    setup.SetUnits(report::TQRUnit::MM);
    // Numbers from 1 up to just below Custom are taken as they are, so 9 selects A4 and the page's
    // own width and height are not read. Any other number, such as 0, makes a custom size of at
    // least 1 mm each way.
    if (page_.PaperSize >= 1 && page_.PaperSize < static_cast<int>(report::TQRPaperSize::Custom)) {
      setup.SetPaperSize(static_cast<report::TQRPaperSize>(page_.PaperSize));
    } else {
      setup.SetPaperSize(report::TQRPaperSize::Custom);
      setup.SetWidth(std::max(1.0, page_.PaperWidth));
      setup.SetLength(std::max(1.0, page_.PaperHeight));
    }
    setup.SetOrientation(page_.Landscape ? report::TPrinterOrientation::poLandscape
                                         : report::TPrinterOrientation::poPortrait);
    setup.SetLeftMargin(page_.LeftMargin);
    setup.SetTopMargin(page_.TopMargin);
    setup.SetRightMargin(page_.RightMargin);
    setup.SetBottomMargin(page_.BottomMargin);
    setup.SetColumns(std::clamp(page_.Columns, 1, 100));
    report_->Options().FirstPageHeader = true;
    report_->Options().LastPageFooter = true;
    const QSizeF paper = setup.OrientedPaperMM();
    // The printable width uses the paper as turned by the orientation. A4 portrait with 10 mm
    // margins leaves 210 - 10 - 10 = 190 mm, about 718 pixels at 96 per inch; landscape leaves 277
    // mm. Margins wider than the paper make this negative, which NewBand raises to 1.
    width_ = Px(report::MMToPixels(paper.width() - page_.LeftMargin - page_.RightMargin));
  }

  template <class Band>
  Band* NewBand(const TfrxBand& source) {
    // The report is passed as the owner, so the raw pointer is not freed here.
    auto* band = new Band(report_.get());
    band->SetParent(report_.get());
    // Bands are all placed at 0, 0: source.Top is not read, and the order of creation and the
    // links between bands carry the layout. A negative height becomes 0.
    band->SetBounds(0, 0, std::max(1, width_), std::max(0, Px(source.Height)));
    band->SetForceNewPage(source.StartNewPage);
    return band;
  }

  report::TQRCustomBand* PlainBand(const TfrxBand& source, TQRBandType type) {
    auto* band = NewBand<report::TQRBand>(source);
    band->SetBandType(type);
    return band;
  }

  db::TDataSet* LinkedOf(const QString& user_name) const {
    TfrxDataSet* data_set = scope_.Find(user_name);
    // Null covers two cases: a name the scope does not hold, and a dataset with no database
    // dataset behind it.
    return data_set != nullptr ? data_set->LinkedDataSet() : nullptr;
  }

  // The data band's index after `index` among the page's bands, or -1.
  int NextDataBand(size_t index) const {
    // Starts after `index`, so a data band does not find itself. With Header, MasterData,
    // DetailData the results for 0, 1 and 2 are 1, 2 and -1.
    for (size_t i = index + 1; i < page_.Bands.size(); ++i) {
      const TfrxBandKind kind = page_.Bands[i].Kind;
      if (kind == TfrxBandKind::MasterData || kind == TfrxBandKind::DetailData || kind == TfrxBandKind::SubdetailData) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // The master data band's dataset becomes the report's dataset; a user
  // dataset prints its RangeEndCount rows.
  void BindMaster(const TfrxBand& source) {
    TfrxDataSet* data_set = scope_.Find(source.DataSet);
    // An unknown or empty name leaves the report without a dataset or a row handler.
    if (data_set == nullptr) return;
    if (db::TDataSet* linked = data_set->LinkedDataSet()) {
      report_->SetDataSet(linked);
      return;
    }
    if (auto* user = dynamic_cast<TfrxUserDataSet*>(data_set)) {
      const int rows = std::max(0, user->RangeEndCount);
      // The counter is shared because both handlers outlive this method and must see the same
      // number; a captured int would give each its own copy.
      auto done = std::make_shared<int>(0);
      report_->OnNeedData = [rows, done](report::TQuickRep&, bool& more) {
        // With 3 rows the first three calls answer true and raise the counter to 3; the fourth
        // answers false. BeforePrint sets it back to 0 so the next pass starts with the first row.
        more = *done < rows;
        if (more) ++*done;
      };
      report_->BeforePrint = [done](report::TQuickRep&, bool&) { *done = 0; };
    }
  }

  void MakeBands() {
    // Group headers wait for their footers (innermost first); a data
    // band's header waits for the band it belongs to.
    std::vector<report::TQRGroup*> open_groups;
    // A header comes before its sub-detail in the list, so it waits here under the index of the
    // band it belongs to.
    std::vector<std::pair<int, report::TQRCustomBand*>> pending_headers;  // data band index, header
    // last_sub is the latest sub-detail and last_data the latest data band of any kind. The two
    // are equal exactly when the latest data band is a sub-detail, which the cases below test.
    // previous is the band a Child attaches to.
    report::TQRSubDetail* last_sub = nullptr;
    report::TQRCustomBand* last_data = nullptr;
    report::TQRCustomBand* previous = nullptr;
    // The master data band's header prints once before the data: a group
    // whose value never changes, made first so it is outside every other
    // group.
    report::TQRGroup* master_header = nullptr;
    // The band count stands for "none", since no index in the loops reaches it.
    size_t master_header_index = page_.Bands.size();
    // A separate pass, because the order of creation matters. With GroupHeader, Header,
    // MasterData, the Header at index 1 is still made before the group at index 0. The search
    // stops at the first Header whose next data band is the master.
    for (size_t i = 0; i < page_.Bands.size() && master_header == nullptr; ++i) {
      const int data = NextDataBand(i);
      if (page_.Bands[i].Kind == TfrxBandKind::Header && data >= 0 &&
          page_.Bands[static_cast<size_t>(data)].Kind == TfrxBandKind::MasterData) {
        master_header = NewBand<report::TQRGroup>(page_.Bands[i]);
        master_header->SetExpression(QStringLiteral("1"));
        master_header_index = i;
      }
    }

    for (size_t i = 0; i < page_.Bands.size(); ++i) {
      const TfrxBand& source = page_.Bands[i];
      report::TQRCustomBand* band = nullptr;
      switch (source.Kind) {
        case TfrxBandKind::ReportTitle: band = PlainBand(source, TQRBandType::rbTitle); break;
        case TfrxBandKind::ReportSummary: band = PlainBand(source, TQRBandType::rbSummary); break;
        case TfrxBandKind::PageHeader: band = PlainBand(source, TQRBandType::rbPageHeader); break;
        case TfrxBandKind::PageFooter:
        case TfrxBandKind::ColumnFooter: band = PlainBand(source, TQRBandType::rbPageFooter); break;
        case TfrxBandKind::ColumnHeader: band = PlainBand(source, TQRBandType::rbColumnHeader); break;
        case TfrxBandKind::Overlay: band = PlainBand(source, TQRBandType::rbOverlay); break;
        case TfrxBandKind::GroupHeader: {
          auto* group = NewBand<report::TQRGroup>(source);
          // The condition may name a field as Orders."Customer"; the evaluator is given
          // [Orders.Customer].
          group->SetExpression(NormalizeExpression(source.Condition));
          // A group header that follows a sub-detail is tied to it. Otherwise no master is set
          // here.
          if (last_sub != nullptr && last_data == last_sub) group->SetMaster(last_sub);
          open_groups.push_back(group);
          band = group;
          break;
        }
        case TfrxBandKind::GroupFooter: {
          band = PlainBand(source, TQRBandType::rbGroupFooter);
          // The headers form a stack: after headers A and B, the first footer goes to B and the
          // second to A. A footer with no open header stays unlinked.
          if (!open_groups.empty()) {
            open_groups.back()->SetFooterBand(band);
            open_groups.pop_back();
          }
          break;
        }
        case TfrxBandKind::Header: {
          if (i == master_header_index) {
            // Already made by the first pass; here it gets just its name and objects, in its place
            // in the sequence.
            band = master_header;
          } else {
            // A sub-detail's header (or a header without its data band,
            // which then never prints).
            band = PlainBand(source, TQRBandType::rbGroupHeader);
            // An index of -1 matches no band later, so such a header stays unattached.
            pending_headers.emplace_back(NextDataBand(i), band);
          }
          break;
        }
        case TfrxBandKind::Footer: {
          band = PlainBand(source, TQRBandType::rbGroupFooter);
          // A footer after a sub-detail belongs to that sub-detail. After the master data it
          // closes the constant group made from the master's header.
          if (last_data != nullptr && last_data == last_sub) {
            last_sub->SetFooterBand(band);
          } else if (master_header != nullptr) {
            master_header->SetFooterBand(band);
          }
          break;
        }
        case TfrxBandKind::MasterData: {
          band = PlainBand(source, TQRBandType::rbDetail);
          BindMaster(source);
          last_data = band;
          break;
        }
        case TfrxBandKind::DetailData:
        case TfrxBandKind::SubdetailData: {
          auto* sub = NewBand<report::TQRSubDetail>(source);
          sub->SetDataSet(LinkedOf(source.DataSet));
          // A SubdetailData band hangs under the nearest earlier sub-detail, whichever of the two
          // kinds that was. A DetailData band gets no master here.
          if (source.Kind == TfrxBandKind::SubdetailData && last_sub != nullptr) sub->SetMaster(last_sub);
          for (const auto& [data, header] : pending_headers) {
            if (data == static_cast<int>(i)) sub->SetHeaderBand(header);
          }
          // Updated after SetMaster, which needs the earlier sub-detail. last_data must be set
          // before AddObjects below, so that the band's own objects read its own dataset.
          last_sub = sub;
          last_data = sub;
          band = sub;
          break;
        }
        case TfrxBandKind::Child: {
          auto* child = NewBand<report::TQRChildBand>(source);
          // The link is set from both sides. previous may itself be a Child, so MasterData, Child,
          // Child makes a chain with the second child under the first. A Child that opens the page
          // has nothing to attach to.
          if (previous != nullptr) {
            child->SetParentBand(previous);
            previous->SetChildBand(child);
          }
          band = child;
          break;
        }
      }
      // Each band kind sets `band` in the switch; a kind added to the enum needs a case there, or
      // this dereferences null.
      band->setObjectName(source.Name);
      AddObjects(*band, source, last_data);
      previous = band;
    }
  }

  void AddObjects(report::TQRCustomBand& band, const TfrxBand& source, report::TQRCustomBand* data_band) {
    db::TDataSet* line_data_set = nullptr;
    // The cast gives null both for a null band and for a master data band, so a line dataset is
    // passed on only once a sub-detail is the latest data band.
    if (auto* sub = qobject_cast<report::TQRSubDetail*>(data_band)) line_data_set = sub->DataSet();
    for (const TfrxObject& object : source.Objects) {
      report::TQRPrintable* element = MakeElement(object, line_data_set);
      element->SetParent(&band);
      // A line's size may be negative (its direction); the element takes
      // the rectangle it spans.
      const QRectF bounds = object.Bounds.normalized();
      // A left of 50 with a width of -30 becomes left 20, width 30. The direction this loses is
      // read from the original bounds in MakeElement.
      element->SetBounds(Px(bounds.left()), Px(bounds.top()), Px(bounds.width()), Px(bounds.height()));
      element->SetFrame(FrameOf(object.Frame));
      element->SetAlignment(AlignmentOf(object.HAlign));
      // "None" is passed as transparency, so kNoColor does not reach SetColor as if it were a
      // colour.
      element->SetTransparent(object.FillColor == kNoColor);
      if (object.FillColor != kNoColor) element->SetColor(ColorOf(object.FillColor));
    }
  }

  report::TQRPrintable* MakeElement(const TfrxObject& object, db::TDataSet* line_data_set) {
    switch (object.Kind) {
      case TfrxObjectKind::Memo: {
        QString text = object.Text;
        // A bound field replaces Text with a one-expression text, so bound and free memos share
        // the same path. DataSet without DataField has no effect.
        if (!object.DataField.isEmpty()) {
          // A quote inside the name is doubled to keep the quoted form readable: field A"B of
          // Orders becomes [Orders."A""B"]. The form without a dataset has no quotes and takes the
          // name unchanged.
          const QString field = QString(object.DataField).replace(u'"', QStringLiteral("\"\""));
          // Without a dataset the field goes in brackets of its own, so a
          // name with spaces, or one like a run value ("Page"), stays a field.
          text = object.DataSet.isEmpty() ? QStringLiteral("[[%1]]").arg(object.DataField)
                                          : QStringLiteral("[%1.\"%2\"]").arg(object.DataSet, field);
        }
        auto* memo = new TfrxMemoElement(report_.get(), scope_, text, object.DisplayFormat);
        memo->LineDataSet = line_data_set;
        // Off, so the text does not replace the designed bounds.
        memo->SetAutoSize(false);
        memo->SetWordWrap(object.WordWrap);
        memo->SetAutoStretch(object.AutoStretch);
        memo->SetFont(FontOf(object.Font));
        return memo;
      }
      case TfrxObjectKind::Picture: {
        auto* image = new report::TQRImage(report_.get());
        // Empty or undecodable bytes give a null image, not an exception.
        image->SetPicture(QImage::fromData(object.Picture));
        image->SetOptions({.Stretch = true, .Center = false, .AutoSize = false});
        return image;
      }
      case TfrxObjectKind::Line: {
        auto* line = new report::TQRShape(report_.get());
        // From (Left, Top) by (Width, Height): down to the right when both
        // sizes have one sign, up to the right otherwise.
        const double width = object.Bounds.width();
        const double height = object.Bounds.height();
        // A size under one pixel counts as straight. Vertical is tested first below, so a line
        // with neither width nor height becomes vertical.
        const bool vertical = std::abs(width) < 1;
        const bool horizontal = std::abs(height) < 1;
        // 40 by -20 has mixed signs and rises to the right; -40 by -20 is the same falling
        // diagonal as 40 by 20, drawn from its other end.
        const bool falling = (width < 0) == (height < 0);
        line->SetShape(vertical     ? report::TQRShapeType::qrsVertLine
                       : horizontal ? report::TQRShapeType::qrsHorLine
                       : falling    ? report::TQRShapeType::qrsLeftDiagonal
                                    : report::TQRShapeType::qrsRightDiagonal);
        report::TQRPen pen;
        pen.Color = ColorOf(object.LineColor);
        pen.Width = std::max(1, Px(object.LineWidth));
        line->SetPen(pen);
        return line;
      }
      case TfrxObjectKind::Shape: {
        auto* shape = new report::TQRShape(report_.get());
        shape->SetShape(object.Shape == TfrxShapeKind::Ellipse          ? report::TQRShapeType::qrsCircle
                        : object.Shape == TfrxShapeKind::RoundRectangle ? report::TQRShapeType::qrsRoundRect
                                                                        : report::TQRShapeType::qrsRectangle);
        report::TQRPen pen;
        pen.Color = ColorOf(object.LineColor);
        pen.Width = std::max(1, Px(object.LineWidth));
        // Without an outline colour the pen is cleared, since its width is at least 1 and would
        // still draw.
        if (object.LineColor == kNoColor) pen.Style = report::TPenStyle::psClear;
        shape->SetPen(pen);
        report::TQRBrush brush;
        brush.Color = ColorOf(object.FillColor);
        brush.Style = object.FillColor == kNoColor ? report::TBrushStyle::bsClear : report::TBrushStyle::bsSolid;
        shape->SetBrush(brush);
        return shape;
      }
      case TfrxObjectKind::Barcode: {
        auto* code = new TfrxBarcodeElement(report_.get(), scope_, object.Text);
        code->LineDataSet = line_data_set;
        code->Symbol().SetBarCodeType(BarcodeTypeOf(object.BarcodeType));
        // A barcode has no colour field of its own: the bars take LineColor.
        code->Symbol().SetBarColor(ColorOf(object.LineColor));
        code->Symbol().SetFont(FontOf(object.Font));
        return code;
      }
    }
    // Reached when Kind holds no listed value. AddObjects uses the result without a check, so an
    // empty label is returned rather than null.
    return new report::TQRLabel(report_.get());
  }

  const TfrxReportModel& model_;
  const TfrxPage& page_;
  const TfrxRunScope& scope_;
  std::unique_ptr<report::TQuickRep> report_;
  int width_ = 0;
};

}  // namespace

// Copies both lists, so changes to the report's lists do not alter a scope already made. data_sets
// keeps every enabled dataset, named and linked just those with a database dataset. Two datasets
// over the same one give two entries in named but one in linked.
TfrxRunScope TfrxRunScope::Of(const std::vector<TfrxDataSet*>& enabled, const std::vector<TfrxVariable>& variables) {
  TfrxRunScope scope;
  scope.data_sets = enabled;
  scope.variables = variables;
  for (TfrxDataSet* data_set : enabled) {
    db::TDataSet* linked = data_set->LinkedDataSet();
    if (linked == nullptr) continue;
    scope.named.emplace_back(data_set->UserName, linked);
    if (std::find(scope.linked.begin(), scope.linked.end(), linked) == scope.linked.end()) {
      scope.linked.push_back(linked);
    }
  }
  return scope;
}

TfrxDataSet* TfrxRunScope::Find(const QString& user_name) const {
  if (user_name.isEmpty()) return nullptr;
  for (TfrxDataSet* data_set : data_sets) {
    // Letter case is ignored and the first match in list order wins.
    if (data_set->UserName.compare(user_name, Qt::CaseInsensitive) == 0) return data_set;
  }
  return nullptr;
}

std::unique_ptr<report::TQuickRep> BuildBandedReport(const TfrxReportModel& model, const TfrxPage& page,
                                                     const TfrxRunScope& scope) {
  return Builder(model, page, scope).Build();
}

// Rewrites Name."field" as [Name.field] in one pass from left to right and copies everything else:
// Orders."Unit Price" > 10 becomes [Orders.Unit Price] > 10. Each branch moves i forward, so the
// loop ends on malformed input too.
QString NormalizeExpression(const QString& expression) {
  QString out;
  const qsizetype n = expression.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = expression.at(i);
    // A name followed by ."quoted field".
    if (c.isLetter() || c == u'_') {
      qsizetype end = i;
      while (end < n && (expression.at(end).isLetterOrNumber() || expression.at(end) == u'_')) ++end;
      // end + 1 is checked against n because two characters are read.
      if (end + 1 < n && expression.at(end) == u'.' && expression.at(end + 1) == u'"') {
        QString field;
        qsizetype j = end + 2;
        bool closed = false;
        while (j < n) {
          if (expression.at(j) == u'"') {
            // Two quotes in a row stand for one quote in the name and do not close it.
            if (j + 1 < n && expression.at(j + 1) == u'"') {
              field += u'"';
              j += 2;
              continue;
            }
            closed = true;
            ++j;
            break;
          }
          field += expression.at(j++);
        }
        // A "]" in the field would end the new bracket too early, and an unclosed quote has no
        // certain end. In both cases the name is copied alone and the quoted rest goes through the
        // literal branch: T."a]b" stays as it is.
        if (closed && !field.contains(u']')) {
          out += u'[' + expression.mid(i, end - i) + u'.' + field + u']';
          i = j;
          continue;
        }
      }
      out += expression.mid(i, end - i);
      i = end;
      continue;
    }
    // Literals and bracketed names are copied whole.
    if (c == u'\'' || c == u'"') {
      // Skipping literals keeps their contents from being rewritten: 'Orders."x"' is text, not a
      // field. A doubled quote stays inside the literal, and an unclosed one runs to the end.
      qsizetype j = i + 1;
      while (j < n) {
        if (expression.at(j) == c) {
          if (j + 1 < n && expression.at(j + 1) == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      out += expression.mid(i, j - i);
      i = j;
      continue;
    }
    if (c == u'[') {
      // Ends at the first "]" without counting nested brackets; with none, the rest is copied.
      qsizetype j = expression.indexOf(u']', i);
      j = j < 0 ? n : j + 1;
      out += expression.mid(i, j - i);
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Cuts a text into literal and expression parts in their order: "Total: [Sum] pcs" gives the
// literal "Total: ", the expression "Sum" and the literal " pcs". An empty text gives no parts.
std::vector<TfrxTextPart> SplitMemoText(const QString& text) {
  std::vector<TfrxTextPart> parts;
  QString literal;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (text.at(i) != u'[') {
      literal += text.at(i++);
      continue;
    }
    // The matching "]": nested brackets counted, quoted text skipped.
    int depth = 0;
    qsizetype j = i;
    QChar quote;
    for (; j < n; ++j) {
      const QChar c = text.at(j);
      // Quotes count inside brackets only, so ["]"] is one expression whose text is "]" with its
      // quotes. A doubled quote closes and reopens at once, which leaves the state right.
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
        continue;
      }
      if (c == u'\'' || c == u'"') {
        quote = c;
      } else if (c == u'[') {
        ++depth;
      } else if (c == u']' && --depth == 0) {
        break;
      }
    }
    // A bracket that is not closed is no expression: it and all that follows print as literal
    // text.
    if (j >= n) {
      literal += text.mid(i);
      break;
    }
    if (!literal.isEmpty()) parts.push_back({literal, false});
    literal.clear();
    // Only the outer brackets go. The [[Unit Price]] that MakeElement writes for a field without a
    // dataset reaches depth 2, ends at the second "]" and yields [Unit Price], still bracketed as
    // a field.
    parts.push_back({text.mid(i + 1, j - i - 1), true});
    i = j + 1;
  }
  if (!literal.isEmpty()) parts.push_back({literal, false});
  return parts;
}

}  // namespace tabulon::frx
