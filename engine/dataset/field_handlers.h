// Field value handlers: one small object per index key field that compares
// and copies values of its engine field type; the dataset's equality test
// of whole field values; and rescaling a BCD value to a field's precision
// and scale.
//
// Ownership: MakeKeyHandler hands out a handler the caller owns. Values are
// passed as pointers to a record slot; null means the field is blank.
// Thread rules: handlers hold no mutable state and may be shared by
// threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tabulon::engine {

struct KeyHandlerOptions {
  bool descending = false;
  bool case_insensitive = false;
  uint32_t lcid = 0;        // locale of string comparison (0: the default locale)
  uint32_t code_page = 0;   // code page of ANSI strings (0: the system ANSI code page)
  bool utf8_texts = false;  // ANSI-string values are UTF-8 (when they are valid UTF-8)
};

class FLDObj {
 public:
  FLDObj(int32_t field_type, uint32_t width, bool descending)
      : field_type_(field_type), width_(width), descending_(descending) {}
  virtual ~FLDObj() = default;

  int32_t field_type() const { return field_type_; }
  [[nodiscard]] uint32_t width() const { return width_; }
  bool descending() const { return descending_; }

  // -1, 0 or 1. A blank (null) value is smaller than any value and equal to
  // another blank; the result is negated for a descending key field.
  int Compare(const void* a, const void* b) const {
    int r;
    if (a == nullptr || b == nullptr) {
      r = a == b ? 0 : (a == nullptr ? -1 : 1);
    } else {
      r = CompareValues(a, b);
    }
    return descending_ ? -r : r;
  }

  // Compares the first `characters` characters of two string values (the
  // partial key field of a seek); never negated. Non-string handlers
  // compare whole values.
  virtual int ComparePrefix(const void* a, const void* b, uint32_t characters) const;

  // Copies a value (a string with its NUL; a varying value with its length).
  virtual void Copy(void* to, const void* from) const;

  // String handlers compare through collation keys: comparing two keys
  // byte by byte gives CompareValues' result. Others have none.
  virtual bool has_sort_key() const { return false; }
  virtual void AppendSortKey(const void* /*value*/, std::string* /*out*/) const {}

 protected:
  virtual int CompareValues(const void* a, const void* b) const = 0;

 private:
  int32_t field_type_;
  uint32_t width_;
  bool descending_;
};

// The handler for a key field of `field_type` with a slot of `width` bytes.
std::unique_ptr<FLDObj> MakeKeyHandler(int32_t field_type, uint32_t width, const KeyHandlerOptions& options);

// The equality-oriented comparison of two whole field values used to decide
// whether a modification changed anything: 0 when equal, else nonzero.
// Either value may be null (blank).
int32_t CompareFieldValues(uint32_t field_type, const void* a, const void* b, uint32_t units1, uint32_t units2);

// Stores a BCD value into `dest` with `precision` digits and `scale`
// decimals: ceil(precision / 2) + 2 bytes. Fraction digits beyond the scale
// are dropped. 9985 when the integer part does not fit (or the source is
// not a valid BCD); `dest` is then left unchanged.
[[nodiscard]] uint32_t RescaleBcd(const void* source, void* dest, int precision, int scale);

}  // namespace tabulon::engine
