// Walking folders for file lists.
#include "services/core/file_list.h"

#include "platform/rtl/exceptions.h"
#include "services/core/file_mask.h"
#include "services/core/file_names.h"
#include "services/core/string_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cmath>

namespace tabulon::services {
namespace {

// The relative path of `folder` to `base`, as the platform computes it
// with `base` taken as a file name (so `base` ends in "/" to mean itself).
QString RelativePath(const QString& base, const QString& folder) {
  // Everything after the last "/" is dropped: "/data/in/" means "/data/in", but "/data/in" means
  // "/data". A base with nothing before its last "/", or with no "/", counts as the root.
  const qsizetype cut = base.lastIndexOf(u'/');
  const QString base_dir = cut < 0 ? QString() : base.left(cut);
  QString rel = QDir(base_dir.isEmpty() ? QStringLiteral("/") : base_dir).relativeFilePath(folder);
  if (rel == u".") rel.clear();
  return rel;
}

// Works depth first: the files of the subfolders enter the list before the folder's own.
void ListFolder(const QString& folder, vcl::TStringList& list, const QStringList& masks, const FileListOptions& options,
                const QString& base_folder) {
  const QDir dir(folder);
  if (!dir.exists()) return;
  if (options.recursive) {
    // Unsorted: the order the file system lists them.
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& sub : subfolders) {
      // A link to a parent folder would otherwise make the recursion go round in circles.
      if (sub.isSymLink()) continue;
      // Without a given base, the starting folder becomes the base for its whole subtree. Starting
      // at "/a", a file in "/a/b/c" gets the prefix "b/c/", while files directly in "/a" get none.
      ListFolder(folder + u'/' + sub.fileName(), list, masks, options,
                 base_folder.isEmpty() ? NormalizeFolder(folder) : base_folder);
    }
  }
  QString prefix;
  if (options.full_path) {
    prefix = NormalizeFolder(folder);
  } else if (!base_folder.isEmpty()) {
    const QString rel = RelativePath(base_folder, folder);
    if (!rel.isEmpty()) prefix = rel + u'/';
  }
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
  // The masks form the outer loop, so the names of one folder are grouped by mask, in the order
  // the masks are given.
  for (const QString& mask : masks) {
    for (const QFileInfo& file : files) {
      const QString name = file.fileName();
      if (!MatchesFileMask(name, mask)) continue;
      if (!TrimStr(options.exclude_masks).isEmpty() && MatchesMaskList(name, options.exclude_masks)) continue;
      if (options.min_date != 0) {
        // The time of day is cut off before comparing: a file written at day 45000.6 counts as
        // 45000 and passes a min_date of 45000.
        const double day = std::floor(vcl::FromQDateTime(file.lastModified()));
        if (day < options.min_date) continue;
      }
      list.Add(prefix + (options.with_ext ? name : FileNameWithoutExt(name)));
    }
  }
}

}  // namespace

void GetFileList(const QString& folders, vcl::TStringList* list, const FileListOptions& options) {
  if (list == nullptr) {
    throw vcl::Exception(QStringLiteral("параметр List не проинициализирован или не указан в GetFileList"));
  }
  list->BeginUpdate();
  try {
    if (!options.append) list->Clear();
    const QStringList masks =
        options.masks.isEmpty() ? QStringList{QStringLiteral("*")} : SplitStr(options.masks, QStringLiteral(";"));
    for (const QString& folder : SplitStr(folders, QStringLiteral(";"))) {
      if (folder.isEmpty()) continue;
      // ListFolder adds its own "/" before subfolder names, so trailing separators are removed
      // first: "/data//" becomes "/data". The size check keeps the root "/" from becoming empty.
      QString trimmed = folder;
      while (trimmed.size() > 1 && IsPathSeparator(trimmed.back())) trimmed.chop(1);
      ListFolder(trimmed, *list, masks, options, options.base_folder);
    }
  } catch (...) {
    // Each BeginUpdate needs its EndUpdate, also when the walk fails; names added before the
    // failure stay in the list.
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

}  // namespace tabulon::services
