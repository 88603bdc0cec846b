// The script host: finding scripts and units in the file store and the
// script folders, choosing the language by extension, and the fixed error
// texts.
#include "scripting/host/fast_script.h"

#include <QFileInfo>

#include <algorithm>

#include "platform/rtl/string_list.h"
#include "platform/script/fs_objects.h"
#include "services/core/file_names.h"
#include "services/core/string_helpers.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/show_hint.h"

namespace tabulon::scripting {

namespace {

// The single process-wide copy of the folder list, shared by ScriptPathList, SetScriptPathList and
// ScriptFolders. As a function-local static it is built on first use, so callers need not care
// about start-up order.
QString& PathList() {
  static QString list;
  return list;
}

const QString kScriptsPrefix = QStringLiteral("scripts\\");

// Disk paths use "/" and are absolute with a leading "/"; everything else
// (also a store name such as "scripts\\a.pas") is relative.
bool IsAbsolutePath(const QString& name) { return name.startsWith(u'/'); }

// The folder part of a name, with its separator; "" when the name has
// none. A disk path is cut only at "/" ("\\" is a plain character in a
// disk file name); a store name at either.
QString FolderOf(const QString& name, bool disk_path) {
  // With no separator both searches give -1, so the result is empty. The store name
  // "scripts\sub/a.pas" gives "scripts\sub/", since the later of the two separators wins.
  const qsizetype slash = name.lastIndexOf(u'/');
  const qsizetype cut = disk_path ? slash : std::max(slash, name.lastIndexOf(u'\\'));
  return cut < 0 ? QString() : name.left(cut + 1);
}

// An empty folder would become "/", the root. Callers never pass one: ScriptFolders skips empty
// parts, and DoGetUnit passes absolute folders here.
QString WithDiskSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

QString WithStoreSeparator(const QString& folder) {
  return folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + u'\\';
}

// Store names of scripts live under "scripts\".
QString InScriptsFolder(const QString& name) {
  // The prefix test ignores case and keeps the name as written: "Scripts\a.pas" stays as it is,
  // "a.pas" becomes "scripts\a.pas". Applying it twice therefore adds nothing.
  return name.startsWith(kScriptsPrefix, Qt::CaseInsensitive) ? name : kScriptsPrefix + name;
}

// Whether the include path lists `folder`: disk folders differ by letter
// case, store folders do not.
bool IsListed(const vcl::TStringList& include, const QString& folder) {
  // The kind of `folder` decides the comparison for all lines. The text must match in full, so
  // "/s" and "/s/" count as different folders; the list relies on a steady ending separator.
  const Qt::CaseSensitivity cs = IsAbsolutePath(folder) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const QStringList lines = include.Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.compare(folder, cs) == 0; });
}

bool IsDiskFile(const QString& path) { return QFileInfo(path).isFile(); }

// Empty parts are dropped, so "/a/;;/b/;" yields two folders and an empty list yields none.
QStringList ScriptFolders() { return PathList().split(u';', Qt::SkipEmptyParts); }

// Goes through TStringList, as the store branch of DoGetUnit does, so a unit's text is put
// together the same way from either source.
QString DiskText(const QString& path) {
  vcl::TStringList lines;
  lines.LoadFromFile(path);
  return lines.Text();
}

}  // namespace

QString ScriptPathList() { return PathList(); }

// Takes effect at the next LoadFromFile. Folders that an earlier load copied into a host's
// IncludePath stay there, and DoGetUnit reads that path, not this list.
void SetScriptPathList(const QString& value) { PathList() = value; }

QString GetSyntaxTypeByExt(const QString& FileName) {
  // The extension keeps its dot and is compared in upper case: "a.Vbs" gives ".VBS" and so
  // "BasicScript".
  const QString ext = services::FileNameExt(services::DequoteStr(FileName)).toUpper();
  if (ext == u".JS") return QStringLiteral("JScript");
  if (ext == u".VB" || ext == u".VBS" || ext == u".BAS") return QStringLiteral("BasicScript");
  if (ext == u".C" || ext == u".CPP") return QStringLiteral("C++Script");
  if (ext.isEmpty() || ext == u".PAS") return QStringLiteral("PascalScript");
  return {};
}

TMyFastScript::TMyFastScript(vcl::TComponent* AOwner) : TfsScript(AOwner) {
  // The lambda holds `this`, so the hook is valid just as long as this host.
  OnGetUnit = [this](fs::TfsScript& sender, const QString& unit_name, QString& unit_text) {
    DoGetUnit(sender, unit_name, unit_text);
  };
  AddRTTI();
}

void TMyFastScript::LoadFromFile(const QString& Value) {
  // Cleared first, so after a failed load FileName() is empty while ScriptName() already holds the
  // requested name, quotes included.
  file_name_.clear();
  script_name_ = Value;
  const QString name = services::DequoteStr(Value);
  bool loaded = false;
  bool from_store = false;
  if (!name.isEmpty()) {
    SetSyntaxType(GetSyntaxTypeByExt(name));
    // An absolute name skips both the store and the script folders and goes straight to the disk
    // check below.
    const bool relative = !IsAbsolutePath(name);
    if (relative) {
      if (const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface()) {
        const QString store_name = InScriptsFolder(name);
        if (store->DBFileExists(store_name)) {
          store->DBLoadStrings(store_name, Lines());
          file_name_ = store_name;
          loaded = true;
          // Remembered because FolderOf cuts store names at "\" as well, but disk paths at "/"
          // alone.
          from_store = true;
        }
      }
    }
    if (!loaded && relative) {
      // Folders are tried in list order and the first hit wins, so an earlier folder hides a
      // script of the same name in a later one.
      for (const QString& folder : ScriptFolders()) {
        const QString path = WithDiskSeparator(folder) + name;
        if (IsDiskFile(path)) {
          Lines().LoadFromFile(path);
          file_name_ = path;
          loaded = true;
          break;
        }
      }
    }
  }
  // Reached by absolute names and by relative ones found nowhere above; QFileInfo resolves the
  // latter against the current working directory. An empty name goes straight to the error.
  if (!loaded) {
    if (name.isEmpty() || !IsDiskFile(name)) {
      throw vcl::Exception(QStringLiteral("Скрипт ") + Value + QStringLiteral(" не найден."));
    }
    Lines().LoadFromFile(name);
    file_name_ = name;
  }
  vcl::TStringList& include = IncludePath();
  const QString own_folder = FolderOf(file_name_, !from_store);
  // The script's own folder goes to the front so that units beside it are found before those of
  // the script folders. One already listed keeps its place. A bare name found in the working
  // directory has no folder part and adds nothing. The IsListed checks keep repeated loads from
  // adding duplicates.
  if (!own_folder.isEmpty() && !IsListed(include, own_folder)) include.Insert(0, own_folder);
  for (const QString& folder : ScriptFolders()) {
    if (!IsListed(include, folder)) include.Add(folder);
  }
}

QString TMyFastScript::GetErrorString() const {
  return QStringLiteral("Ошибка : ") + ErrorMsg() + QStringLiteral(" в модуле ") + ErrorUnit() + QStringLiteral(" (") +
         ErrorPos() + u')';
}

void TMyFastScript::ShowErrorStr() const {
  // The class name is written out: a derived host reports as this one.
  services::ShowErrorHint(GetErrorString(), QStringLiteral("Ошибка в TMyFastScript"), -1);
}

void TMyFastScript::HintErrorStr() const { services::ShowErrorHint(GetErrorString(), QStringLiteral(" "), -1); }

void TMyFastScript::RaiseErrorStr() const { throw MyScriptCompilerException(GetErrorString()); }

void TMyFastScript::SetVariable(const QString& Name, const QString& Typ, const fs::TfsValue& Value) {
  const fs::TfsItem* item = Find(Name);
  // Find can also return an item of the shared library. Comparing it with the library's own result
  // tells the two apart, so setting a variable here never changes a value other scripts see. An
  // item of another kind, such as a method, also leads to AddVariable.
  const bool own_value = item != nullptr && item != TfsScript::Library().Find(Name) &&
                         (item->Kind() == fs::TfsItemKind::Variable || item->Kind() == fs::TfsItemKind::Constant ||
                          item->Kind() == fs::TfsItemKind::Object);
  if (own_value) {
    TfsScript::SetVariable(Name, Value);
  } else {
    AddVariable(Name, Typ, Value);
  }
}

fs::TfsValue TMyFastScript::Evaluate(const QString& Expression) {
  fs::TfsValue result = TfsScript::Evaluate(Expression);
  // On failure the engine's result carries the error text, which is why it is read as a string
  // here.
  if (EvaluationFailed()) throw vcl::Exception(QStringLiteral("Ошибка выполнения функции: ") + result.AsString());
  return result;
}

// Disk folders come before the store here, the reverse of LoadFromFile. UnitText is assigned only
// on success. The folders are taken from Sender, which need not be this host.
void TMyFastScript::DoGetUnit(fs::TfsScript& Sender, const QString& UnitName, QString& UnitText) {
  if (IsAbsolutePath(UnitName) && IsDiskFile(UnitName)) {
    UnitText = DiskText(UnitName);
    return;
  }
  const QStringList folders = Sender.IncludePath().Lines();
  for (const QString& folder : folders) {
    // Relative entries are store folders, which wait for the second pass below.
    if (!IsAbsolutePath(folder)) continue;
    const QString path = WithDiskSeparator(folder) + UnitName;
    if (IsDiskFile(path)) {
      UnitText = DiskText(path);
      return;
    }
  }
  if (!IsAbsolutePath(UnitName)) {
    if (const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface()) {
      QStringList candidates;
      for (const QString& folder : folders) {
        if (folder.isEmpty() || IsAbsolutePath(folder)) continue;
        // For the unit "lib.pas", the folders "sub" and "scripts\sub\" both give
        // "scripts\sub\lib.pas".
        candidates.append(InScriptsFolder(WithStoreSeparator(folder)) + UnitName);
      }
      // Added last, so the plain scripts folder is the fallback after the listed store folders.
      candidates.append(InScriptsFolder(UnitName));
      for (const QString& store_name : candidates) {
        if (store->DBFileExists(store_name)) {
          vcl::TStringList lines;
          store->DBLoadStrings(store_name, lines);
          UnitText = lines.Text();
          return;
        }
      }
    }
  }
  throw vcl::Exception(QStringLiteral("Модуль ") + UnitName + QStringLiteral(" не найден скриптом!"));
}

uint32_t TMyFastScript::AddedByHandle() const {
  if (AddedBy() == nullptr || added_by_handle_ == 0) return 0;
  const fs::TfsObjectRef* ref = fs::TfsObjectTable::Instance().Find(added_by_handle_);
  if (ref == nullptr) return 0;
  const void* address = ref->component != nullptr ? static_cast<const void*>(ref->component) : ref->address;
  // The stored handle counts only while it still leads to the object AddedBy points at. If AddedBy
  // was changed without SetAddedByObject, the addresses differ and the answer is 0.
  return address == AddedBy() ? added_by_handle_ : 0;
}

void TMyFastScript::SetAddedByObject(uint32_t handle) {
  const fs::TfsObjectRef* ref = handle != 0 ? fs::TfsObjectTable::Instance().Find(handle) : nullptr;
  if (ref == nullptr) {
    SetAddedBy(nullptr);
    added_by_handle_ = 0;
    return;
  }
  // AddedByHandle makes the same choice, component first and then address. Both must stay alike,
  // or its comparison would fail for a live object.
  SetAddedBy(ref->component != nullptr ? static_cast<const void*>(ref->component) : ref->address);
  added_by_handle_ = handle;
}

}  // namespace tabulon::scripting
