// Test access to the report editor: attaches an editor to a report and a
// host form directly, as attaching does, so the variant files and the
// print run are tested apart from the attaching rules. GUI thread only.
#pragma once

#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

class TRepoEditAccess {
 public:
  static void Attach(TRepoEdit& editor, report::TQuickRep* report, vcl::TForm* host) {
    editor.FThReport = report;
    editor.FThForm = host;
  }
};

}  // namespace tabulon::reports
