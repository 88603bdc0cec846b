// The item half of the script object: variables, constants, objects,
// enumerations, classes and functions declared to a script, looked up by
// name in the script and then in the global library.
#include <QStringList>

#include <memory>
#include <utility>

#include "platform/script/fs_script.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {
namespace {

[[nodiscard]] bool HoldsValue(const TfsItem& item) {
  return item.Kind() == TfsItemKind::Variable || item.Kind() == TfsItemKind::Constant ||
         item.Kind() == TfsItemKind::Object;
}

// The handle a value names, when it names one (an object, or an integer
// taken as a handle).
[[nodiscard]] bool HandleOf(const TfsValue& value, uint32_t* handle) {
  if (value.Type() != TfsValueType::Object && value.Type() != TfsValueType::Integer) return false;
  const int64_t number = value.Type() == TfsValueType::Object ? value.AsHandle() : value.AsInteger();
  if (number < 0 || number > UINT32_MAX) return false;
  *handle = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

TfsItem* TfsScript::Find(const QString& Name) const {
  if (TfsItem* item = impl_->items.Find(Name)) return item;
  return impl_->parent != nullptr ? impl_->parent->Find(Name) : nullptr;
}

TfsValue TfsScript::GetVariable(const QString& Name) const {
  if (TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, false)) {
    if (TfsValue value; backend->GetGlobal(Name, &value)) return value;
  }
  const TfsItem* item = Find(Name);
  return item != nullptr && HoldsValue(*item) ? item->Value() : TfsValue();
}

void TfsScript::SetVariable(const QString& Name, const TfsValue& Value) {
  if (TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, false)) backend->SetGlobal(Name, Value);
  if (TfsItem* item = impl_->items.Find(Name); item != nullptr && HoldsValue(*item)) {
    item->SetValue(Value);
    return;
  }
  AddVariable(Name, QStringLiteral("Variant"), Value);
}

namespace {

// Items a compiled or running program may refer to are kept alive when
// they are removed; they go once no program is left.
[[nodiscard]] TfsItemStore::TRemoveOptions RemoveOptionsOf(const TfsScript::Impl& impl) {
  return TfsItemStore::TRemoveOptions{.keep_alive = impl.program != nullptr || impl.running};
}

void ReleaseRemovedWhenIdle(TfsScript::Impl& impl) {
  if (impl.program == nullptr && !impl.running) impl.items.ReleaseRemoved();
}

// Adds a value item, replacing a value item of the same name in this
// script (the compiled program's globals too: the program takes the new
// item as its global). An item of the same kind, type and adder keeps its
// place and only takes the value.
void PutValueItem(TfsScript::Impl& impl, TfsItemKind kind, const QString& name, const QString& type,
                  const TfsValue& value, const void* added_by) {
  if (TfsItem* existing = impl.items.Find(name); existing != nullptr && HoldsValue(*existing)) {
    if (existing->Kind() == kind && existing->AddedBy() == added_by &&
        existing->TypeName().compare(type, Qt::CaseInsensitive) == 0) {
      existing->SetValue(value);
      return;
    }
    impl.items.RemoveIf([existing](const TfsItem& item) { return &item == existing; }, RemoveOptionsOf(impl));
  }
  auto item = std::make_unique<TfsVariableItem>(kind, name, type, added_by);
  item->SetValue(value);
  impl.items.Add(std::move(item));
  ReleaseRemovedWhenIdle(impl);
}

}  // namespace

void TfsScript::AddVariable(const QString& Name, const QString& Typ, const TfsValue& Value) {
  if (TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, false)) backend->SetGlobal(Name, Value);
  PutValueItem(*impl_, TfsItemKind::Variable, Name, Typ, Value, added_by_);
}

void TfsScript::AddConst(const QString& Name, const QString& Typ, const TfsValue& Value) {
  PutValueItem(*impl_, TfsItemKind::Constant, Name, Typ, Value, added_by_);
}

void TfsScript::AddObject(const QString& Name, const TfsValue& Obj) {
  QString type = QStringLiteral("TObject");
  TfsValue value = Obj;
  if (uint32_t handle = 0; HandleOf(Obj, &handle)) {
    value = TfsValue::MakeObject(handle);
    if (const TfsObjectRef* ref = TfsObjectTable::Instance().Find(handle)) type = ref->class_name;
  }
  PutValueItem(*impl_, TfsItemKind::Object, Name, type, value, added_by_);
}

void TfsScript::AddComponent(vcl::TComponent* Form) {
  if (Form == nullptr || Form->Name().isEmpty()) return;
  const QString class_name = Form->ClassName();
  const QString script_class = TfsClassTree::Instance().IsKnown(class_name) ? class_name : QStringLiteral("TComponent");
  const uint32_t handle = TfsObjectTable::Instance().HandleOfComponent(Form, script_class);
  AddObject(Form->Name(), TfsValue::MakeObject(handle));
}

void TfsScript::AddForm(vcl::TComponent* Form) {
  if (Form == nullptr) return;
  AddComponent(Form);
  for (int i = 0; i < Form->ComponentCount(); ++i) AddComponent(Form->Components(i));
}

void TfsScript::AddEnum(const QString& Typ, const QString& Names) {
  impl_->items.Add(std::make_unique<TfsVariableItem>(TfsItemKind::EnumType, Typ, Typ, added_by_));
  int64_t ordinal = 0;
  for (const QString& piece : Names.split(u',')) {
    const QString name = piece.trimmed();
    if (name.isEmpty()) continue;
    AddConst(name, Typ, TfsValue(ordinal++));
  }
}

void TfsScript::AddEnumSet(const QString& Typ, const QString& Names) { AddEnum(Typ, Names); }

TfsClassVariable* TfsScript::AddClass(const QString& Name, const QString& Parent) {
  if (TfsItem* existing = impl_->items.Find(Name); existing != nullptr && existing->Kind() == TfsItemKind::Class) {
    return static_cast<TfsClassVariable*>(existing);
  }
  return static_cast<TfsClassVariable*>(impl_->items.Add(std::make_unique<TfsClassVariable>(Name, Parent, added_by_)));
}

void TfsScript::AddMethod(const QString& Syntax, TfsCallMethodEvent Handler, const QString& Category,
                          const QString& Description) {
  TfsFunctionInfo info{.declaration = ParseDeclaration(Syntax),
                       .category = Category,
                       .description = Description,
                       .handler = std::move(Handler)};
  impl_->items.Add(std::make_unique<TfsFunctionItem>(std::move(info), added_by_));
}

const TfsFunctionInfo* TfsScript::FindFunction(const QString& Name) const {
  const TfsItem* item = Find(Name);
  if (item == nullptr || item->Kind() != TfsItemKind::Function) return nullptr;
  return &static_cast<const TfsFunctionItem*>(item)->Info();
}

void TfsScript::Add(const QString& Name, const TfsValue& Item) { AddObject(Name, Item); }

void TfsScript::AddCodeLine(const QString& UnitName, const QString& APos) {
  impl_->code_lines.emplace_back(UnitName, APos);
}

void TfsScript::Remove(const TfsValue& Item) {
  uint32_t handle = 0;
  if (!HandleOf(Item, &handle) || handle == 0) return;
  impl_->items.RemoveIf(
      [handle](const TfsItem& item) {
        return HoldsValue(item) && item.Value().IsObject() && item.Value().AsHandle() == handle;
      },
      RemoveOptionsOf(*impl_));
  ReleaseRemovedWhenIdle(*impl_);
}

void TfsScript::RemoveItems(const void* Owner) {
  impl_->items.RemoveIf([Owner](const TfsItem& item) { return item.AddedBy() == Owner; }, RemoveOptionsOf(*impl_));
  ReleaseRemovedWhenIdle(*impl_);
}

void TfsScript::ClearItems(const void* Owner) {
  impl_->DropProgram();
  RemoveItems(Owner);
}

void TfsScript::Clear() {
  impl_->DropProgram();
  impl_->DropBackend();
  if (impl_->running) {
    // A handler of the running program cleared its script: the items and
    // modules it may still be inside stay alive, unseen, until the run ends.
    impl_->items.RemoveIf([](const TfsItem&) { return true; }, TfsItemStore::TRemoveOptions{.keep_alive = true});
    for (auto& module : impl_->modules) impl_->retired_modules.push_back(std::move(module));
  } else {
    impl_->items.Clear();
  }
  impl_->modules.clear();
  impl_->code_lines.clear();
  error_msg_.clear();
  error_pos_.clear();
  error_unit_.clear();
}

int TfsScript::Count() const { return impl_->items.Count(); }

}  // namespace tabulon::fs
