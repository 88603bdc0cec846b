// The compiler's entry points: the constraint header of kinds 1 and 2, the
// context's locale, code page and scratch room, and the aggregate
// description; freeing and the kept message.
#include "engine/expression/expression.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/expression/compiler.h"
#include "engine/expression/string_values.h"
#include "engine/expression/value_types.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

using namespace expr;

// Turns an expression block into an owned evaluation context and answers questions about the
// finished context. CompileExpression peels off the optional constraint header, CompileAggregate
// passes its block on whole, and both end in CompileInto. That function sets locale and code page
// first, runs the compiler, then sizes the scratch strings from the widths the compiler left in
// the nodes. The caller's pointer is emptied at the start and filled only after success, so a
// failed compile leaves it null. The describing functions read the context without changing it.
void Setup(ExpressionContext* c, const ExpressionSchema& schema) {
  c->lcid = schema.lcid;
  c->code_page = schema.code_page != 0 ? schema.code_page : nls::SystemAnsiCodePage();
  // Has to follow the line above, since the table is looked up by the resolved page and not by a 0
  // from the schema.
  c->lead_bytes = DbcsLeadTable(c->code_page);
  c->blobs = schema.blobs;
}

// Room for the text of the widest string operand, so that evaluations do
// not allocate (blobs aside).
void ReserveScratch(ExpressionContext* c) {
  size_t widest = 0;
  for (const auto* list : {&c->ops, &c->outer_ops}) {
    for (const Node& n : *list) {
      for (const Operand* o : {&n.left, &n.right, &n.third})
        if (IsString(o->type)) widest = std::max<size_t>(widest, o->width);
      // A concatenation can be wider than either of its operands, so the node's own width counts
      // too.
      if (IsString(n.type)) widest = std::max<size_t>(widest, n.width);
    }
  }
  for (const InSet& set : c->in_sets) {
    // Elements count whatever their type is; a non-string one can at most make the reserve larger
    // than needed.
    for (const Operand& e : set.elements) widest = std::max<size_t>(widest, e.width);
    for (const InSet::Item& item : set.items) widest = std::max<size_t>(widest, item.size);
  }
  if (widest == 0) return;
  // The widths are bytes but this reserve counts char16_t units: a widest operand of 100 gives
  // room for 204 units here and 408 bytes in the narrow strings below. Only capacity grows; the
  // strings stay empty.
  for (std::u16string* s : {&c->wide_a, &c->wide_b, &c->wide_c}) s->reserve(2 * widest + 4);
  for (std::string* s : {&c->narrow_a, &c->narrow_b}) s->reserve(4 * widest + 8);
}

// Builds the context in a local pointer and hands it over as the last step. An error code or a
// bad_alloc on the way frees the half-built context and leaves *context as the caller set it.
uint32_t CompileInto(ExpressionPtr* context, const uint8_t* tree, size_t length, const ExpressionSchema& schema,
                     bool aggregate, std::string message) {
  ExpressionPtr c(new ExpressionContext);
  Setup(c.get(), schema);
  c->aggregate = aggregate;
  c->message = std::move(message);
  Compiler compiler(c.get(), schema, aggregate);
  if (const uint32_t rc = compiler.Compile(tree, length); rc != kOk) return rc;
  // Must come after Compile, because it measures the nodes and in-sets that Compile produced.
  ReserveScratch(c.get());
  *context = std::move(c);
  return kOk;
}

}  // namespace

// Defined here because expression.h only forward-declares the context, and delete needs the
// complete type. Null does nothing.
void FreeExpression(ExpressionContext* context) { delete context; }

uint32_t CompileExpression(uint32_t kind, const uint8_t* block, size_t length, uint16_t* field, ExpressionPtr* context,
                           bool* required, const ExpressionSchema& schema) {
  if (field != nullptr) *field = 0;
  if (required != nullptr) *required = false;
  // Checked after the two optional outputs are cleared, so they hold 0 and false on this failure
  // as well.
  if (context == nullptr) return kInvalidParameter;
  context->reset();
  if (block == nullptr || kind > expr_block::kKindDefault) return kInvalidParameter;
  try {
    // Offset of the expression tree in the block; it stays 0 for a filter, which has no header.
    size_t tree = 0;
    uint32_t field_number = 0;
    bool is_required = false;
    std::string message;
    if (kind != expr_block::kKindFilter) {
      using namespace expr_block;
      // Besides guarding the header reads, this keeps the subtraction two checks below from
      // wrapping around.
      if (length < kHeaderMessageAt) return kInvalidParameter;
      const uint32_t message_length = ReadU32(block + kHeaderMessageLengthAt);
      field_number = ReadU32(block + kHeaderFieldAt);
      is_required = block[kHeaderRequiredAt] != 0;
      // The message length is compared with what is left after the header instead of being added
      // to an offset, so a huge value cannot overflow. Field number 0 passes; the 0xFFFF limit
      // makes the later cast to uint16_t lossless.
      if (message_length > length - kHeaderMessageAt || field_number > schema.fields.size() || field_number > 0xFFFF)
        return kInvalidParameter;
      // The text up to a NUL, at most kMaxMessageChars characters of it.
      const auto* text = reinterpret_cast<const char*>(block + kHeaderMessageAt);
      const std::string_view all(text, strnlen(text, message_length));
      const uint32_t code_page = schema.code_page != 0 ? schema.code_page : nls::SystemAnsiCodePage();
      // The limit counts characters, not bytes, so a double-byte or UTF-8 character is not split
      // at the cut.
      message.assign(all.substr(0, AnsiPrefixBytes(all, kMaxMessageChars, code_page, DbcsLeadTable(code_page))));
      // The tree follows the declared message length, not the kept text: with a length of 20 and a
      // NUL at 5 it still starts 20 bytes after the header.
      tree = kHeaderMessageAt + message_length;
    }
    if (const uint32_t rc = CompileInto(context, block + tree, length - tree, schema, false, std::move(message));
        rc != kOk)
      return rc;
    // Outputs are set only once the compile has succeeded, so a caller never sees the field number
    // of a rejected block.
    if (field != nullptr) *field = static_cast<uint16_t>(field_number);
    if (required != nullptr) *required = is_required;
    return kOk;
  } catch (const std::bad_alloc&) {
    context->reset();
    return kOutOfMemory;
  }
}

// Same path as CompileExpression, but the tree starts at byte 0, the kept message is empty and the
// aggregate flag is on.
uint32_t CompileAggregate(const uint8_t* block, size_t length, ExpressionPtr* context, const ExpressionSchema& schema) {
  if (context == nullptr) return kInvalidParameter;
  context->reset();
  if (block == nullptr) return kInvalidParameter;
  try {
    return CompileInto(context, block, length, schema, true, std::string());
  } catch (const std::bad_alloc&) {
    context->reset();
    return kOutOfMemory;
  }
}

void DescribeAggregate(const ExpressionContext& context, uint8_t (&description)[kAggregateDescriptionSize],
                       uint16_t* state_size) {
  // The parameter is a reference to an array, so sizeof gives all 64 bytes; with a plain pointer
  // it would give the pointer's size.
  std::memset(description, 0, sizeof description);
  const Operand& r = context.result;
  // Writes a u16 low byte first, clamped to its range: 300 becomes 2C 01, -1 becomes 0 and 70000
  // becomes 65535.
  const auto put = [&](size_t at, int64_t v) {
    const auto u = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
    description[at] = static_cast<uint8_t>(u & 0xFF);
    description[at + 1] = static_cast<uint8_t>(u >> 8);
  };
  put(34, r.type);
  put(38, r.precision);
  put(40, r.scale);
  put(44, r.width);
  if (state_size != nullptr) *state_size = static_cast<uint16_t>(context.state_size);
}

// Collects field numbers in the order they are first met. Setting *all does not stop the search,
// so the list may be partly filled when *all is true; *all then takes precedence.
void ExpressionFieldsRead(const ExpressionContext& context, std::vector<uint16_t>* fields, bool* all) {
  fields->clear();
  *all = false;
  const auto note = [&](const Operand& o) {
    // Constants and intermediate results do not live in the record and need no field.
    if (o.loc.base != kBaseRecord) return;
    // A record operand without a field number cannot be tied to one column, so the caller has to
    // supply the whole record.
    if (o.field_id == 0) *all = true;
    else if (std::find(fields->begin(), fields->end(), o.field_id) == fields->end()) fields->push_back(o.field_id);
  };
  // Records are read only through operands that live in them.
  for (const std::vector<Node>* list : {&context.ops, &context.outer_ops}) {
    for (const Node& n : *list) {
      note(n.left);
      note(n.right);
      note(n.third);
    }
  }
  // Elements of an in-list are kept in the set and not in the nodes, so the loop above does not
  // see them.
  for (const InSet& set : context.in_sets)
    for (const Operand& o : set.elements) note(o);
  // An expression that is just a field has no node; its read shows up only in the result operand.
  note(context.result);
}

std::string CopyExpressionMessage(const ExpressionContext& context) { return context.message; }

ExpressionResultType ExpressionResultTypeOf(const ExpressionContext& context) {
  const Operand& r = context.result;
  // Filled by position, so the order must match the members of ExpressionResultType: type, width,
  // precision, scale.
  return ExpressionResultType{r.type, r.width, r.precision, r.scale};
}

}  // namespace tabulon::engine
