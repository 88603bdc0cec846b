// DSCursor: the dataset's default values in cleared record buffers and the
// check of one field value against the constraints about its field.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/expression/expression.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {

uint32_t DSCursor::ApplyDefaults(uint8_t* record) {
  // The defaults are compiled for the dataset's layout: a cursor whose
  // buffers have another (it can no longer edit) gets none.
  if (!dataset_->has_defaults() || !LayoutMatches()) return kOk;
  struct Target final : DefaultTarget {
    explicit Target(DSCursor* c) : cursor(c) {}
    uint32_t StoreDefault(uint8_t* buffer, uint32_t field, const uint8_t* value,
                          const ExpressionResultType& type) override {
      return cursor->StoreDefault(buffer, field, value, type);
    }
    DSCursor* cursor;
  } target(this);
  return dataset_->ApplyDefaults(record, target);
}

uint32_t DSCursor::StoreDefault(uint8_t* record, uint32_t field, const uint8_t* value,
                                const ExpressionResultType& type) {
  if (field == 0 || field > fields_.size()) return kOk;
  const DSFLDDesc& d = fields_[field - 1];
  uint32_t code_page = dataset_->code_page();
  if (code_page == 0) code_page = nls::SystemAnsiCodePage();
  // Expression values: ANSI text NUL-terminated within its width, UTF-16
  // text as a u16 byte length and the units.
  const auto ansi = [&] {
    return std::string_view(reinterpret_cast<const char*>(value),
                            strnlen(reinterpret_cast<const char*>(value), type.width));
  };
  const auto wide = [&] {
    uint16_t bytes = 0;
    if (type.width >= 2) std::memcpy(&bytes, value, sizeof bytes);
    const size_t units = std::min<size_t>(bytes, type.width >= 2 ? type.width - 2 : 0) / 2;
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), value + 2, units * 2);
    return text;
  };
  switch (d.iFldType) {
    case kFldZString: {
      std::string text;
      if (type.type == kFldZString) {
        text = ansi();
      } else if (type.type == kFldWideString) {
        text = nls::Utf16ToAnsi(wide(), code_page);
      } else {
        return kOk;
      }
      return WriteFieldLocked(record, field, text.c_str());
    }
    case kFldWideString: {
      std::u16string text;
      if (type.type == kFldWideString) {
        text = wide();
      } else if (type.type == kFldZString) {
        text = nls::AnsiToUtf16(ansi(), code_page);
      } else {
        return kOk;
      }
      // WriteField's form: a u16 byte length, then the units (it cuts them
      // to the field's width).
      const size_t units = std::min<size_t>(text.size(), 0x7FFF);
      std::vector<uint8_t> given(2 + units * 2);
      const auto bytes = static_cast<uint16_t>(units * 2);
      std::memcpy(given.data(), &bytes, sizeof bytes);
      std::memcpy(given.data() + 2, text.data(), units * 2);
      return WriteFieldLocked(record, field, given.data());
    }
    case kFldBcd:
    case kFldFmtBcd:
      if (type.type != kFldBcd && type.type != kFldFmtBcd) return kOk;
      return WriteFieldLocked(record, field, value);  // rescaled to the field's precision
    case kFldBlob:
    case kFldAdt:
    case kFldArray:
    case kFldTable: return kOk;
    default: {
      if (type.type != d.iFldType) return kOk;
      // Never past the field's width; a narrower value (an 8-bit integer
      // in its 2-byte slot) leaves the rest zero.
      uint8_t* slot = record + d.iFldOffsInRec;
      const auto width = static_cast<size_t>(d.iFldLen);
      std::memset(slot, 0, width);
      std::memcpy(slot, value, std::min<size_t>(width, type.width));
      record[d.iNullOffsInRec] = kNullValue;
      return kOk;
    }
  }
}

DSResult DSCursor::CheckFieldConstraint(uint32_t field, const void* value) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (!dataset_->checks_constraints()) return kOk;
  if (const uint32_t rc = CheckField(field); rc != kOk) return rc;
  if (!LayoutMatches()) return kNotApplicable;
  // The value alone, in an otherwise blank record, against the constraints
  // about its field.
  uint8_t* record = dataset_->ConstraintScratch();
  if (record == nullptr) return kOutOfMemory;
  for (uint32_t f = 1; f <= fields_.size(); ++f)
    DropResult(WriteFieldLocked(record, f, nullptr), "a blank write only zeroes the slot here");
  if (const uint32_t rc = WriteFieldLocked(record, field, value); rc != kOk) return rc;
  return dataset_->CheckFieldConstraint(record, field);
}

}  // namespace tabulon::engine
