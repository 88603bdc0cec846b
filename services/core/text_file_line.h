// Reading a whole text file or one of its lines, looking for relative
// names in the program's folder and then in the settings folder. No state;
// thread-safe.
#pragma once

#include <QString>

namespace tabulon::services {

// The file's whole text (line_no 0: its lines joined by CR LF with a final
// CR LF) or its line `line_no` counted from 1 ("" for an empty file).
// Raises vcl::Exception "Файл не указан" for an empty name, "Файл <name>
// не найден" when the file is not found, vcl::EStringListError for a line
// beyond the last. A byte-order mark decides the encoding, else the ANSI
// code page.
QString ReadTextFileLine(const QString& file_name, int line_no);

}  // namespace tabulon::services
