// Export filters: writers of prepared pages into other file types, and the
// engine's ordered library of them (description, extension, factory). A
// filter is made for one target file; Export writes the pages into a
// temporary file beside the target and renames it over the target only on
// success, so a failed export leaves no file (and an earlier file as it
// was). Errors raise vcl::Exception naming the file.
// Ownership: a factory's filter belongs to its caller. The library is the
// process's, filled on first use with the built-in filters; GUI thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report/qr_print_context.h"
#include "platform/rtl/component.h"

namespace tabulon::report {

class TQRPrinter;
class TQuickRep;
class TQRCompositeReport;

// A filter writing prepared pages to one file.
class TQRPagesFilter : public TQRExportFilter {
 public:
  explicit TQRPagesFilter(QString file_name);
  ~TQRPagesFilter() override;

  [[nodiscard]] const QString& FileName() const { return file_name_; }

  // Elements that export themselves are on the page lists as well, so a
  // filter of pages takes no pictures of them.
  [[nodiscard]] bool AcceptsGraphics() const override { return false; }
  void AcceptGraphic(const QRectF& rect, const QImage& picture) override;

  // Writes every page of `pages` to FileName (see the file comment); a
  // printer object without pages is an error and writes nothing.
  void Export(const TQRPrinter& pages);

 protected:
  // Writes the pages into `temp_name` (a new file beside the target).
  virtual void WriteFile(const TQRPrinter& pages, const QString& temp_name) = 0;

  // A further file WriteFile wrote beside a target of its own (`written`,
  // made with vcl::CreateFileBeside): Export renames it over `target`
  // together with the main file once everything is written and prepared,
  // and removes it when anything fails.
  void AddCompanionFile(const QString& written, const QString& target);

 private:
  struct Companion {
    QString written;
    QString target;
  };
  QString file_name_;
  std::vector<Companion> companions_;
};

using TQRFilterFactory = std::function<std::unique_ptr<TQRPagesFilter>(const QString& file_name)>;

struct TQRExportFilterEntry {
  QString Description;  // what a file dialog shows
  QString Extension;    // upper case, without dot, at most 3 characters
  TQRFilterFactory Factory;
};

class TQRExportFilterLibrary {
 public:
  [[nodiscard]] int Count() const { return static_cast<int>(entries_.size()); }
  // Entry `index` (0-based); throws std::out_of_range outside.
  [[nodiscard]] const TQRExportFilterEntry& Entry(int index) const { return entries_.at(index); }
  // Adds a filter at the end (other parts of the program add theirs).
  void Add(TQRExportFilterEntry entry);
  // Index of the first entry whose extension is `extension` (any letter
  // case, without dot); -1 when none.
  [[nodiscard]] int IndexOf(const QString& extension) const;
  // A new filter for `file_name` from the entry of `extension`; null when
  // no entry has it.
  [[nodiscard]] std::unique_ptr<TQRPagesFilter> Create(const QString& extension, const QString& file_name) const;

 private:
  std::vector<TQRExportFilterEntry> entries_;
};

// The process's library: CSV, text, workbook, WMF, HTML, PDF, BMP, PNG,
// JPEG and TIFF, in that order, then what was added.
[[nodiscard]] TQRExportFilterLibrary& QRExportFilterLibrary();

// Adds the RTF filter (rich text of the pages' text) at the end of the
// library unless the library has one.
void AddRTFExportFilter();

// An export filter as a component, as forms and the report editor carry
// them: making one puts its format into the library when the library
// lacks it (the built-in ones are there from the start; RTF is added).
// Owned by its owner; GUI thread.
class TQRExportFilterComponent : public vcl::TComponent {
 public:
  // `class_name` as files name the filter ("TQRRTFFilter"), `extension`
  // its format ("RTF").
  TQRExportFilterComponent(vcl::TComponent* owner, const QString& class_name, const QString& extension);
  [[nodiscard]] QString ClassName() const override { return class_name_; }
  [[nodiscard]] const QString& Extension() const { return extension_; }

 private:
  QString class_name_;
  QString extension_;
};

// Helpers of filters, here and in other libraries' writers.
namespace filters {
// Writes `bytes` as the whole of the new file `name` a filter made for
// `target`; raises EFileError naming `target`.
void WriteFilterFile(const QString& name, const QString& target, const QByteArray& bytes);

// The file of page `number` of a filter writing one file per page: page 1
// is `file_name` itself, page n goes beside it as "<stem>_<n>.<suffix>".
[[nodiscard]] QString PageFileName(const QString& file_name, int number);
}  // namespace filters

// Runs `report` again with `filter` as its export hook (its pages replace
// the printer object's), then writes those pages through the filter.
void ExportReport(TQuickRep& report, TQRPagesFilter& filter);
void ExportReport(TQRCompositeReport& report, TQRPagesFilter& filter);

}  // namespace tabulon::report
