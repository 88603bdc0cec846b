// Opening a file, a folder or an address with the desktop's opener (the
// stand-in for the Windows shell's default verb). The opening itself is an
// installable action, so tests and other desktops can replace it. GUI
// thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace tabulon::services {

// How the opened program's window should come up. Linux desktops give the
// opener no say over another program's window, so the default action
// ignores it.
enum class ShellShowMode : uint8_t { kNormal = 0, kMinimized = 1, kMaximized = 2, kHidden = 3 };

struct ShellOpenRequest {
  QString file_name;
  QString parameters;
  QString directory;
  ShellShowMode show_mode = ShellShowMode::kNormal;
};

// Result codes in the shell's manner: above 32 means success.
constexpr int kShellOpenOk = 33;
constexpr int kShellErrorFileNotFound = 2;
constexpr int kShellErrorNoAssociation = 31;

// Opens the file: an executable file is started with the parameters in
// the given working folder; anything else goes to the desktop's opener
// (xdg-open). Returns kShellOpenOk, kShellErrorFileNotFound for a local
// file that does not exist, or kShellErrorNoAssociation when nothing could
// open it.
int ShellOpenFile(const QString& file_name, const QString& parameters, const QString& directory,
                  ShellShowMode show_mode = ShellShowMode::kNormal);

// Replaces the opening action (null restores the desktop's); returns the
// previous one.
using ShellOpener = std::function<int(const ShellOpenRequest&)>;
ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace tabulon::services
