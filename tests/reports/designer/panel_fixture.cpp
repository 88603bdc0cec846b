// The tool window's test host and element fingerprints.
#include "tests/reports/designer/panel_fixture.h"

#include <QtGlobal>

#include "reports/designer/panel_elements.h"

namespace tabulon::testing {

// Sets up a report with its designer and tool window for a test, and turns element state into text
// that can be compared. The constructor points XDG_CONFIG_HOME at a temporary folder before it
// asks for the designer and panel; the destructor puts the old value back last, once the selection
// is empty and the form is gone. A test calls Select(), takes a Snapshot(), performs an action and
// passes the snapshot to ChangedSince(), which names the elements whose Fingerprint() is now
// different. All three rest on All() for which elements count.
PanelHost::PanelHost() {
  old_config = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  host.report->SetBounds(0, 0, 800, 1000);
  // The bands are stacked without overlap: group from 0 to 40, footer from 40 to 80, detail from
  // 80 to 380.
  host.group->SetBounds(0, 0, 600, 40);
  host.footer->SetBounds(0, 40, 600, 40);
  host.detail->SetBounds(0, 80, 600, 300);
  // Elements go side by side at 0, 45, 90 and so on; each is 40 wide, which leaves a gap of 5, so
  // no two overlap and their bounds all differ.
  int left = 0;
  for (vcl::TCustomControl* e : host.detail->Printables()) {
    e->SetBounds(left, 10, 40, 20);
    left += 45;
  }
  designer = &reports::TRepoDesigner::Of(*host.editor);
  panel = &designer->PanelForm();
}

PanelHost::~PanelHost() {
  // The selection holds plain pointers to elements, so it is emptied while they still exist. The
  // designer is not used after the form is reset.
  designer->FSelectedList.Clear();
  host.form.reset();
  qputenv("XDG_CONFIG_HOME", old_config);
}

void PanelHost::Select(const std::vector<vcl::TCustomControl*>& elements) {
  // One batch, as the designer changes a selection: the controls are
  // loaded once, for the new selection.
  const reports::TSelectionBatch batch(*designer);
  // Elements are added in the order given, and an empty vector leaves nothing selected.
  designer->FSelectedList.Clear();
  for (vcl::TCustomControl* e : elements) designer->FSelectedList.Add(e);
}

std::vector<vcl::TCustomControl*> PanelHost::All() const {
  std::vector<vcl::TCustomControl*> all = {host.report, host.group, host.footer, host.detail};
  // Only the detail band is searched for elements; one placed on another band would be missing
  // from snapshots.
  for (vcl::TCustomControl* e : host.detail->Printables()) all.push_back(e);
  return all;
}

// A property left out of this text is invisible to ChangedSince(), so a new property that the tool
// window can change has to be added here.
std::string PanelHost::Fingerprint(vcl::TCustomControl* e) const {
  QString s;
  const QRect b = e->BoundsRect();
  // Each arg() fills the lowest numbered marker left, so the calls must follow the order of the
  // markers. hidden is the element's own flag and does not depend on its window being shown. z is
  // the position among the parent's children, which raising or lowering changes, or -1 without a
  // parent.
  s += QStringLiteral("bounds=%1,%2,%3,%4 enabled=%5 color=%6 hidden=%7 z=%8")
           .arg(b.left())
           .arg(b.top())
           .arg(b.width())
           .arg(b.height())
           .arg(e->Enabled())
           .arg(e->Color())
           .arg(e->isHidden())
           .arg(e->parentWidget() != nullptr ? e->parentWidget()->children().indexOf(e) : -1);
  if (auto font = reports::ElementFont(e))
    s += QStringLiteral(" font=%1/%2").arg(font->font.toString()).arg(font->color);
  if (auto frame = reports::ElementFrame(e)) {
    // The four sides are written as 0 or 1 in the order left, right, top, bottom: a frame with
    // only left and top drawn starts with 1010.
    s += QStringLiteral(" frame=%1%2%3%4/%5/%6/%7")
             .arg(frame->DrawLeft)
             .arg(frame->DrawRight)
             .arg(frame->DrawTop)
             .arg(frame->DrawBottom)
             .arg(frame->Width)
             .arg(frame->Color)
             .arg(static_cast<int>(frame->Style));
  }
  const report::TQRBrush brush = reports::ElementBrush(e);
  s += QStringLiteral(" brush=%1/%2").arg(brush.Color).arg(static_cast<int>(brush.Style));
  // An element without content adds nothing here, while one whose content is an empty string still
  // adds the bare label, so the two states differ.
  if (auto content = reports::ElementContent(e, *host.editor)) s += QStringLiteral(" content=") + *content;
  // The class checks from here on are independent, not an else chain: an element that matches
  // several classes gets the part for each.
  if (auto* p = dynamic_cast<report::TQRPrintable*>(e)) {
    s += QStringLiteral(" align=%1 transparent=%2").arg(static_cast<int>(p->Alignment())).arg(p->Transparent());
  }
  if (auto* l = dynamic_cast<report::TQRCustomLabel*>(e)) {
    s += QStringLiteral(" caption=%1 wrap=%2 auto=%3 stretch=%4")
             .arg(l->Caption())
             .arg(l->WordWrap())
             .arg(l->AutoSize())
             .arg(l->AutoStretch());
  }
  if (auto* d = dynamic_cast<report::TQRDBText*>(e)) s += QStringLiteral(" mask=") + d->Mask();
  if (auto* x = dynamic_cast<report::TQRExpr*>(e)) {
    s += QStringLiteral(" mask=%1 reset=%2").arg(x->Mask()).arg(x->ResetAfterPrint());
  }
  if (auto* sd = dynamic_cast<report::TQRSysData*>(e))
    s += QStringLiteral(" data=%1").arg(static_cast<int>(sd->Data()));
  if (auto* r = dynamic_cast<report::TQRRichText*>(e)) s += QStringLiteral(" stretch=%1").arg(r->AutoStretch());
  auto picture = [&s](const report::TQRPictureOptions& o) {
    s += QStringLiteral(" picture=%1%2%3").arg(o.Stretch).arg(o.Center).arg(o.AutoSize);
  };
  if (auto* i = dynamic_cast<report::TQRImage*>(e)) picture(i->Options());
  if (auto* i = dynamic_cast<report::TQRDBImage*>(e)) picture(i->Options());
  if (auto* band = dynamic_cast<report::TQRCustomBand*>(e)) {
    s += QStringLiteral(" type=%1 column=%2 page=%3 bottom=%4")
             .arg(static_cast<int>(band->BandType()))
             .arg(band->ForceNewColumn())
             .arg(band->ForceNewPage())
             .arg(band->AlignToBottom());
  }
  if (auto* sh = dynamic_cast<report::TQRShape*>(e)) {
    s += QStringLiteral(" shape=%1 pen=%2").arg(static_cast<int>(sh->Shape())).arg(sh->Pen().Width);
  }
  return s.toStdString();
}

std::map<QString, std::string> PanelHost::Snapshot() const {
  std::map<QString, std::string> result;
  // Keyed by name, so names must be unique among All(); of two elements with the same name only
  // the later one would be kept.
  for (vcl::TCustomControl* e : All()) result[e->Name()] = Fingerprint(e);
  return result;
}

std::vector<QString> PanelHost::ChangedSince(const std::map<QString, std::string>& before) const {
  std::vector<QString> changed;
  for (vcl::TCustomControl* e : All()) {
    const auto it = before.find(e->Name());
    // An element that is not in the snapshot counts as changed. One that has gone since is not
    // reported, because only the present elements are walked.
    if (it == before.end() || it->second != Fingerprint(e)) changed.push_back(e->Name());
  }
  return changed;
}

}  // namespace tabulon::testing
