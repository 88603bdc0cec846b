// The dataset copy: the target made ready, its fields found or created,
// then the rows copied field by field or handed over as one packet.
#include "viewer/export/copy_data_set.h"

#include <algorithm>

#include "platform/db/client_data_set.h"
#include "platform/db/data_set.h"
#include "platform/db/data_set_provider.h"
#include "platform/db/field_value_copy.h"
#include "platform/rtl/exceptions.h"
#include "services/core/common.h"
#include "viewer/export/data_set_walk.h"
#include "viewer/export/save_table.h"

namespace tabulon::viewer {
namespace {

// The element of a list at `index`; a shorter list gives its last one.
template <typename T>
const T& ElementAt(const std::vector<T>& list, size_t index) {
  return list[std::min(index, list.size() - 1)];
}

// Disables a dataset's controls for the life of the guard.
class TControlsOff {
 public:
  explicit TControlsOff(db::TDataSet& data_set) : data_set_(data_set) { data_set_.DisableControls(); }
  ~TControlsOff() { data_set_.EnableControls(); }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  db::TDataSet& data_set_;
};

void CopyRowsByField(db::TClientDataSet& target, db::TDataSet& source) {
  target.CreateDataSet();
  target.SetLogChanges(false);
  // Each source field into the target field of its name that is not
  // read-only, the way chosen once.
  std::vector<db::TFieldValueCopy> copies;
  for (int i = 0; i < source.Fields().Count(); ++i) {
    const db::TField* from = source.Fields()[i];
    db::TField* to = target.FindField(from->FieldName());
    if (to != nullptr && !to->ReadOnly()) copies.emplace_back(*from, *to);
  }
  const TDataSetWalkGuard walk(source);
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    for (const db::TFieldValueCopy& copy : copies) copy.Copy();
    target.Post();
  }
}

void CopyThroughProvider(db::TClientDataSet& target, db::TDataSet& source, bool fetch_all) {
  SAFEARRAY* packet = nullptr;
  {
    // The provider opens a closed source for the packet and closes it
    // again; the source's controls are off meanwhile.
    const bool was_open = source.Active();
    const TDataSetWalkGuard walk(source);
    if (was_open && fetch_all) {
      source.Last();
      source.First();
    }
    packet = db::TDataSetProvider(source).GetPacketArray();
  }
  target.SetData(packet);
}

}  // namespace

void CopyDataSetToClientDataSet(db::TClientDataSet& target, db::TDataSet& source,
                                const std::vector<QString>& field_names, const std::vector<db::TFieldType>& field_types,
                                const std::vector<db::TFieldKind>& field_kinds, const std::vector<int>& field_sizes,
                                const TCopyDataSetOptions& options) {
  if (!field_names.empty() && field_types.empty())
    throw vcl::Exception(QStringLiteral("В списке типов полей должен быть хотя бы один элемент"));
  const TControlsOff off(target);
  target.Close();  // closing lets go of the rows: the target is empty
  if (options.clear_field_defs) target.FieldDefs().Clear();
  target.SetIndexName(QString());

  if (!field_names.empty()) {
    if (!source.Active()) source.Open();
    (void)CopyFieldStructure(target, source, 0, 0);
    for (size_t i = 0; i < field_names.size(); ++i) {
      const db::TFieldKind kind = field_kinds.empty() ? db::TFieldKind::fkData : ElementAt(field_kinds, i);
      const int size = field_sizes.empty() ? 0 : ElementAt(field_sizes, i);
      (void)FindOrCreateFieldByType(target, field_names[i], ElementAt(field_types, i), kind, size);
    }
  }

  if (services::TCommon<db::TFieldKind>::ValueInSet(db::TFieldKind::fkData, field_kinds))
    CopyRowsByField(target, source);
  else CopyThroughProvider(target, source, options.fetch_all);
  target.First();
  target.SetLogChanges(false);
}

}  // namespace tabulon::viewer
