// Helpers of the report forms' tests: a double click on a line of an item
// view as a person makes it (press and release first, so the view knows
// which line the second click is on).
#pragma once

#include <QAbstractItemView>
#include <QTest>

namespace tabulon::reports::testing {

inline void DoubleClickRow(QAbstractItemView& view, const QModelIndex& index) {
  const QPoint at = view.visualRect(index).center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

}  // namespace tabulon::reports::testing
