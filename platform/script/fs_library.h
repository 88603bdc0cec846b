// The standard declarations of the global library script: TObject,
// TComponent, TStrings and TStringList, Exception, the names TDataSet,
// TDataset and TfrxReport, nil and Null, and the string and number
// functions. Internal to the script engine.
#pragma once

#include "platform/script/fs_script.h"

#include <QString>

namespace tabulon::fs {

// An object of the script class Exception ("raise Exception.Create('x')"):
// the runtime raises its message. Registered in the object table as
// exactly this type.
struct TfsExceptionObject {
  QString message;
};

// Declares the library into `library` (called once, by TfsScript::Library).
void AddLibraryDeclarations(TfsScript& library);

}  // namespace tabulon::fs
