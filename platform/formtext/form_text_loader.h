// Components from form text: the root and every child object are created
// by class name through the class registry, named, placed under their
// parent and given their properties by the registered binders; references
// to other components (by name, dotted names too) are resolved once every
// component exists, then each component's Loaded runs.
// Binders are registered at start-up on the GUI thread; loading runs on
// the GUI thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/formtext/form_text_parser.h"
#include "platform/rtl/component.h"

namespace tabulon::formtext {

// Resolves references once all components of the text exist: the
// component of a name among them (letter case ignored), null when none.
class TFormFixups {
 public:
  using Lookup = std::function<vcl::TComponent*(const QString& name)>;
  using Fixup = std::function<void(const Lookup& lookup)>;
  void Add(Fixup fixup) { fixups_.push_back(std::move(fixup)); }
  void Run(const Lookup& lookup);

  // Marks the binders keep about a component during one load (which of
  // its properties the text gave, so a later fixup does not override
  // them); zero for a component not marked yet.
  [[nodiscard]] uint32_t& Marks(const vcl::TComponent* component) { return marks_[component]; }

 private:
  std::vector<Fixup> fixups_;
  std::unordered_map<const vcl::TComponent*, uint32_t> marks_;
};

// Applies one property; returns false for a property it does not know
// (binders are asked in registration order; a property no binder takes
// is skipped). May raise vcl::Exception for a value it cannot take.
using TPropertyBinder =
    std::function<bool(vcl::TComponent& component, const TFormProperty& property, TFormFixups& fixups)>;
// Places `child` under `parent` (a control on its parent control); returns
// false when it does not apply to the pair.
using TChildPlacer = std::function<bool(vcl::TComponent& parent, vcl::TComponent& child)>;

void RegisterPropertyBinder(TPropertyBinder binder);
void RegisterChildPlacer(TChildPlacer placer);

struct TFormLoadOptions {
  TFormTextLimits limits{};
};

// Creates the components of `text`: the root without owner (the caller's),
// every other component owned by the root, in text order. Each is named
// from its header ("Name = ..." properties are not applied), placed under
// its parent, given its properties, and in loading state until every
// reference is resolved; then Loaded runs, owned components first. An
// unknown class raises EFormTextError "Класс <name> не найден", a second
// component of a name or a value a binder refuses one whose message ends
// with the line; Line() holds it in every case. Nothing is left behind.
[[nodiscard]] std::unique_ptr<vcl::TComponent> LoadComponentFromText(const QByteArray& text,
                                                                     const TFormLoadOptions& options = {});

}  // namespace tabulon::formtext
