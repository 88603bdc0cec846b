// A host form with a report, bands and one element of each class (the
// editor tests' VariantHost), its designer and the designer's tool window,
// with a settings folder of its own so tool bar layouts stay in the test.
// Also a fingerprint of every element's properties the tool window can
// change, to see which elements an action touched. GUI thread only.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::testing {

class PanelHost {
 public:
  PanelHost();
  ~PanelHost();
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;

  // Replaces the selection with `elements` (in this order) and loads it.
  void Select(const std::vector<vcl::TCustomControl*>& elements);
  // The report, its bands and every element, in a fixed order.
  [[nodiscard]] std::vector<vcl::TCustomControl*> All() const;
  // Every changeable property of `element` as text.
  [[nodiscard]] std::string Fingerprint(vcl::TCustomControl* element) const;
  // Fingerprints of All(), by element name.
  [[nodiscard]] std::map<QString, std::string> Snapshot() const;
  // Names of the elements whose fingerprint differs from `before`.
  [[nodiscard]] std::vector<QString> ChangedSince(const std::map<QString, std::string>& before) const;

  QTemporaryDir config;
  QByteArray old_config;
  VariantHost host;
  reports::TRepoDesigner* designer = nullptr;
  reports::TQREditPanelForm* panel = nullptr;
};

}  // namespace tabulon::testing
