// Running a block through compile and evaluate for the expression tests,
// and their tables of cases.
#include "tests/engine/expression/expression_test_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/text/bcd.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::testing {

// Turns a block into an outcome that tests can compare, and runs tables of such comparisons. The
// standard table is built once per test: blobs are added to the rig, then the record is filled
// with known values. RunCases copies that record for each row, builds the block, and passes it to
// RunBlock, which compiles and evaluates it. The readers then decode the outcome's raw bytes as a
// number, ANSI text or UTF-16 text, depending on what the row expects.
StandardTable::StandardTable() : rig(AllTypeFields()), record(rig.Blank()) {
  AddKnownBlobs(rig);
  FillKnownValues(rig, record);
}

Outcome RunBlock(const RecordRig& rig, const std::vector<uint8_t>& block, const std::vector<uint8_t>& record,
                 Kind kind) {
  Outcome o;
  ExpressionPtr context;
  uint16_t field = 0;
  bool required = false;
  const uint32_t expression_kind = kind == Kind::kConstraint ? 1 : (kind == Kind::kDefault ? 2 : 0);
  o.code = CompileExpression(expression_kind, block.data(), block.size(), &field, &context, &required, rig.schema());
  // A refused block leaves the other members at their defaults, so callers check the code first.
  if (o.code != 0) return o;
  o.type = ExpressionResultTypeOf(*context);
  o.truth = EvaluateExpression(*context, record.data());
  const uint8_t* value = ExpressionResultValue(*context);
  o.blank = value == nullptr;
  // The bytes are copied because the context is released on return, while the outcome lives on.
  if (value != nullptr) o.value.assign(value, value + o.type.width);
  return o;
}

// The argument passed to load just selects the type to read. An empty value, an unlisted type or a
// failed BCD conversion gives NaN, which equals no expected number, so the row fails.
double NumberOf(const Outcome& o) {
  const uint8_t* p = o.value.data();
  const auto load = [p](auto v) {
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
  };
  if (o.value.empty()) return std::nan("");
  switch (o.type.type) {
    case kFldBool:
    case kFldUInt16: return load(uint16_t{});
    case kFldInt16: return load(int16_t{});
    case kFldDate:
    case kFldTime:
    case kFldInt32: return load(int32_t{});
    case kFldUInt32: return load(uint32_t{});
    case kFldInt64: return load(int64_t{});
    case kFldUInt64: return load(uint64_t{});
    case kFldFloat:
    case kFldTimeStamp: return load(double{});
    case kFldSingle: return load(float{});
    case kFldInt8: return load(int8_t{});
    case kFldUInt8: return load(uint8_t{});
    case kFldBcd:
    case kFldFmtBcd: {
      BcdValue b{};
      std::memcpy(&b, p, std::min(o.value.size(), sizeof b));
      long double v = 0;
      return BcdToFloat(&v, b) == 0 ? static_cast<double>(v) : std::nan("");
    }
    default: return std::nan("");
  }
}

std::string TextOf(const Outcome& o) {
  const auto* p = reinterpret_cast<const char*>(o.value.data());
  return std::string(p, strnlen(p, o.value.size()));
}

// The value starts with a 16-bit length in bytes, followed by the text: "Wide" has length 8 and
// gives four units. The length is capped by the bytes present, so a wrong prefix can't cause a
// read past the value.
std::u16string WideOf(const Outcome& o) {
  if (o.value.size() < 2) return {};
  uint16_t bytes = 0;
  std::memcpy(&bytes, o.value.data(), 2);
  std::u16string out(std::min<size_t>(bytes, o.value.size() - 2) / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), o.value.data() + 2, out.size() * 2);
  return out;
}

Expected Error(uint32_t code) {
  Expected e;
  e.code = code;
  return e;
}

Expected Number(int32_t type, double value) {
  Expected e;
  e.type = type;
  e.value = value;
  return e;
}

Expected Blank(int32_t type) {
  Expected e;
  e.type = type;
  e.blank = true;
  return e;
}

Expected Truth(bool value) { return Number(kFldBool, value ? 1 : 0); }

Expected Ansi(std::string text) {
  Expected e;
  e.type = kFldZString;
  e.value = std::move(text);
  return e;
}

Expected Wide(std::u16string text) {
  Expected e;
  e.type = kFldWideString;
  e.value = std::move(text);
  return e;
}

void RunCases(StandardTable& table, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> record = table.record;
    if (c.prepare) c.prepare(table.rig, record);
    BlockWriter w;
    const BlockWriter::Ref root = c.build(w);
    // A filter is a bare tree; the other kinds need the header in front of it.
    const std::vector<uint8_t> block = c.kind == Kind::kFilter ? w.Tree(root) : w.WithHeader(root, "", 0, false);
    const Outcome o = RunBlock(table.rig, block, record, c.kind);
    const Expected& e = c.expected;
    // A wrong code ends the whole table, since ASSERT returns from this function; the later EXPECT
    // checks let the remaining rows run.
    ASSERT_EQ(o.code, e.code);
    if (e.code != 0) continue;
    EXPECT_EQ(o.type.type, e.type);
    EXPECT_EQ(o.blank, e.blank);
    // A boolean is checked twice, through the evaluator's answer here and through the stored value
    // below.
    if (e.type == kFldBool && !e.blank) {
      EXPECT_EQ(o.truth, std::get<double>(e.value) != 0) << "the filter's answer";
    }
    if (e.blank) continue;
    if (const double* v = std::get_if<double>(&e.value)) {
      EXPECT_DOUBLE_EQ(NumberOf(o), *v);
    } else if (const std::string* t = std::get_if<std::string>(&e.value)) {
      EXPECT_EQ(TextOf(o), *t);
    } else if (const std::u16string* u = std::get_if<std::u16string>(&e.value)) {
      EXPECT_TRUE(WideOf(o) == *u);
    }
  }
}

}  // namespace tabulon::engine::testing
