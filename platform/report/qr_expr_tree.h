// The compiled form of a report expression: a flat vector of nodes that
// refer to their operands by index, built once by CompileExpression and
// walked per record by the evaluator. Internal to the report engine.
// A tree holds raw field pointers of the datasets it was compiled against:
// it is valid until those datasets close; compile again after that.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/report/qr_expr.h"

namespace tabulon::db {
class TField;
}

namespace tabulon::report::expr {

enum class TOp : uint8_t {
  Const,  // value
  Field,  // field read by field_kind
  Neg,
  Not,
  Add,
  Sub,
  Mul,
  Div,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  And,
  Or,
  If,         // a ? b : c
  Aggregate,  // aggregate over a (COUNT: a may be -1)
  Call,       // function of the library over args
};

enum class TFieldRead : uint8_t { Integer, Float, Boolean, DateTime, String };
enum class TAggregate : uint8_t { Sum, Count, Min, Max, Average };

// What an aggregate gathered since its last reset.
struct TAggregateState {
  int64_t count = 0;
  int64_t int_sum = 0;
  double dbl_sum = 0;
  bool sum_is_double = false;
  bool has_extreme = false;
  TQREvResult extreme;
  TQREvResult error;  // resError once a record failed
  void Clear() { *this = TAggregateState(); }
};

struct TNode {
  TOp op = TOp::Const;
  int depth = 1;  // of the subtree
  int a = -1;
  int b = -1;
  int c = -1;
  TQREvResult value;
  db::TField* field = nullptr;
  TFieldRead field_read = TFieldRead::String;
  TAggregate aggregate = TAggregate::Sum;
  TAggregateState state;
  std::vector<int> args;
  std::vector<TQREvResult> arg_values;  // reused by every call
  std::unique_ptr<TQREvElementFunction> function;
};

struct TTree {
  std::vector<TNode> nodes;
  int root = -1;
  std::vector<int> aggregates;  // indexes of the aggregate nodes
};

// What names are looked up in while compiling.
struct TCompileScope {
  const std::vector<db::TDataSet*>* datasets = nullptr;
  const TQREvEnvironment* environment = nullptr;  // may be null
  // Further names of datasets for Table.Field, searched before the
  // datasets' own names; may be null.
  const std::vector<std::pair<QString, db::TDataSet*>>* dataset_names = nullptr;
};

// Compiles `text`; on a syntax error or an unknown name the tree is one
// constant node holding the error result.
[[nodiscard]] TTree CompileExpression(const QString& text, const TCompileScope& scope);

}  // namespace tabulon::report::expr
