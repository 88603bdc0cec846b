// CopyDataSetToClientDataSet: fills a client dataset from any dataset,
// either as one data packet through a provider (structure and rows) or
// field by field into fields the caller describes.
//
// The target's controls are disabled during the copy and enabled again on
// every path. Provider, dataset and conversion errors are raised to the
// caller. GUI thread only.
#pragma once

#include <QString>

#include <vector>

#include "platform/db/db_types.h"

namespace tabulon::db {
class TClientDataSet;
class TDataSet;
}  // namespace tabulon::db

namespace tabulon::viewer {

struct TCopyDataSetOptions {
  bool fetch_all = false;         // go to the open source's last record and back before the packet
  bool clear_field_defs = false;  // clear the target's field definitions first
};

// `field_names` describe target fields to find or create: types,
// kinds and sizes by position, a list shorter than the names giving its
// last element to the rest (no sizes: 0; no kinds: data). With a data
// kind among `field_kinds` the rows are copied field by field; otherwise
// (and without names) the target gets the provider's packet. Names without
// types raise "В списке типов полей должен быть хотя бы один элемент".
void CopyDataSetToClientDataSet(db::TClientDataSet& target, db::TDataSet& source,
                                const std::vector<QString>& field_names, const std::vector<db::TFieldType>& field_types,
                                const std::vector<db::TFieldKind>& field_kinds, const std::vector<int>& field_sizes,
                                const TCopyDataSetOptions& options);

}  // namespace tabulon::viewer
