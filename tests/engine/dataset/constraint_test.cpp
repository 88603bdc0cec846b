// Record and field constraints and default values through IDSBase and
// IDSCursor only: the record check of inserts and modifies with its
// message handed out once, property 3, the saved and the client-only
// parameter forms across a save and reload, required fields, defaults in
// cleared record buffers, refused blocks, the field check of the cursor,
// and compiling again after fields are appended or removed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::engine {
namespace {

using testing::Load;
using testing::MakeField;
using testing::NewCursor;
using testing::NewDataset;
using testing::Packet;
using testing::Save;

// Varying bytes with a 2-byte length: the type word of block parameters.
constexpr uint32_t kBlockParam = 0x4B0002;
constexpr char kFailedText[] = "Record or field constraint failed.";

// ---- blocks ----

// An expression node: field reference, constant or binary operation.
struct Node {
  uint32_t op = 0;
  std::string name;  // field reference
  uint16_t type = 0;
  std::vector<uint8_t> value;  // constant
  std::vector<Node> operands;
};

Node Field(const char* name) { return Node{expr_block::kOpField, name, 0, {}, {}}; }
Node Int32(int32_t v) {
  Node n{expr_block::kOpConstant, "", kFldInt32, std::vector<uint8_t>(4), {}};
  std::memcpy(n.value.data(), &v, 4);
  return n;
}
Node Text(const std::string& text) {
  return Node{expr_block::kOpConstant, "", kFldZString, std::vector<uint8_t>(text.begin(), text.end()), {}};
}
Node Op(uint32_t op, Node left, Node right) { return Node{op, "", 0, {}, {std::move(left), std::move(right)}}; }

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); }
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
}

// Writes a node (root first, then its operands) into the node area and its
// literals into the pool; returns its offset.
uint16_t Emit(const Node& n, std::vector<uint8_t>& nodes, std::vector<uint8_t>& pool) {
  const auto at = static_cast<uint16_t>(nodes.size());
  const bool binary = !n.operands.empty();
  Append32(nodes, binary ? 2 : (n.op == expr_block::kOpField ? 4 : 5));
  Append32(nodes, n.op);
  const size_t fields = nodes.size();
  nodes.resize(fields + (n.op == expr_block::kOpConstant ? 6 : 4));
  const auto literal = static_cast<uint16_t>(pool.size());
  if (n.op == expr_block::kOpField) {
    pool.insert(pool.end(), n.name.begin(), n.name.end());
    pool.push_back(0);
    Put16(nodes, fields + 2, literal);
  } else if (n.op == expr_block::kOpConstant) {
    pool.insert(pool.end(), n.value.begin(), n.value.end());
    if (n.type == kFldZString) pool.push_back(0);
    Put16(nodes, fields, n.type);
    Put16(nodes, fields + 2, static_cast<uint16_t>(n.value.size()));
    Put16(nodes, fields + 4, literal);
  } else {
    Put16(nodes, fields, Emit(n.operands[0], nodes, pool));
    Put16(nodes, fields + 2, Emit(n.operands[1], nodes, pool));
  }
  return at;
}

// A constraint or default block: the header, then the tree block.
std::vector<uint8_t> Block(const Node& root, const std::string& message = "", uint32_t field = 0,
                           uint8_t required = 0) {
  std::vector<uint8_t> nodes, pool;
  Emit(root, nodes, pool);
  std::vector<uint8_t> block;
  Append32(block, static_cast<uint32_t>(message.size()));
  Append32(block, field);
  block.push_back(required);
  block.insert(block.end(), message.begin(), message.end());
  const size_t tree = block.size();
  block.resize(tree + expr_block::kTreeHeaderSize);
  Put16(block, tree + expr_block::kTreeNodeAreaAt, expr_block::kTreeHeaderSize);
  Put16(block, tree + expr_block::kTreeLiteralPoolAt,
        static_cast<uint16_t>(expr_block::kTreeHeaderSize + nodes.size()));
  block.insert(block.end(), nodes.begin(), nodes.end());
  block.insert(block.end(), pool.begin(), pool.end());
  return block;
}

// ---- the table ----

// A (int32), NAME (string of 5), F (float), S (int16).
constexpr uint32_t kA = 1, kNameField = 2, kF = 3, kS = 4;

ComPtr<IDSBase> Table() {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("A", kFldInt32), MakeField("NAME", kFldZString, 5), MakeField("F", kFldFloat),
                        MakeField("S", kFldInt16)};
  EXPECT_EQ(ds->DefineDataset(4, fields, "T"), 0u);
  return ds;
}

uint32_t WriteBlock(IDSBase* ds, const char* name, const std::vector<uint8_t>& block) {
  return ds->WriteOptParam(0, name, kBlockParam, static_cast<uint32_t>(block.size()), block.data());
}

const std::vector<uint8_t> kAPositive = Block(Op(expr_block::kOpGreater, Field("A"), Int32(0)), "A must be positive");

// A cursor with a record buffer and the helpers of these tests.
class Editor {
 public:
  explicit Editor(IDSBase* ds) : cursor_(NewCursor(ds)) {
    DSProps props{};
    EXPECT_EQ(cursor_->ReadCursorProps(&props), 0u);
    record_.resize(props.iRecBufSize);
  }
  IDSCursor* operator->() const { return cursor_.Get(); }
  std::vector<uint8_t>& record() { return record_; }

  uint32_t Clear() { return cursor_->ClearRecordBuffer(record_.data()); }
  void SetA(int32_t a) { EXPECT_EQ(cursor_->WriteField(record_.data(), kA, &a), 0u); }
  uint32_t InsertA(int32_t a) {
    EXPECT_EQ(Clear(), 0u);
    SetA(a);
    return cursor_->InsertNew(record_.data());
  }
  uint32_t Count() {
    uint32_t count = 0;
    EXPECT_EQ(cursor_->CountRecords(&count), 0u);
    return count;
  }
  // The indicator and bytes of a field of the record buffer.
  int32_t Indicator(uint32_t field) {
    int32_t blank = -1;
    uint8_t value[64] = {};
    EXPECT_EQ(cursor_->ReadField(record_.data(), field, value, &blank), 0u);
    return blank;
  }
  template <class T>
  T Value(uint32_t field) {
    uint8_t value[64] = {};
    EXPECT_EQ(cursor_->ReadField(record_.data(), field, value, nullptr), 0u);
    T out;
    std::memcpy(&out, value, sizeof out);
    return out;
  }
  std::string Name() {
    char value[64] = {};
    EXPECT_EQ(cursor_->ReadField(record_.data(), kNameField, value, nullptr), 0u);
    return value;
  }

 private:
  ComPtr<IDSCursor> cursor_;
  std::vector<uint8_t> record_;
};

std::string ErrorText(IDSBase* ds, uint32_t code = kConstraintFailed) {
  char text[127] = {};
  EXPECT_EQ(ds->LookupErrorText(code, text), 0u);
  return text;
}

// ---- tests ----

TEST(RecordConstraint, RefusesInsertAndModifyAndGivesItsMessageOnce) {
  ComPtr<IDSBase> ds = Table();
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_X", kAPositive), 0u);
  Editor editor(ds.Get());

  EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(editor.Count(), 0u);
  uint32_t pending = 1;
  EXPECT_EQ(ds->QueryProperty(kPropPendingChanges, &pending, 4), 0u);
  EXPECT_EQ(pending, 0u);
  EXPECT_EQ(ErrorText(ds.Get()), "A must be positive");
  EXPECT_EQ(ErrorText(ds.Get()), kFailedText);

  // A blank A is no positive number either.
  ASSERT_EQ(editor.Clear(), 0u);
  EXPECT_EQ(editor->InsertNew(editor.record().data()), static_cast<uint32_t>(kConstraintFailed));

  ASSERT_EQ(editor.InsertA(5), 0u);
  EXPECT_EQ(editor.Count(), 1u);
  ASSERT_EQ(editor->ReadCurrentRecord(editor.record().data()), 0u);
  editor.SetA(-1);
  EXPECT_EQ(editor->UpdateCurrent(editor.record().data()), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(ErrorText(ds.Get()), "A must be positive");
  ASSERT_EQ(editor->ReadCurrentRecord(editor.record().data()), 0u);
  EXPECT_EQ(editor.Value<int32_t>(kA), 5);

  // Logging off: the modify in place is checked as well.
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, 0), 0u);
  editor.SetA(-2);
  EXPECT_EQ(editor->UpdateCurrent(editor.record().data()), static_cast<uint32_t>(kConstraintFailed));
  ASSERT_EQ(editor->ReadCurrentRecord(editor.record().data()), 0u);
  EXPECT_EQ(editor.Value<int32_t>(kA), 5);
}

TEST(RecordConstraint, PropertyThreeSwitchesTheCheckOff) {
  ComPtr<IDSBase> ds = Table();
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_CL", kAPositive), 0u);
  Editor editor(ds.Get());
  ASSERT_EQ(ds->AssignProperty(kPropConstraintsOff, 1), 0u);
  EXPECT_EQ(editor.InsertA(0), 0u);
  EXPECT_EQ(editor->CheckFieldConstraint(kA, editor.record().data()), 0u);
  ASSERT_EQ(ds->AssignProperty(kPropConstraintsOff, 0), 0u);
  EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(editor.Count(), 1u);
}

TEST(RecordConstraint, SavedFormTravelsWithThePacketClientFormDoesNot) {
  struct Case {
    const char* param;
    uint32_t format;
    uint32_t insert_after_reload;
  };
  const Case cases[] = {
      {"BDERECORD_X", kPacketFormatBinary, kConstraintFailed},
      {"BDERECORD_X", kPacketFormatXml, kConstraintFailed},
      {"BDERECORD_X", kPacketFormatXmlUtf8, kConstraintFailed},
      {"BDERECORD_CL", kPacketFormatBinary, kOk},
      {"BDERECORD_CL", kPacketFormatXml, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + " format " + std::to_string(c.format));
    ComPtr<IDSBase> ds = Table();
    ASSERT_EQ(WriteBlock(ds.Get(), c.param, kAPositive), 0u);
    {
      Editor editor(ds.Get());
      EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
      ASSERT_EQ(editor.InsertA(3), 0u);
    }
    ASSERT_EQ(ds->AssignProperty(kPropPacketFormat, c.format), 0u);
    uint32_t rc = 0;
    const Packet packet = Save(ds.Get(), &rc);
    ASSERT_EQ(rc, 0u);

    ComPtr<IDSBase> reloaded = NewDataset();
    ASSERT_EQ(Load(reloaded.Get(), packet), 0u);
    Editor editor(reloaded.Get());
    EXPECT_EQ(editor.Count(), 1u);
    EXPECT_EQ(editor.InsertA(0), c.insert_after_reload);
    if (c.insert_after_reload != kOk) {
      EXPECT_EQ(ErrorText(reloaded.Get()), "A must be positive");
      // Saved again, the block is the one first given.
      uint32_t type = 0, length = 0;
      void* value = nullptr;
      char name[] = "BDERECORD_X";
      ASSERT_EQ(reloaded->ReadOptParam(0, 0, name, &type, &length, &value), 0u);
      EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(value), static_cast<uint8_t*>(value) + length), kAPositive);
    }
  }
}

TEST(RecordConstraint, MessageIsCutAtACharacterOfTheTextForm) {
  // 126 Cyrillic letters in code page 1251: 126 bytes, 252 in UTF-8.
  const std::string cyrillic(126, '\xC6');  // "Ж"
  const std::vector<uint8_t> block = Block(Op(expr_block::kOpGreater, Field("A"), Int32(0)), cyrillic);
  for (const uint32_t utf8 : {0u, 1u}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ANSI");
    ComPtr<IDSBase> ds = Table();
    ASSERT_EQ(ds->AssignProperty(kPropCodePage, 1251), 0u);
    ASSERT_EQ(ds->AssignProperty(kPropErrorsUtf8, utf8), 0u);
    ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_CL", block), 0u);
    Editor editor(ds.Get());
    ASSERT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
    std::string expected;
    if (utf8 != 0) {
      for (int i = 0; i < 63; ++i) expected += "\xD0\x96";
    } else {
      expected = cyrillic;
    }
    EXPECT_EQ(ErrorText(ds.Get()), expected);
  }
}

TEST(RequiredField, HeaderFlagRefusesABlankOnInsertAndModify) {
  ComPtr<IDSBase> ds = Table();
  // A cursor attached before the constraint came sees the flag too.
  Editor early(ds.Get());
  const std::vector<uint8_t> s_required =
      Block(Op(expr_block::kOpGreater, Field("S"), Int32(-100)), "S required", kS, 1);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDOMAIN_X", s_required), 0u);
  DSFLDDesc fields[4] = {};
  ASSERT_EQ(ds->ReadFieldDescs(fields), 0u);
  EXPECT_EQ(fields[kS - 1].iFldAttr & kAttrRequired, kAttrRequired);
  EXPECT_EQ(fields[kA - 1].iFldAttr & kAttrRequired, 0);

  EXPECT_EQ(early.InsertA(1), static_cast<uint32_t>(kFieldRequired));  // S left unchanged (2)
  const int16_t s = 7;
  ASSERT_EQ(early->WriteField(early.record().data(), kS, &s), 0u);
  ASSERT_EQ(early->InsertNew(early.record().data()), 0u);
  ASSERT_EQ(early->WriteField(early.record().data(), kS, nullptr), 0u);
  EXPECT_EQ(early->UpdateCurrent(early.record().data()), static_cast<uint32_t>(kFieldRequired));
  Editor late(ds.Get());
  EXPECT_EQ(late.InsertA(2), static_cast<uint32_t>(kFieldRequired));
  EXPECT_EQ(late.Count(), 1u);
}

TEST(Defaults, FillAClearedRecordBufferCutAndConverted) {
  ComPtr<IDSBase> ds = Table();
  const std::vector<uint8_t> name_default =
      Block(Op(expr_block::kOpAssign, Text("abcdefgh"), Field("NAME")), "", kNameField);
  const std::vector<uint8_t> f_default = Block(Op(expr_block::kOpAssign, Int32(7), Field("F")), "", kF);
  const std::vector<uint8_t> s_default = Block(Op(expr_block::kOpAssign, Int32(-3), Field("S")), "", kS);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_X", name_default), 0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_CL", f_default), 0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_X", s_default), 0u);

  Editor editor(ds.Get());
  std::fill(editor.record().begin(), editor.record().end(), 0xEE);
  ASSERT_EQ(editor.Clear(), 0u);
  EXPECT_EQ(editor.Indicator(kA), kNullUnchanged);
  EXPECT_EQ(editor.Indicator(kNameField), kNullValue);
  EXPECT_EQ(editor.Name(), "abcde");
  EXPECT_EQ(editor.Indicator(kF), kNullValue);
  EXPECT_EQ(editor.Value<double>(kF), 7.0);
  EXPECT_EQ(editor.Indicator(kS), kNullValue);
  EXPECT_EQ(editor.Value<int16_t>(kS), -3);
  // The string slot holds the cut text and a terminator, nothing beyond.
  DSFLDDesc fields[4] = {};
  ASSERT_EQ(ds->ReadFieldDescs(fields), 0u);
  const uint8_t* slot = editor.record().data() + fields[kNameField - 1].iFldOffsInRec;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot), 6), std::string("abcde\0", 6));

  // The defaults are stored with the record inserted from that buffer.
  editor.SetA(1);
  ASSERT_EQ(editor->InsertNew(editor.record().data()), 0u);
  ASSERT_EQ(editor->ReadCurrentRecord(editor.record().data()), 0u);
  EXPECT_EQ(editor.Name(), "abcde");
  EXPECT_EQ(editor.Value<int16_t>(kS), -3);
}

TEST(MalformedBlock, IsRefusedQuietlyAndAddsNothing) {
  const std::vector<uint8_t> good = kAPositive;
  const size_t tree = 9 + std::string("A must be positive").size();
  auto with = [&](auto change) {
    std::vector<uint8_t> block = good;
    change(block);
    return block;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"tree cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(tree) + 5)},
      {"last node cut", std::vector<uint8_t>(good.begin(), good.end() - 8)},
      {"message longer than the block", with([](std::vector<uint8_t>& b) { b[1] = 0x10; })},
      {"node area beyond the block", with([&](std::vector<uint8_t>& b) { Put16(b, tree + 6, 0xFFF0); })},
      {"literal pool beyond the block", with([&](std::vector<uint8_t>& b) { Put16(b, tree + 8, 0xFFF0); })},
      {"unknown field", Block(Op(expr_block::kOpGreater, Field("NOSUCH"), Int32(0)), "m")},
      {"header field beyond the fields", Block(Op(expr_block::kOpGreater, Field("A"), Int32(0)), "m", 9, 1)},
  };
  for (const Case& c : cases) {
    for (const char* param : {"BDERECORD_X", "BDEDOMAIN_CL", "BDEDEFAULT_X"}) {
      SCOPED_TRACE(std::string(c.what) + " as " + param);
      ComPtr<IDSBase> ds = Table();
      EXPECT_EQ(WriteBlock(ds.Get(), param, c.block), 0u);
      char name[32] = {};
      std::strcpy(name, param);
      uint32_t type = 0, length = 0;
      void* value = nullptr;
      EXPECT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &value), static_cast<uint32_t>(kObjectNotFound));
      Editor editor(ds.Get());
      EXPECT_EQ(editor.InsertA(0), 0u);
      EXPECT_EQ(editor->CheckFieldConstraint(kA, editor.record().data()), 0u);
    }
  }
}

TEST(FieldConstraint, CursorChecksOneValueAlone) {
  ComPtr<IDSBase> ds = Table();
  Editor editor(ds.Get());
  const int32_t zero = 0, five = 5;
  // Without constraints nothing is checked, whatever the field number.
  EXPECT_EQ(editor->CheckFieldConstraint(kA, &zero), 0u);
  EXPECT_EQ(editor->CheckFieldConstraint(99, &zero), 0u);

  ASSERT_EQ(
      WriteBlock(ds.Get(), "BDEDOMAIN_X", Block(Op(expr_block::kOpGreater, Field("A"), Int32(0)), "A above zero", kA)),
      0u);
  // A record constraint about NAME is not a field constraint of A.
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_X", Block(Op(expr_block::kOpEqual, Field("NAME"), Text("x")), "name x")),
            0u);
  struct Case {
    uint32_t field;
    const void* value;
    uint32_t expected;
  };
  const Case cases[] = {
      {kA, &zero, kConstraintFailed},
      {kA, nullptr, kConstraintFailed},  // blank: not above zero
      {kA, &five, kOk},
      {kNameField, "y", kOk},
      {99, &five, kInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(editor->CheckFieldConstraint(c.field, c.value), c.expected);
  }
  ASSERT_EQ(editor->CheckFieldConstraint(kA, &zero), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(ErrorText(ds.Get()), "A above zero");
  EXPECT_EQ(ErrorText(ds.Get()), kFailedText);
}

TEST(Recompile, FollowsFieldsAppendedAndRemoved) {
  ComPtr<IDSBase> ds = Table();
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_X", kAPositive), 0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_CL", Block(Op(expr_block::kOpAssign, Int32(4), Field("S")), "", kS)), 0u);
  DSFLDDesc calc = MakeField("C", kFldInt32);
  calc.bCalculated = 1;
  ASSERT_EQ(ds->AppendFieldDesc(&calc), 0u);
  // Constraints on the new field: one about it, one naming it.
  ASSERT_EQ(
      WriteBlock(ds.Get(), "BDEDOMAIN_CL", Block(Op(expr_block::kOpGreater, Field("C"), Int32(0)), "C above zero", 5)),
      0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_CL", Block(Op(expr_block::kOpLess, Field("C"), Int32(10)), "C small")), 0u);
  {
    // Every null indicator moved: the checks read the new layout.
    Editor editor(ds.Get());
    ASSERT_EQ(editor.Clear(), 0u);
    EXPECT_EQ(editor.Value<int16_t>(kS), 4);
    EXPECT_EQ(editor.Indicator(kS), kNullValue);
    EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
    EXPECT_EQ(ErrorText(ds.Get()), "A must be positive");
    int32_t c = 20;
    editor.SetA(1);
    ASSERT_EQ(editor->WriteField(editor.record().data(), 5, &c), 0u);
    EXPECT_EQ(editor->InsertNew(editor.record().data()), static_cast<uint32_t>(kConstraintFailed));
    EXPECT_EQ(ErrorText(ds.Get()), "C small");
    c = 5;
    ASSERT_EQ(editor->WriteField(editor.record().data(), 5, &c), 0u);
    EXPECT_EQ(editor->InsertNew(editor.record().data()), 0u);
  }
  // Removing C removes the constraint about it and drops the one naming it.
  ASSERT_EQ(ds->AppendFieldDesc(nullptr), 0u);
  Editor editor(ds.Get());
  ASSERT_EQ(editor.Clear(), 0u);
  EXPECT_EQ(editor.Value<int16_t>(kS), 4);
  EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(editor.InsertA(2), 0u);
  EXPECT_EQ(editor.Count(), 2u);
}

}  // namespace
}  // namespace tabulon::engine
