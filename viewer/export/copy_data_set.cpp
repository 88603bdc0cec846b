// The dataset copy: the target made ready, its fields found or created,
// then the rows copied field by field or handed over as one packet.
#include "viewer/export/copy_data_set.h"

#include <algorithm>

#include "platform/db/blob_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_set.h"
#include "platform/db/data_set_provider.h"
#include "platform/rtl/exceptions.h"
#include "services/core/common.h"
#include "viewer/export/save_table.h"

namespace tabulon::viewer {
namespace {

using db::TFieldType;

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

// Assigns a value keeping its kind: date-times as date-times, numbers as
// numbers, blobs as their bytes, everything else as text.
void AssignValue(db::TField& to, const db::TField& from) {
  switch (from.DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: to.SetAsDateTime(from.AsDateTime()); return;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: to.SetAsLargeInt(from.AsLargeInt()); return;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: to.SetAsFloat(from.AsFloat()); return;
    case TFieldType::ftBoolean: to.SetAsBoolean(from.AsBoolean()); return;
    default: break;
  }
  const auto* blob_from = dynamic_cast<const db::TBlobField*>(&from);
  auto* blob_to = dynamic_cast<db::TBlobField*>(&to);
  if (blob_from != nullptr && blob_to != nullptr) {
    blob_to->SetAsBytes(blob_from->AsBytes());
    return;
  }
  to.SetAsString(from.AsString());
}

void CopyRowsByField(db::TClientDataSet& target, db::TDataSet& source) {
  target.CreateDataSet();
  target.SetLogChanges(false);
  // Pairs of fields by name, found once.
  std::vector<std::pair<const db::TField*, db::TField*>> pairs;
  for (int i = 0; i < source.Fields().Count(); ++i) {
    const db::TField* from = source.Fields()[i];
    db::TField* to = target.FindField(from->FieldName());
    if (to != nullptr && !to->ReadOnly()) pairs.emplace_back(from, to);
  }
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    for (const auto& [from, to] : pairs)
      if (!from->IsNull()) AssignValue(*to, *from);
    target.Post();
  }
}

void CopyThroughProvider(db::TClientDataSet& target, db::TDataSet& source, bool fetch_all) {
  QByteArray packet;
  {
    const TControlsOff off(source);
    db::TDataSetProvider provider(source);
    if (source.Active()) {
      if (fetch_all) {
        source.Last();
        source.First();
      }
      packet = provider.GetPacket();
    } else {
      // The provider opens a closed source for the packet and closes it
      // again.
      source.Open();
      try {
        packet = provider.GetPacket();
      } catch (...) {
        source.Close();
        throw;
      }
      source.Close();
    }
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
