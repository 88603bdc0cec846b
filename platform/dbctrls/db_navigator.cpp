// The data navigator: its buttons with their drawn glyphs, the enabling
// rules and the buttons' actions.
#include "platform/dbctrls/db_navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>

#include <exception>

#include "platform/db/data_set.h"
#include "platform/db/data_source.h"
#include "platform/vcl/exception_handler.h"

namespace tabulon::dbctrls {
namespace {

// DrawGlyph's coordinates are literals for a 16-pixel square, so changing this value crops the
// glyphs or leaves a margin; it does not scale them.
constexpr int kGlyphSize = 16;
constexpr int kButtonWidth = 25;
constexpr int kButtonHeight = 25;

// The order must follow TNavigateBtn, because the constructor uses one counter both as the index
// here and as the enum value. The names become the buttons' object names.
constexpr const char* kButtonNames[kNavigateBtnCount] = {"First",  "Prior", "Next", "Last",   "Insert",
                                                         "Delete", "Edit",  "Post", "Cancel", "Refresh"};

QPolygonF Triangle(QPointF a, QPointF b, QPointF c) { return QPolygonF({a, b, c}); }

// Draws the glyph of a button on a 16 by 16 canvas.
void DrawGlyph(QPainter& p, TNavigateBtn button) {
  const QColor ink(0, 0, 0);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  switch (button) {
    case TNavigateBtn::nbFirst:
      p.drawRect(QRectF(3, 3, 2, 10));
      p.drawPolygon(Triangle({12, 3}, {12, 13}, {6, 8}));
      break;
    case TNavigateBtn::nbPrior: p.drawPolygon(Triangle({11, 3}, {11, 13}, {5, 8})); break;
    case TNavigateBtn::nbNext: p.drawPolygon(Triangle({5, 3}, {5, 13}, {11, 8})); break;
    case TNavigateBtn::nbLast:
      p.drawPolygon(Triangle({4, 3}, {4, 13}, {10, 8}));
      p.drawRect(QRectF(11, 3, 2, 10));
      break;
    case TNavigateBtn::nbInsert:
      p.drawRect(QRectF(7, 3, 2, 10));
      p.drawRect(QRectF(3, 7, 10, 2));
      break;
    case TNavigateBtn::nbDelete: p.drawRect(QRectF(3, 7, 10, 2)); break;
    case TNavigateBtn::nbEdit: p.drawPolygon(Triangle({3, 11}, {13, 11}, {8, 5})); break;
    case TNavigateBtn::nbPost: {
      p.setPen(QPen(QColor(0, 110, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 12), QPointF(13, 4)}));
      break;
    }
    case TNavigateBtn::nbCancel:
      p.setPen(QPen(QColor(170, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case TNavigateBtn::nbRefresh: {
      p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Qt takes arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
      // arc starts at 60 degrees and sweeps 280, ending at 340, which leaves an 80-degree gap on
      // the right for the arrowhead.
      p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
      // The pen goes off again so that the arrowhead is a plain fill, not widened by the arc's 1.8
      // stroke.
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPolygon(Triangle({9, 1.5}, {13.5, 4}, {9, 6.5}));
      break;
    }
  }
}

QPixmap Glyph(TNavigateBtn button) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  // A new QPixmap holds undefined pixels, so it must be cleared before drawing; transparency lets
  // the button's background show around the glyph.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  DrawGlyph(painter, button);
  return pixmap;
}

}  // namespace

// Both UpdateButtons and BtnClick take their answer from here, so what a button shows and what a
// call may do follow the same rules. The result is indexed by the enum's value.
std::array<bool, kNavigateBtnCount> NavigatorButtonsEnabled(const db::TDataSet* dataset) {
  // The braces set all entries to false, so the code below names just the buttons it may turn on.
  std::array<bool, kNavigateBtnCount> on{};
  if (dataset == nullptr || !dataset->Active()) return on;
  const auto set = [&on](TNavigateBtn button, bool enabled) { on[static_cast<size_t>(button)] = enabled; };
  const db::TDataSetState state = dataset->State();
  // An unsaved record blocks moving, deleting and refreshing: the early return leaves these off
  // until Post or Cancel ends the edit.
  if (state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert) {
    set(TNavigateBtn::nbPost, true);
    set(TNavigateBtn::nbCancel, true);
    return on;
  }
  const bool can_modify = dataset->CanModify();
  // An open, modifiable dataset without records gets Insert and Refresh, but neither Delete nor
  // Edit, which need a current record.
  const bool has_records = !dataset->IsEmpty();
  set(TNavigateBtn::nbFirst, !dataset->Bof());
  set(TNavigateBtn::nbPrior, !dataset->Bof());
  set(TNavigateBtn::nbNext, !dataset->Eof());
  set(TNavigateBtn::nbLast, !dataset->Eof());
  set(TNavigateBtn::nbInsert, can_modify);
  set(TNavigateBtn::nbDelete, can_modify && has_records);
  set(TNavigateBtn::nbEdit, can_modify && has_records);
  set(TNavigateBtn::nbRefresh, true);
  return on;
}

// The link receives a reference to a navigator still under construction, which is fine as Link's
// constructor just stores it. UpdateButtons dereferences every entry of buttons_, so it must not
// run before the loop has filled them.
TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent), link_(*this) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < kNavigateBtnCount; ++i) {
    const auto button = static_cast<TNavigateBtn>(i);
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(kButtonNames[i]));
    b->setIcon(QIcon(Glyph(button)));
    b->setIconSize(QSize(kGlyphSize, kGlyphSize));
    b->setFixedSize(kButtonWidth, kButtonHeight);
    // Without a focus policy a click leaves the keyboard focus in the control the user was working
    // in.
    b->setFocusPolicy(Qt::NoFocus);
    // The button is captured by value, since the loop variable is gone by the time of a click.
    connect(b, &QToolButton::clicked, this, [this, button] { BtnClick(button); });
    layout->addWidget(b);
    buttons_[Index(button)] = b;
  }
  // Ten buttons of 25 pixels without spacing or margins give 250 by 25.
  setFixedSize(kButtonWidth * kNavigateBtnCount, kButtonHeight);
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(db::TDataSource* source) {
  link_.SetDataSource(source);
  // The explicit update makes the buttons right whether or not the link sends a notice for the new
  // source.
  UpdateButtons();
}

void TDBNavigator::SetFlat(bool flat) {
  flat_ = flat;
  for (QToolButton* b : buttons_) b->setAutoRaise(flat);
}

void TDBNavigator::SetHint(TNavigateBtn button, const QString& hint) {
  // The hint is stored even while hints are off, so a later SetShowHint(true) brings it up.
  hints_[Index(button)] = hint;
  ApplyHints();
}

void TDBNavigator::SetShowHint(bool show) {
  show_hint_ = show;
  ApplyHints();
}

void TDBNavigator::ApplyHints() {
  // An empty tool tip shows nothing, so turning hints off clears the widgets' texts while hints_
  // keeps them.
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setToolTip(show_hint_ ? hints_[i] : QString());
}

void TDBNavigator::UpdateButtons() {
  const std::array<bool, kNavigateBtnCount> on = NavigatorButtonsEnabled(link_.DataSet());
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setEnabled(on[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  db::TDataSet* dataset = link_.DataSet();
  // The rules are checked afresh because this method is public: a caller in code can ask for a
  // button that is disabled, and the call then does nothing.
  if (dataset == nullptr || !NavigatorButtonsEnabled(dataset)[Index(button)]) return;
  // An exception from the dataset ends inside RunGuarded, so control comes back to the update
  // below even when the action fails.
  vcl::RunGuarded([&] {
    switch (button) {
      case TNavigateBtn::nbFirst: dataset->First(); break;
      case TNavigateBtn::nbPrior: dataset->Prior(); break;
      case TNavigateBtn::nbNext: dataset->Next(); break;
      case TNavigateBtn::nbLast: dataset->Last(); break;
      case TNavigateBtn::nbInsert: dataset->Insert(); break;
      case TNavigateBtn::nbDelete: dataset->Delete(); break;
      case TNavigateBtn::nbEdit: dataset->Edit(); break;
      case TNavigateBtn::nbPost: dataset->Post(); break;
      case TNavigateBtn::nbCancel: dataset->Cancel(); break;
      case TNavigateBtn::nbRefresh: dataset->Refresh(); break;
    }
  });
  // A failed action may leave the state unchanged without a notice.
  UpdateButtons();
}

}  // namespace tabulon::dbctrls
