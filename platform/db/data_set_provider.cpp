// The data packet of a dataset, written by an engine dataset of the same
// fields.
#include "platform/db/data_set_provider.h"

#include <cstring>
#include <vector>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "platform/db/blob_fields.h"
#include "platform/db/field_type_map.h"

namespace tabulon::db {

using engine::kPropCodePage;
using engine::kPropLogChanges;
using engine::kPropPacketFormat;

// Copies the open dataset's records into a temporary engine dataset with the same field
// descriptors and has that engine dataset write the packet. GetPacketArray does the work and
// returns the raw array; GetPacket turns that array into bytes. The copy walks the source's own
// cursor, so the source must be active, and its position is bookmarked first and restored after
// the loop.
QByteArray TDataSetProvider::GetPacket(TDataPacketFormat format) { return TakePacketBytes(GetPacketArray(format)); }

SAFEARRAY* TDataSetProvider::GetPacketArray(TDataPacketFormat format) {
  TDataSet& source = dataset_;
  source.CheckActive();
  // Settles a pending edit first: a modified one is posted and so reaches the packet, an
  // unmodified one is cancelled. It must precede the Bookmark call below, which returns an empty
  // bookmark during an insert.
  source.CheckBrowseMode();
  std::vector<DSFLDDesc> fields = source.RecordLayout();
  for (const DSFLDDesc& d : fields)
    if (d.iFldType == engine::kFldTable)
      DatabaseError(QStringLiteral("Field '%1' holds a nested dataset, which a data packet of this dataset cannot "
                                   "carry")
                        .arg(EngineName(d.szName, sizeof d.szName)),
                    &source);

  ComPtr<IDSBase> target = NewEngineDataset();
  const QByteArray name = source.Name().toUtf8();
  CheckEngine(target->DefineDataset(static_cast<uint32_t>(fields.size()), fields.data(), name.constData()),
              target.Get());
  // Switched off before the first insert, so the copied records are not logged as changes.
  CheckEngine(target->AssignProperty(kPropLogChanges, 0), target.Get());
  // The records' string bytes are in the source's code page; the packet
  // says so (the XML writer converts from it).
  CheckEngine(target->AssignProperty(kPropCodePage, source.StringCodePage()), target.Get());
  ComPtr<IDSCursor> cursor = NewEngineCursor();
  CheckEngine(cursor->AttachToDataset(target.Get()), target.Get());
  DSProps props{};
  CheckEngine(cursor->ReadCursorProps(&props), target.Get());
  // Records are copied below as raw bytes, which needs buffers of equal size on both sides.
  if (static_cast<int>(props.iRecBufSize) != source.RecordSize())
    DatabaseError(QStringLiteral("The records of this dataset cannot be copied to a data packet"), &source);

  // The blob fields: their values live outside the record and are read
  // through their field objects (a blob without one goes blank).
  struct Blob {
    uint32_t field_no;
    int32_t null_offset;
    const TBlobField* field;
  };
  std::vector<Blob> blobs;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].iFldType != engine::kFldBlob) continue;
    // Field numbers are 1-based: the descriptor at index 2 is field 3.
    Blob blob{static_cast<uint32_t>(i + 1), fields[i].iNullOffsInRec, nullptr};
    for (int k = 0; k < source.Fields().Count() && blob.field == nullptr; ++k)
      if (source.Fields()[k]->FieldNo() == static_cast<int>(blob.field_no))
        blob.field = dynamic_cast<const TBlobField*>(source.Fields()[k]);
    blobs.push_back(blob);
  }

  std::vector<uint8_t> record(props.iRecBufSize);
  // Empty when the dataset has no records; the loop then copies nothing and the restore is
  // skipped.
  const TBookmark here = source.Bookmark();
  source.DisableControls();
  try {
    for (source.First(); !source.Eof(); source.Next()) {
      // Works on a copy, so the null-byte changes below leave the source's buffer alone.
      std::memcpy(record.data(), source.ActiveBuffer(), record.size());
      // Without an older version "unchanged" means nothing: blank.
      for (const DSFLDDesc& d : fields)
        if (record[static_cast<size_t>(d.iNullOffsInRec)] == 2) record[static_cast<size_t>(d.iNullOffsInRec)] = 1;
      for (const Blob& blob : blobs) {
        if (blob.field == nullptr || blob.field->IsNull()) {
          record[static_cast<size_t>(blob.null_offset)] = 1;
          continue;
        }
        // A present but empty blob is written with length 0, which keeps it distinct from the
        // blank handled above.
        static const char kNone = 0;
        const QByteArray bytes = blob.field->AsBytes();
        CheckEngine(cursor->WriteBlob(record.data(), blob.field_no, 0, bytes.isEmpty() ? &kNone : bytes.constData(),
                                      static_cast<uint32_t>(bytes.size())),
                    target.Get());
      }
      // Moving past the end before each insert keeps the source's record order.
      CheckEngine(cursor->GoAfterLast(), target.Get());
      CheckEngine(cursor->InsertNew(record.data()), target.Get());
    }
    // GotoBookmark raises for an invalid bookmark, hence the check. Controls are still disabled,
    // so links get their change notice only once the position is back.
    if (!here.isEmpty() && source.BookmarkValid(here)) source.GotoBookmark(here);
  } catch (...) {
    source.EnableControls();
    throw;
  }
  source.EnableControls();

  CheckEngine(target->AssignProperty(kPropPacketFormat, PacketFormatNumber(format)), target.Get());
  SAFEARRAY* packet = nullptr;
  CheckEngine(target->SaveToPacket(&packet), target.Get());
  return packet;
}

}  // namespace tabulon::db
