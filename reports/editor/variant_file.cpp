// The editor's variant file: its name, SaveReport (the INI text packed
// into a file written beside the variant and renamed over it, or into the
// store), RestoreReport and DeleteSavedReport (which removes the file, or
// when clearing keeps it as a packed empty text that restores nothing).
#include "reports/editor/variant_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include "platform/report/quick_rep.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/replace_file.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "services/core/zlib_packing.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/my_wait.h"

namespace tabulon::reports {

namespace {

// The kind the store is given for saved streams.
constexpr int kStoreStreamKind = 2;

// The store variants go to: with the store flag, the store when present.
ComPtr<services::IDBFilesInterface> VariantStore(const TRepoEdit& editor) {
  return editor.FISDBFile ? services::FindDBFilesInterface() : nullptr;
}

// Packs `ini` into a new file beside `file_name` and renames it over that
// file; a failure leaves the old file and no new one.
void WritePackedFile(const vcl::TMemIniFile& ini, const QString& file_name) {
  const QString written = vcl::CreateFileBeside(file_name);
  try {
    {
      QFile file(written);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(file_name, file.errorString()));
      }
      services::CompressIniToStream(ini, file, services::PackLevel::kDefault);
      file.close();
      if (file.error() != QFileDevice::NoError) {
        throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(file_name, file.errorString()));
      }
    }
    vcl::CommitReplacement(vcl::PrepareReplacement(written, file_name), file_name);
  } catch (...) {
    QFile::remove(written);
    throw;
  }
}

// Packs `ini` into the store under `name`.
void SavePackedToStore(const vcl::TMemIniFile& ini, services::IDBFilesInterface& store, const QString& name) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  services::CompressIniToStream(ini, buffer, services::PackLevel::kDefault);
  store.DBSaveStream(name, buffer, vcl::Now(), kStoreStreamKind);
}

}  // namespace

QString TRepoEdit::FileName() const {
  return GetVariantFileName(FReportName, FVariantName, VariantFileOptions{.in_store = FISDBFile});
}

void TRepoEdit::SaveReport() {
  CheckAttached();
  if (FAppendObj != nullptr) {
    vcl::TCustomControl* waiting = FAppendObj;
    FAppendObj = nullptr;
    delete waiting;
  }
  InitRepoEditSettings();
  vcl::TMemIniFile ini;
  services::TMyWait wait(QStringLiteral("Идет сохранение отчета"));
  wait.ShowProgress();
  WriteVariantIni(*this, ini, [&wait](int percent) { wait.SetProgressBarPos(percent); });
  const auto store = VariantStore(*this);
  const QString name = FileName();
  if (store != nullptr) {
    SavePackedToStore(ini, *store, name);
  } else {
    WritePackedFile(ini, name);
  }
}

void TRepoEdit::RestoreReport() {
  if (IsDesigning()) return;
  CheckAttached();
  InitRepoEditSettings();
  FThReport->SetBounds(0, 0, FThReport->Width(), FThReport->Height());
  FThReport->SetEnabled(true);

  vcl::TMemIniFile ini;
  const auto store = VariantStore(*this);
  const QString name = FileName();
  if (store != nullptr && store->DBFileExists(name)) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    store->DBLoadStream(name, buffer);
    services::DecompressStreamToIni(buffer, ini);
  } else if (QFileInfo(name).isFile()) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
      throw vcl::EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, file.errorString()));
    }
    services::DecompressStreamToIni(file, ini);
  }
  if (!Enabled()) return;

  services::TMyWait wait(QStringLiteral("Идет просмотр настроек данной формы"));
  wait.ShowProgress();
  ApplyVariantIni(*this, ini, [&wait](int percent) { wait.SetProgressBarPos(percent); });
}

// Deleting removes the variant's file. Clearing keeps the variant listed:
// its file becomes the packed text of an empty INI, which restores
// nothing, so the report keeps its own design.
bool TRepoEdit::DeleteSavedReport(bool delete_report) {
  try {
    InitRepoEditSettings();
    const QString name = FileName();
    const vcl::TMemIniFile empty;
    if (const auto store = VariantStore(*this); store != nullptr && store->DBFileExists(name)) {
      if (delete_report) {
        store->DBDeleteFile(name);
      } else {
        SavePackedToStore(empty, *store, name);
      }
    } else if (QFileInfo::exists(name)) {
      if (!delete_report) {
        WritePackedFile(empty, name);
      } else if (!QFile::remove(name)) {
        throw vcl::EFileError(QStringLiteral("Cannot delete file \"%1\"").arg(name));
      }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tabulon::reports
