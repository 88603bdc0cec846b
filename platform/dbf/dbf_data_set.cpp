// Placeholder of the dBase dataset until its reader and writer land: every
// operation raises.
#include "platform/dbf/dbf_data_set.h"

namespace tabulon::db {
namespace {
[[noreturn]] void NotYet(const TDataSet* dataset) {
  DatabaseError(QStringLiteral("dBase tables are not available"), dataset);
}
}  // namespace

TDbf::TDbf() = default;
TDbf::~TDbf() = default;
void TDbf::CreateTable() { NotYet(this); }
int TDbf::OpenTableLevel() const { return 0; }
int TDbf::OpenLanguageID() const { return 0; }
void TDbf::InternalOpen() { NotYet(this); }
void TDbf::InternalClose() {}
int TDbf::InternalRecordCount() const { return 0; }
void TDbf::InternalFirst() {}
void TDbf::InternalLast() {}
TGetResult TDbf::InternalMoveBy(int) { return TGetResult::grEOF; }
TGetResult TDbf::InternalGotoSeqNo(int) { return TGetResult::grEOF; }
int TDbf::InternalSeqNo() const { return 0; }
void TDbf::InternalReadCurrent(uint8_t*) { NotYet(this); }
bool TDbf::InternalReadRecordAt(int, uint8_t*) const { return false; }
void TDbf::InternalInitRecord(uint8_t*) { NotYet(this); }
void TDbf::InternalWriteField(uint8_t*, int, const void*) { NotYet(this); }
QByteArray TDbf::InternalReadBlob(const uint8_t*, int) const { return {}; }
void TDbf::InternalWriteBlob(uint8_t*, int, const QByteArray&) { NotYet(this); }
void TDbf::InternalInsert(const uint8_t*, TInsertPlace) { NotYet(this); }
void TDbf::InternalUpdate(const uint8_t*) { NotYet(this); }
void TDbf::InternalDelete() { NotYet(this); }
void TDbf::InternalGetBookmark(int, uint8_t*) const {}
TGetResult TDbf::InternalGotoBookmark(const uint8_t*) { return TGetResult::grEOF; }
int TDbf::InternalCompareBookmarks(const uint8_t*, const uint8_t*) const { return 0; }
bool TDbf::InternalBookmarkValid(const uint8_t*) const { return false; }

}  // namespace tabulon::db
