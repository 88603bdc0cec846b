// Record and field constraints and default values through IDSBase and
// IDSCursor only: the record check of inserts and modifies with its
// message handed out once, property 3, the saved and the client-only
// parameter forms across a save and reload, required fields, defaults in
// cleared record buffers, refused blocks, the field check of the cursor,
// and compiling again after fields are appended or removed.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/expr/expression_text.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::engine {
namespace {

using testing::FieldsOf;
using testing::Load;
using testing::MakeField;
using testing::NewCursor;
using testing::NewDataset;
using testing::Packet;
using testing::Save;

// Varying bytes with a 2-byte length: the type word of block parameters.
constexpr uint32_t kBlockParam = 0x4B0002;
// The generic text for kConstraintFailed. A lookup falls back to it once the message of the failed
// constraint has been handed out, so the tests expect it from a second lookup.
constexpr char kFailedText[] = "Record or field constraint failed.";

// ---- blocks ----

// What a block's header says besides the expression.
struct Header {
  std::string message;  // UTF-8, written in `code_page`
  // One-based number of the field the block is about. Zero ties it to no single field, as in the
  // record constraints below.
  uint32_t field = 0;
  bool required = false;
  uint32_t code_page = 0;
};

// A constraint (kind 1) or default (kind 2) block of expression text typed
// by `fields`.
std::vector<uint8_t> Block(std::span<const DSFLDDesc> fields, const char* text, const Header& header = {},
                           expr_block::Kind kind = expr_block::kKindConstraint) {
  // The header values travel into the block through the parser's options, so the tests need no
  // knowledge of the byte layout except where they damage a block on purpose.
  expr::ExpressionTextOptions options;
  options.kind = kind;
  options.message = header.message;
  options.field_number = header.field;
  options.required = header.required;
  options.code_page = header.code_page;
  const expr::ParseResult parsed = expr::ParseExpression(text, options, fields);
  // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
  // value. After a failed parse the test runs on with whatever block came back.
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error;
  return parsed.block;
}

// Takes the field descriptors from the dataset at the time of the call, so a field must already be
// defined or appended before a block can name it.
std::vector<uint8_t> Block(IDSBase* ds, const char* text, const Header& header = {},
                           expr_block::Kind kind = expr_block::kKindConstraint) {
  return Block(FieldsOf(ds), text, header, kind);
}

std::vector<uint8_t> Default(IDSBase* ds, const char* text, uint32_t field) {
  return Block(ds, text, Header{"", field}, expr_block::kKindDefault);
}

// Overwrites two bytes in the byte order of the host. There is no bounds check: at + 2 must not
// exceed the size of the block.
void Put16(std::vector<uint8_t>& block, size_t at, uint16_t v) { std::memcpy(block.data() + at, &v, 2); }

// ---- the table ----

// A (int32), NAME (string of 5), F (float), S (int16).
constexpr uint32_t kA = 1, kNameField = 2, kF = 3, kS = 4;

// Field numbers are positions in this array counted from one, so its order must stay in step with
// kA, kNameField, kF and kS.
ComPtr<IDSBase> Table() {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("A", kFldInt32), MakeField("NAME", kFldZString, 5), MakeField("F", kFldFloat),
                        MakeField("S", kFldInt16)};
  EXPECT_EQ(ds->DefineDataset(4, fields, "T"), 0u);
  return ds;
}

// Hands the result code back unchecked, since the tests also write malformed blocks and assert the
// code themselves.
uint32_t WriteBlock(IDSBase* ds, const char* name, const std::vector<uint8_t>& block) {
  return ds->WriteOptParam(0, name, kBlockParam, static_cast<uint32_t>(block.size()), block.data());
}

// Also serves as the reference for a byte comparison after a reload, which relies on equal text
// and fields giving an equal block.
std::vector<uint8_t> APositive(IDSBase* ds) { return Block(ds, "A > 0", Header{"A must be positive"}); }

// A cursor with a record buffer and the helpers of these tests.
class Editor {
 public:
  // The buffer gets the record size the cursor reports now and is never resized. After fields are
  // appended or removed a new Editor is needed, as the Recompile test does.
  explicit Editor(IDSBase* ds) : cursor_(NewCursor(ds)) {
    DSProps props{};
    EXPECT_EQ(cursor_->ReadCursorProps(&props), 0u);
    record_.resize(props.iRecBufSize);
  }
  IDSCursor* operator->() const { return cursor_.Get(); }
  std::vector<uint8_t>& record() { return record_; }

  uint32_t Clear() { return cursor_->ClearRecordBuffer(record_.data()); }
  void SetA(int32_t a) { EXPECT_EQ(cursor_->WriteField(record_.data(), kA, &a), 0u); }
  // Starts from a cleared buffer, so fields other than A hold their default or stay marked
  // unchanged. The code of InsertNew is returned unchecked because many callers expect a refusal.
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
    // Starts at -1, which is none of the expected indicators, so a call that leaves it unwritten
    // shows up in the comparison.
    int32_t blank = -1;
    uint8_t value[64] = {};
    EXPECT_EQ(cursor_->ReadField(record_.data(), field, value, &blank), 0u);
    return blank;
  }
  // T must have the size and type the field is stored in, such as double for F. The bytes are
  // copied out to avoid a misaligned read. The indicator is not asked for, so a blank goes
  // unnoticed here; use Indicator to tell.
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

// Reading has a side effect: the constraint's own message is given once and then replaced by the
// generic text. Call this once per failure, and compare the result before looking it up again.
std::string ErrorText(IDSBase* ds, uint32_t code = kConstraintFailed) {
  // Room for 126 bytes and a terminator, the limit that the test of long messages measures
  // against.
  char text[127] = {};
  EXPECT_EQ(ds->LookupErrorText(code, text), 0u);
  return text;
}

// ---- tests ----

TEST(RecordConstraint, RefusesInsertAndModifyAndGivesItsMessageOnce) {
  ComPtr<IDSBase> ds = Table();
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_X", APositive(ds.Get())), 0u);
  Editor editor(ds.Get());

  EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(editor.Count(), 0u);
  // Set to one beforehand, so the zero expected below can only come from the call. A refused
  // insert must leave no entry among the pending changes.
  uint32_t pending = 1;
  EXPECT_EQ(ds->QueryProperty(kPropPendingChanges, &pending, 4), 0u);
  EXPECT_EQ(pending, 0u);
  EXPECT_EQ(ErrorText(ds.Get()), "A must be positive");
  EXPECT_EQ(ErrorText(ds.Get()), kFailedText);

  // A blank A is no positive number either.
  ASSERT_EQ(editor.Clear(), 0u);
  // No default is set for A, so the cleared buffer leaves it without a value, and A > 0 does not
  // hold for a blank.
  EXPECT_EQ(editor->InsertNew(editor.record().data()), static_cast<uint32_t>(kConstraintFailed));

  ASSERT_EQ(editor.InsertA(5), 0u);
  EXPECT_EQ(editor.Count(), 1u);
  // The accepted insert left the cursor on the new record, so this read and the update below work
  // on the record with A = 5.
  ASSERT_EQ(editor->ReadCurrentRecord(editor.record().data()), 0u);
  editor.SetA(-1);
  EXPECT_EQ(editor->UpdateCurrent(editor.record().data()), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(ErrorText(ds.Get()), "A must be positive");
  // Reading again overwrites the -1 still in the buffer, so the 5 checked next comes from the
  // stored record.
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
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_CL", APositive(ds.Get())), 0u);
  Editor editor(ds.Get());
  // Set after the block was written and the cursor opened, so the switch has to act on a
  // constraint already in place.
  ASSERT_EQ(ds->AssignProperty(kPropConstraintsOff, 1), 0u);
  EXPECT_EQ(editor.InsertA(0), 0u);
  EXPECT_EQ(editor->CheckFieldConstraint(kA, editor.record().data()), 0u);
  ASSERT_EQ(ds->AssignProperty(kPropConstraintsOff, 0), 0u);
  EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
  // The record with A = 0 accepted while the check was off stays stored when it is switched on
  // again; only the later insert is refused.
  EXPECT_EQ(editor.Count(), 1u);
}

// A name ending in _X is saved with the packet and one ending in _CL is not. Both forms are
// enforced in the dataset they were written to, so the source refuses A = 0 in each case and only
// the reloaded dataset tells them apart.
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
    ASSERT_EQ(WriteBlock(ds.Get(), c.param, APositive(ds.Get())), 0u);
    {
      Editor editor(ds.Get());
      EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
      // One valid record goes into the packet, so the count of one after the reload shows that the
      // data arrived even where the constraint did not.
      ASSERT_EQ(editor.InsertA(3), 0u);
    }
    // The format is a property of the dataset and has to be set before Save.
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
      // Compared byte for byte with a newly built block, so header, message and expression must
      // all survive the text formats as well as the binary one.
      EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(value), static_cast<uint8_t*>(value) + length),
                APositive(ds.Get()));
    }
  }
}

TEST(RecordConstraint, MessageIsCutAtACharacterOfTheTextForm) {
  // 126 Cyrillic letters: 126 bytes in code page 1251, 252 in UTF-8.
  std::string letters;
  // The letter takes two bytes in UTF-8 and the single byte C6 in code page 1251.
  for (int i = 0; i < 126; ++i) letters += "\xD0\x96";  // "Ж"
  for (const uint32_t utf8 : {0u, 1u}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ANSI");
    ComPtr<IDSBase> ds = Table();
    ASSERT_EQ(ds->AssignProperty(kPropCodePage, 1251), 0u);
    ASSERT_EQ(ds->AssignProperty(kPropErrorsUtf8, utf8), 0u);
    // The message is given as UTF-8 but stored in the block in code page 1251, so the UTF-8 run
    // has to convert it back before cutting it.
    ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_CL", Block(ds.Get(), "A > 0", Header{letters, 0, false, 1251})), 0u);
    Editor editor(ds.Get());
    ASSERT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
    // With 126 bytes of room, UTF-8 keeps 63 whole letters of two bytes each, while the ANSI form
    // keeps all 126.
    EXPECT_EQ(ErrorText(ds.Get()), utf8 != 0 ? letters.substr(0, 126) : std::string(126, '\xC6'));
  }
}

TEST(RequiredField, HeaderFlagRefusesABlankOnInsertAndModify) {
  ComPtr<IDSBase> ds = Table();
  // A cursor attached before the constraint came sees the flag too.
  Editor early(ds.Get());
  // A blank S would fail S > -100 as well, yet the tests below expect kFieldRequired: the required
  // check decides the code, not the expression.
  const std::vector<uint8_t> s_required = Block(ds.Get(), "S > -100", Header{"S required", kS, true});
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDOMAIN_X", s_required), 0u);
  DSFLDDesc fields[4] = {};
  ASSERT_EQ(ds->ReadFieldDescs(fields), 0u);
  EXPECT_EQ(fields[kS - 1].iFldAttr & kAttrRequired, kAttrRequired);
  EXPECT_EQ(fields[kA - 1].iFldAttr & kAttrRequired, 0);

  EXPECT_EQ(early.InsertA(1), static_cast<uint32_t>(kFieldRequired));  // S left unchanged (2)
  const int16_t s = 7;
  // The refused insert left A = 1 in the buffer, so filling in S is enough for the next attempt to
  // succeed.
  ASSERT_EQ(early->WriteField(early.record().data(), kS, &s), 0u);
  ASSERT_EQ(early->InsertNew(early.record().data()), 0u);
  // A null value pointer makes the field blank. The cursor stands on the record just inserted, so
  // the update tries to blank a stored S.
  ASSERT_EQ(early->WriteField(early.record().data(), kS, nullptr), 0u);
  EXPECT_EQ(early->UpdateCurrent(early.record().data()), static_cast<uint32_t>(kFieldRequired));
  Editor late(ds.Get());
  EXPECT_EQ(late.InsertA(2), static_cast<uint32_t>(kFieldRequired));
  EXPECT_EQ(late.Count(), 1u);
}

TEST(Defaults, FillAClearedRecordBufferCutAndConverted) {
  ComPtr<IDSBase> ds = Table();
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_X", Default(ds.Get(), "'abcdefgh'", kNameField)), 0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_CL", Default(ds.Get(), "7", kF)), 0u);
  // The second default under the name BDEDEFAULT_X does not replace the first. The field number in
  // the header keeps them apart, and both NAME and S are filled below.
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_X", Default(ds.Get(), "-3", kS)), 0u);

  Editor editor(ds.Get());
  // Fills the buffer with a byte that is neither a zero nor part of any default, so whatever Clear
  // leaves untouched stands out.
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
  // Six bytes are compared, so the last must be the terminator and neither the f of the uncut text
  // nor the 0xEE put there before.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot), 6), std::string("abcde\0", 6));

  // The defaults are stored with the record inserted from that buffer.
  editor.SetA(1);
  ASSERT_EQ(editor->InsertNew(editor.record().data()), 0u);
  ASSERT_EQ(editor->ReadCurrentRecord(editor.record().data()), 0u);
  EXPECT_EQ(editor.Name(), "abcde");
  EXPECT_EQ(editor.Value<int16_t>(kS), -3);
}

TEST(MalformedBlock, IsRefusedQuietlyAndAddsNothing) {
  ComPtr<IDSBase> model = Table();
  // A field constraint that makes A required, cut or bent.
  const std::vector<uint8_t> good = Block(model.Get(), "A > 0", Header{"A must be positive", kA, true});
  // Shows that the whole block does set the required flag. Without this the missing flag in the
  // damaged cases would prove nothing.
  ASSERT_EQ(WriteBlock(model.Get(), "BDEDOMAIN_X", good), 0u);
  ASSERT_EQ(FieldsOf(model.Get())[kA - 1].iFldAttr & kAttrRequired, kAttrRequired);  // whole, it takes
  // The parser needs a field list that contains the name, so this descriptor lets it build a
  // well-formed block about a field the table lacks.
  DSFLDDesc other = MakeField("NOSUCH", kFldInt32);
  other.iFieldID = 1;
  // Offset of the expression tree: 9 header bytes and the 18 of the message give 27. The cut and
  // the overwritten sizes below are counted from here, so another message text moves them along.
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
  // Each entry breaks one thing. For example, the cut tree keeps 27 + 5 = 32 bytes, and 0xFFF0
  // claims 65520 bytes, far more than the block has.
  const Case cases[] = {
      {"empty", {}},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"tree cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(tree) + 5)},
      {"last node cut", std::vector<uint8_t>(good.begin(), good.end() - 8)},
      {"message longer than the block", with([](std::vector<uint8_t>& b) { b[1] = 0x10; })},
      {"node area beyond the block", with([&](std::vector<uint8_t>& b) { Put16(b, tree + 6, 0xFFF0); })},
      {"literal pool beyond the block", with([&](std::vector<uint8_t>& b) { Put16(b, tree + 8, 0xFFF0); })},
      {"unknown field", Block(std::span<const DSFLDDesc>(&other, 1), "NOSUCH > 0", Header{"m"})},
      {"required field beyond the fields", with([](std::vector<uint8_t>& b) { b[4] = 9, b[8] = 1; })},
  };
  for (const Case& c : cases) {
    for (const char* param : {"BDERECORD_X", "BDEDOMAIN_CL", "BDEDEFAULT_X"}) {
      SCOPED_TRACE(std::string(c.what) + " as " + param);
      ComPtr<IDSBase> ds = Table();
      // The write reports success even for a damaged block; that it was refused shows only in its
      // lack of effect, checked below.
      EXPECT_EQ(WriteBlock(ds.Get(), param, c.block), 0u);
      char name[32] = {};
      std::strcpy(name, param);
      uint32_t type = 0, length = 0;
      void* value = nullptr;
      // A saved form keeps its bytes to be saved back; a _CL form is gone.
      if (std::string(param).ends_with("_X")) {
        ASSERT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &value), 0u);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(value), static_cast<uint8_t*>(value) + length), c.block);
      } else {
        EXPECT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &value), static_cast<uint32_t>(kObjectNotFound));
      }
      for (const DSFLDDesc& f : FieldsOf(ds.Get())) EXPECT_EQ(f.iFldAttr & kAttrRequired, 0) << f.szName;
      Editor editor(ds.Get());
      // A = 0 would fail the intact constraint, so its acceptance shows that no part of the
      // damaged block is enforced.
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
  // Field 99 passes only while there are no constraints. Once one is written, the same number
  // gives kInvalidParameter in the table below.
  EXPECT_EQ(editor->CheckFieldConstraint(99, &zero), 0u);

  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDOMAIN_X", Block(ds.Get(), "A > 0", Header{"A above zero", kA})), 0u);
  // A record constraint about NAME is not a field constraint of A.
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_X", Block(ds.Get(), "NAME = 'x'", Header{"name x"})), 0u);
  struct Case {
    uint32_t field;
    const void* value;
    uint32_t expected;
  };
  // The NAME row passes "y" although the record constraint wants 'x', since the cursor's check
  // looks only at constraints tied to that field.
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
  // Fails once more right before the lookup, so the message read next belongs to this call and not
  // to an earlier row.
  ASSERT_EQ(editor->CheckFieldConstraint(kA, &zero), static_cast<uint32_t>(kConstraintFailed));
  EXPECT_EQ(ErrorText(ds.Get()), "A above zero");
  EXPECT_EQ(ErrorText(ds.Get()), kFailedText);
}

TEST(Recompile, FollowsFieldsAppendedAndRemoved) {
  ComPtr<IDSBase> ds = Table();
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_X", APositive(ds.Get())), 0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDEFAULT_CL", Default(ds.Get(), "4", kS)), 0u);
  DSFLDDesc calc = MakeField("C", kFldInt32);
  calc.bCalculated = 1;
  // C becomes field 5. The constraint on A and the default of S were compiled for four fields and
  // must now work with five. The blocks about C can only be built after this, as the parser looks
  // C up in the dataset.
  ASSERT_EQ(ds->AppendFieldDesc(&calc), 0u);
  // Constraints on the new field: one about it, one naming it.
  ASSERT_EQ(WriteBlock(ds.Get(), "BDEDOMAIN_CL", Block(ds.Get(), "C > 0", Header{"C above zero", 5})), 0u);
  ASSERT_EQ(WriteBlock(ds.Get(), "BDERECORD_CL", Block(ds.Get(), "C < 10", Header{"C small"})), 0u);
  {
    // Every null indicator moved: the checks read the new layout.
    Editor editor(ds.Get());
    ASSERT_EQ(editor.Clear(), 0u);
    EXPECT_EQ(editor.Value<int16_t>(kS), 4);
    EXPECT_EQ(editor.Indicator(kS), kNullValue);
    EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
    EXPECT_EQ(ErrorText(ds.Get()), "A must be positive");
    // 20 satisfies C > 0 but not C < 10, so the message has to be that of the record constraint.
    // The 5 tried afterwards satisfies both.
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
  // A new Editor, because the record size may differ without C and the earlier buffer was sized
  // with it.
  Editor editor(ds.Get());
  ASSERT_EQ(editor.Clear(), 0u);
  EXPECT_EQ(editor.Value<int16_t>(kS), 4);
  EXPECT_EQ(editor.InsertA(0), static_cast<uint32_t>(kConstraintFailed));
  // C had no value in this insert's buffer and would have failed its constraints, so success shows
  // they are gone, while the refusal of A = 0 shows that the one on A remains.
  EXPECT_EQ(editor.InsertA(2), 0u);
  // The records with A = 1 and A = 2; the refused inserts added none.
  EXPECT_EQ(editor.Count(), 2u);
}

}  // namespace
}  // namespace tabulon::engine
