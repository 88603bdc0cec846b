// The print manager's script module: the declarations of TFormStyle,
// TReportTypes, TRepoManager, ShowPreviewForm and SaveFRXReport, and the
// handlers that run them on a TRepoManager.
#include "scripting/repo/call_method_repo_manager.h"

#include <QVariant>

#include <memory>

#include "platform/db/data_set.h"
#include "platform/frx/frx_report.h"
#include "platform/script/fs_errors.h"
#include "platform/script/fs_objects.h"
#include "platform/script/fs_variant.h"
#include "platform/vcl/form.h"
#include "reports/manager/repo_manager.h"
#include "scripting/repo/prepared_reports.h"

namespace tabulon::scripting {

namespace {

using fs::TfsClassVariable;
using fs::TfsMethodHelper;
using fs::TfsObjectRef;
using fs::TfsObjectTable;
using fs::TfsValue;
using reports::TRepoManager;
using reports::TReportTypes;

// The constructor declares the class under this name, new managers enter the object table under
// it, and ManagerOf and CallMethod test against it, so those places have to change together.
const QString kManagerClass = QStringLiteral("TRepoManager");
const QString kDataSetClass = QStringLiteral("TDataSet");
const QString kStringsClass = QStringLiteral("TStrings");
const QString kCategory = QStringLiteral("Reports(Zelkon)");

// The largest ordinals of the enumerations a script may store.
constexpr int64_t kLastReportType = static_cast<int64_t>(TReportTypes::rtQRTMPL);
// Both limits are inclusive: Ordinal accepts the limit itself and refuses the next number.
constexpr int64_t kLastFormStyle = static_cast<int64_t>(vcl::TFormStyle::fsStayOnTop);

// The manager an instance stands for; null for nil and for other objects.
TRepoManager* ManagerOf(const TfsObjectRef* Instance, const TfsClassVariable* ClassType) {
  // The handlers treat a null result as nothing to do, so a call on nil or on a foreign object
  // ends quietly instead of raising.
  return fs::InstanceOf<TRepoManager>(Instance, ClassType, kManagerClass);
}

// An enumeration's value from its ordinal; one outside 0..last is an error.
template <class E>
E Ordinal(const TfsValue& value, int64_t last, const QString& type) {
  // The range is tested on the 64-bit number before the cast, so a huge value cannot wrap round
  // into a valid ordinal. With last = 3, the values 0 and 3 pass, while -1 and 4 raise.
  const int64_t n = value.AsInteger();
  if (n < 0 || n > last) {
    throw fs::EfsValueError(
        QStringLiteral("Invalid value %1: an ordinal of %2 (0 to %3) expected").arg(n).arg(type).arg(last));
  }
  return static_cast<E>(n);
}

// A live dataset, or null for nil; another object is an error.
db::TDataSet* DataSetOf(const TfsValue& value) {
  // A null reference stands for nil and goes on to SetDataSet or SetSubDataSet as a null pointer;
  // only a non-nil object of another class reaches the error below.
  const TfsObjectRef* ref = TfsObjectTable::Instance().Resolve(value, kDataSetClass);
  if (ref == nullptr) return nullptr;
  auto* data_set = ref->As<db::TDataSet>();
  if (data_set == nullptr) {
    throw fs::EfsValueError(
        QStringLiteral("Invalid object reference: TDataSet expected, the object is a %1").arg(ref->class_name));
  }
  return data_set;
}

// The reverse of DataSetOf: the property getters hand out a handle under the same class name that
// DataSetOf resolves when a script assigns it back.
TfsValue ValueOfDataSet(db::TDataSet* data_set) { return TfsObjectTable::Instance().ValueOf(data_set, kDataSetClass); }

// A class reference is the registered class's name; '' (or nil) for none.
void SetFormClass(TRepoManager& manager, const TfsValue& value) {
  // This test comes first because an unset or nil value need not be a string and could otherwise
  // fail the check below. The text '' ends in the same state, an empty class name.
  if (value.IsEmpty() || value.IsNull()) {
    manager.SetQRFormClass(QString());
    return;
  }
  if (!value.IsString()) {
    throw fs::EfsValueError(QStringLiteral("Invalid class reference: the name of a registered form class expected"));
  }
  manager.SetQRFormClass(value.AsString());
}

// The variables list from a script's string list or another manager's list.
void SetVarList(TRepoManager& manager, const TfsValue& value) {
  // Nil is not allowed here, unlike for the datasets: the reference is used below without a null
  // test.
  const TfsObjectRef* ref =
      TfsObjectTable::Instance().Resolve(value, kStringsClass, TfsObjectTable::TResolveOptions{.allow_nil = false});
  // Another manager's list is handed over whole. Assigning a manager's list to itself, as in
  // M.VarList := M.VarList, does nothing, so SetVarList is not given the very list it is about to
  // replace.
  if (const auto* vars = ref->As<reports::TVarStrings>()) {
    if (vars != &manager.VarList()) manager.SetVarList(*vars);
    return;
  }
  const auto* lines = ref->As<vcl::TStringList>();
  if (lines == nullptr) {
    throw fs::EfsValueError(
        QStringLiteral("Invalid object reference: TStrings expected, the object is a %1").arg(ref->class_name));
  }
  // The lines are gathered in a separate list first, so an exception while adding one leaves the
  // manager's present variables as they were.
  reports::TVarStrings copy;
  for (const QString& line : lines->Lines()) copy.Add(line);
  manager.SetVarList(copy);
}

// Runs the script's Create call. The script receives only a handle, which later calls turn back
// into the manager through ManagerOf.
TfsValue NewManager(TfsMethodHelper& caller) {
  TfsObjectTable& table = TfsObjectTable::Instance();
  const TfsObjectRef* owner_ref = table.Resolve(caller.Params(0), QStringLiteral("TComponent"));
  // A nil AOwner gives a manager without an owner component.
  vcl::TComponent* owner = owner_ref != nullptr ? owner_ref->component : nullptr;
  return TfsValue::MakeObject(table.HandleOfCreated(new TRepoManager(owner), kManagerClass, &caller.Script()));
}

// The parameters are read by position without a count check, so the indexes and the default values
// rely on the declarations in the constructor. The two procedures fall through to the empty value
// at the end.
TfsValue CallManager(TRepoManager& manager, const QString& name, TfsMethodHelper& caller) {
  if (name == u"EXECUTE") {
    manager.Execute(static_cast<int>(caller.Params(0).AsInteger()));
  } else if (name == u"SETVARIABLE") {
    manager.SetVariable(caller.Params(0).AsString(), fs::VariantOfFsValue(caller.Params(1)));
  } else if (name == u"GETREPORTFILENAME") {
    // The positions follow the declared order: report type, current name, WithPaths, DBFile. A bad
    // ordinal raises before the manager is asked.
    const auto kind = Ordinal<TReportTypes>(caller.Params(0), kLastReportType, QStringLiteral("TReportTypes"));
    return manager.GetReportFileName(
        kind, caller.Params(1).AsString(),
        {.with_paths = caller.Params(2).AsBoolean(), .db_file = caller.Params(3).AsBoolean()});
  }
  return {};
}

// Runs the two functions that belong to no class; CallMethod comes here only when both the class
// and the instance are null.
TfsValue CallFunction(const QString& name, TfsMethodHelper& caller) {
  if (name == u"SHOWPREVIEWFORM") {
    ShowPreviewForm(caller.Params(0).AsString());
  } else if (name == u"SAVEFRXREPORT") {
    // Nil is refused because SaveFRXReport takes the report by reference and has no form for a
    // missing one.
    const TfsObjectRef* ref = TfsObjectTable::Instance().Resolve(caller.Params(0), QStringLiteral("TfrxReport"),
                                                                 TfsObjectTable::TResolveOptions{.allow_nil = false});
    auto* report = ref->As<frx::TfrxReport>();
    if (report == nullptr) throw fs::EfsValueError(QStringLiteral("Invalid object reference: TfrxReport expected"));
    return SaveFRXReport(*report, caller.Params(1).AsString());
  }
  return {};
}

}  // namespace

// Only declares names; the work is done in CallMethod, GetProp and SetProp. A name declared here
// without a matching upper-case branch there would be accepted in a script and then silently do
// nothing.
TCallMethodRepoManager::TCallMethodRepoManager(fs::TfsScript* AScript) : TfsRTTIModule(AScript) {
  const auto [call, get, set] = fs::ModuleHandlers(this);

  // A script's own enumeration of either name is kept.
  if (AScript->Find(QStringLiteral("TFormStyle")) == nullptr) {
    // A script value is the place of the name in this list, counted from 0, and SetProp casts it
    // straight to the C++ enumeration, so the order here must match that type.
    AScript->AddEnum(QStringLiteral("TFormStyle"), QStringLiteral("fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"));
  }
  if (AScript->Find(QStringLiteral("TReportTypes")) == nullptr) {
    AScript->AddEnum(QStringLiteral("TReportTypes"), QStringLiteral("rtNone,rtQR,rtFR,rtXLS"));
  }

  TfsClassVariable* manager = AScript->AddClass(kManagerClass, QStringLiteral("TComponent"));
  manager->AddConstructor(QStringLiteral("Constructor Create(AOwner: TComponent)"), call);
  // The part in braces is a Pascal comment listing the button codes. The default 0 lets a script
  // write Execute without an argument while the handler still reads Params(0).
  manager->AddMethod(QStringLiteral("procedure Execute( pRepoButton: integer = 0 {0 - диалог,1-печать,2-на экран,"
                                    "3-редактор,4-Отмена,5-Экспорт в ExportFilename} )"),
                     call);
  manager->AddMethod(QStringLiteral("procedure SetVariable(pName :string; pValue :Variant)"), call);
  // Pascal names ignore letter case, so TREportTypes means the enumeration TReportTypes.
  manager->AddMethod(QStringLiteral("function GetReportFileName(ReportType :TREportTypes;const CurrName :string=''; "
                                    "WithPaths :boolean = true; DBFile :boolean = false) :string"),
                     call);
  struct Property {
    const char* name;
    const char* type;
  };
  // Each row needs a branch in both GetProp and SetProp under its upper-case form, for example
  // SUBDATASET for SubDataSet.
  static const Property kProperties[] = {
      {.name = "AdvancedName", .type = "string"},
      {.name = "ExportFileName", .type = "string"},
      {.name = "GroupName", .type = "string"},
      {.name = "CurrentReportName", .type = "string"},
      {.name = "CurrentReportType", .type = "TReportTypes"},
      {.name = "PreviewFormStyle", .type = "TFormStyle"},
      {.name = "DataSet", .type = "TDataset"},
      {.name = "SubDataSet", .type = "TDataset"},
      {.name = "VarList", .type = "TStrings"},
  };
  for (const Property& p : kProperties) {
    manager->AddProperty(QString::fromUtf8(p.name), QString::fromUtf8(p.type), get, set);
  }
  const QString notify = QStringLiteral("TfsNotifyEvent");
  // Events are tied directly to the manager's members, so they have no branches in GetProp or
  // SetProp.
  manager->AddEvent(QStringLiteral("OnNeedData"), notify, fs::BindNotifyEvent<TRepoManager>(&TRepoManager::OnNeedData));
  manager->AddEvent(QStringLiteral("AfterReport"), notify,
                    fs::BindNotifyEvent<TRepoManager>(&TRepoManager::AfterReport));
  manager->AddEvent(QStringLiteral("AfterPrint"), notify, fs::BindNotifyEvent<TRepoManager>(&TRepoManager::AfterPrint));
  // Declared as a variant because it takes either a class name or nil; SetFormClass does the type
  // check at run time.
  manager->AddProperty(QStringLiteral("QRFormClass"), QStringLiteral("variant"), get, set);

  AScript->AddMethod(QStringLiteral("procedure ShowPreviewForm(FileName :string)"), call, kCategory,
                     QStringLiteral("Показать предварительный просмотр готовой печ.формы"));
  // With FileName left out the handler passes '', which makes SaveFRXReport ask for a name in its
  // save dialog.
  AScript->AddMethod(QStringLiteral("function SaveFRXReport(const Report :TfrxReport; const FileName :string='' ) "
                                    ":string"),
                     call, kCategory, QStringLiteral("Сохранить готовый отчет в файле fp3"));
}

TfsValue TCallMethodRepoManager::CallMethod(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                            const QString& MethodName, TfsMethodHelper& Caller) {
  // A call without a class is a plain function. An instance without a class fits neither kind and
  // gives an empty value.
  if (ClassType == nullptr) return Instance == nullptr ? CallFunction(MethodName, Caller) : TfsValue();
  if (ClassType->Name().compare(kManagerClass, Qt::CaseInsensitive) != 0) return {};
  // Create has to be handled before the lookup below, since no manager exists yet and ManagerOf
  // would give null.
  if (MethodName == u"CREATE") return NewManager(Caller);
  TRepoManager* manager = ManagerOf(Instance, ClassType);
  return manager != nullptr ? CallManager(*manager, MethodName, Caller) : TfsValue();
}

TfsValue TCallMethodRepoManager::GetProp(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                         const QString& PropName) {
  TRepoManager* manager = ManagerOf(Instance, ClassType);
  if (manager == nullptr) return {};
  if (PropName == u"ADVANCEDNAME") return manager->AdvancedName;
  if (PropName == u"EXPORTFILENAME") return manager->ExportFileName;
  if (PropName == u"GROUPNAME") return manager->GroupName;
  if (PropName == u"CURRENTREPORTNAME") return manager->CurrentReportName;
  // Enumerations cross as plain integers, the form that SetProp checks through Ordinal on the way
  // back.
  if (PropName == u"CURRENTREPORTTYPE") return static_cast<int64_t>(manager->CurrentReportType);
  if (PropName == u"PREVIEWFORMSTYLE") return static_cast<int64_t>(manager->PreviewFormStyle);
  if (PropName == u"DATASET") return ValueOfDataSet(manager->DataSet());
  if (PropName == u"SUBDATASET") return ValueOfDataSet(manager->SubDataSet());
  if (PropName == u"VARLIST") {
    // The list is part of the manager, so the manager is named as its keeper, and the empty
    // deleter leaves the table nothing to free. A deleter here would destroy a list the manager
    // still uses.
    return TfsObjectTable::Instance().ValueOf(&manager->VarList(), kStringsClass,
                                              fs::TfsObjectLife{.keeper = manager, .deleter = {}});
  }
  if (PropName == u"QRFORMCLASS") return manager->QRFormClass();
  return {};
}

void TCallMethodRepoManager::SetProp(const TfsObjectRef* Instance, const TfsClassVariable* ClassType,
                                     const QString& PropName, const TfsValue& Value) {
  TRepoManager* manager = ManagerOf(Instance, ClassType);
  if (manager == nullptr) return;
  if (PropName == u"ADVANCEDNAME") {
    manager->AdvancedName = Value.AsString();
  } else if (PropName == u"EXPORTFILENAME") {
    manager->ExportFileName = Value.AsString();
  } else if (PropName == u"GROUPNAME") {
    manager->GroupName = Value.AsString();
  } else if (PropName == u"CURRENTREPORTNAME") {
    manager->CurrentReportName = Value.AsString();
  } else if (PropName == u"CURRENTREPORTTYPE") {
    // Ordinal raises before the assignment takes place, so a refused value leaves the old report
    // type in force. The same holds for the form style and, through DataSetOf, for both datasets.
    manager->CurrentReportType = Ordinal<TReportTypes>(Value, kLastReportType, QStringLiteral("TReportTypes"));
  } else if (PropName == u"PREVIEWFORMSTYLE") {
    manager->PreviewFormStyle = Ordinal<vcl::TFormStyle>(Value, kLastFormStyle, QStringLiteral("TFormStyle"));
  } else if (PropName == u"DATASET") {
    manager->SetDataSet(DataSetOf(Value));
  } else if (PropName == u"SUBDATASET") {
    manager->SetSubDataSet(DataSetOf(Value));
  } else if (PropName == u"VARLIST") {
    SetVarList(*manager, Value);
  } else if (PropName == u"QRFORMCLASS") {
    SetFormClass(*manager, Value);
  }
}

void RegisterCallMethodRepoManager() {
  // The factory runs once for each module wanted and passes ownership out through the unique_ptr.
  fs::RegisterRTTIModule(QStringLiteral("TCallMethodRepoManager"),
                         [](fs::TfsScript* script) { return std::make_unique<TCallMethodRepoManager>(script); });
}

}  // namespace tabulon::scripting
