// INI objects as lines of INI text and back: per section "[name]", its
// name=value lines and, for in-memory INI objects, an empty line. The
// caller owns both objects; one thread at a time.
#pragma once

#include "platform/rtl/custom_ini_file.h"
#include "platform/rtl/string_list.h"

namespace tabulon::services {

// Appends the INI text of `ini` to `list`. For an INI object that is not
// held in memory the list is emptied first and no empty line follows a
// section.
void IniToStrings(const vcl::TCustomIniFile& ini, vcl::TStringList& list);

// Replaces the content of `ini` with the INI text in `list`: parsed into an
// in-memory INI object; for any other, every section is erased and then
// every name=value of every section of `list` is written.
void StringsToIni(vcl::TCustomIniFile& ini, const vcl::TStringList& list);

}  // namespace tabulon::services
