// A data grid over the in-memory sample dataset (or one given), shown offscreen at a fixed
// size, with helpers that press keys and drive the mouse the way a person
// would (events sent to the grid, its editor or its viewport).
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <utility>

#include "platform/db/data_source.h"
#include "platform/grids/inplace_edit.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::testing {

template <typename Grid>
struct GridRig {
  explicit GridRig(int records, QSize size = QSize(640, 320))
      : GridRig(db::testing::MakeSampleDataSet(records), size) {}
  // Over a dataset of the test's own.
  explicit GridRig(std::unique_ptr<db::testing::TMemoryDataSet> data, QSize size = QSize(640, 320))
      : dataset(std::move(data)) {
    grid.resize(size);
    grid.SetDataSource(&source);
    source.SetDataSet(dataset.get());
    dataset->Open();
    grid.show();
    QApplication::processEvents();
  }

  // Presses a key where the focus is: the editor while it is up, else the
  // grid.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = grid.EditorMode() ? static_cast<QWidget*>(grid.InplaceEditor()) : &grid;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  // Types Latin-1 text one character at a time where the focus is.
  void Type(const QString& text) {
    for (const QChar ch : text) {
      QWidget* target = grid.EditorMode() ? static_cast<QWidget*>(grid.InplaceEditor()) : &grid;
      QTest::keyClick(target, ch.toLatin1());
    }
  }

  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QWidget* viewport = grid.viewport();
    QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
  }
  void Click(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton, modifiers);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  // The middle of a cell.
  QPoint At(int col, int row) const { return grid.CellRect(col, row).center(); }

  db::TField& Field(const char* name) { return dataset->FieldByName(QString::fromLatin1(name)); }

  std::unique_ptr<db::testing::TMemoryDataSet> dataset;
  db::TDataSource source;
  Grid grid;
};

}  // namespace tabulon::testing
