// File lists by folders and masks: the files of a list of folders that
// match a list of masks, optionally in subfolders, newer than a date,
// without excluded masks, as full, relative or bare names. Reads the file
// system; no state; thread-safe as far as the list is the caller's own.
#pragma once

#include "platform/rtl/date_time.h"
#include "platform/rtl/string_list.h"

#include <QString>

namespace tabulon::services {

struct FileListOptions {
  QString masks{};              // ";"-separated, items not trimmed; "" means "*"
  QString exclude_masks{};      // ";"-separated; matched without regard to case
  bool full_path = false;       // each name preceded by its folder
  bool recursive = false;       // subfolders first, in the order the system lists them
  bool with_ext = false;        // keep the extension
  vcl::TDateTime min_date = 0;  // when not 0: files last written on that day or later
  bool append = false;          // keep the list's lines
  QString base_folder{};        // names relative to this folder (ending in "/") when not full_path
};

// Fills `list` with the files found in `folders` (";"-separated, not
// trimmed; "" lists nothing). `list` null raises vcl::Exception with
// "параметр List не проинициализирован или не указан в GetFileList".
// Missing folders add nothing; a file that matches two masks is added
// twice; symbolic links to folders are not walked into.
void GetFileList(const QString& folders, vcl::TStringList* list, const FileListOptions& options);

}  // namespace tabulon::services
