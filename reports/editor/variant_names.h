// Names of report variant files: the cleaned variant name, the file name of
// a report's variant on disk or in the file store, and the variant a file
// name holds. Plain functions, any thread.
#pragma once

#include <QString>

namespace tabulon::reports {

inline constexpr const char* kVariantExtension = ".qrsa";
inline constexpr const char* kDefaultVariantName = "- Вариант по умолчанию -";

// Replaces every character that is not a letter, a digit or one of
// " `~@#№;$%^&()-_+=,." by "_".
[[nodiscard]] QString CleanVariantName(const QString& variant);
// The variant of a file name: the text between the first "[" and a final
// "]" of the name without folder ("/" or "\") and extension ("-" when
// empty); empty when the name does not end with "]" or has no "[".
[[nodiscard]] QString ParseRepoFileName(const QString& file_name);

struct VariantFileOptions {
  bool in_store = false;  // the store's name, when a store is present
};
// "RepoEdit\R[V].qrsa" in the store, else the variant folder + "R[V].qrsa".
[[nodiscard]] QString GetVariantFileName(const QString& report_name, const QString& variant,
                                         const VariantFileOptions& options);

}  // namespace tabulon::reports
