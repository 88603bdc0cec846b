// The compiled program of a script and the tree-walking interpreter that
// runs it. The compiler (fs_compiler.cpp) writes what each name means into
// the tree's `resolved` fields and the side tables here; the interpreter
// (fs_runtime*.cpp) walks the tree. Internal to the script engine; GUI
// thread only. Pointers into a program stay valid until it is dropped.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/script/fs_script.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs {

// How a typed variable converts what is assigned to it.
enum class TfsTypeConv : uint8_t { Keep, Integer, Float, String, Boolean };
[[nodiscard]] TfsTypeConv TypeConvOf(const QString& type_name);
// The value a variable of that conversion starts with.
[[nodiscard]] TfsValue DefaultValueOf(TfsTypeConv conv);
// Converts `value` for a variable; raises EfsValueError when it does not.
[[nodiscard]] TfsValue ConvertForVariable(TfsTypeConv conv, const TfsValue& value);

// What a resolved name (TfsResolution::kind) stands for.
enum TfsResolvedKind : uint8_t {
  kResNone = 0,
  kResLocal,     // frame slot `index`; target: TfsSlotInfo
  kResGlobal,    // a global of the program; target: TfsGlobalInfo
  kResItem,      // a variable, constant or object item; target: TfsItem
  kResValue,     // a fixed value (True, nil, ...); target: TfsValue
  kResRoutine,   // a script routine; target: TfsRoutineInfo
  kResFunction,  // a declared function; target: TfsFunctionItem
  kResClass,     // a class reference; target: TfsClassVariable
  kResMember,    // object.Name; target: TfsMemberSite
};

struct TfsSlotInfo {
  TfsTypeConv conv = TfsTypeConv::Keep;
  QString type_name;  // as declared ("" untyped)
};

struct TfsGlobalInfo {
  TfsItem* item = nullptr;
  TfsTypeConv conv = TfsTypeConv::Keep;
  QString name;
  QString type_name;
  TfsExpr* initial = nullptr;  // evaluated when Execute starts (null: none)
};

// A member access site, with the last class it was looked up for.
struct TfsMemberSite {
  QString upper_name;
  QString static_class;  // the object's declared class, when known ("" not)
  // Cache: the object's class name and what was found for it.
  QString cached_class;
  const TfsClassVariable* owner = nullptr;  // the class declaring the member
  uint8_t member_kind = 0;                  // TfsMemberKind (fs_runtime.cpp)
  const void* member = nullptr;
  // The last handle found to be of static_class (handles are never reused,
  // and an object's class does not change).
  uint32_t checked_handle = 0;
};

struct TfsParamInfo {
  TfsParamModifier modifier = TfsParamModifier::None;
  TfsTypeConv conv = TfsTypeConv::Keep;
  TfsExpr* default_value = nullptr;
};

// A script routine, or the main block of a unit: its frame layout.
struct TfsRoutineInfo {
  const TfsRoutine* routine = nullptr;  // null for a main block
  const TfsBlockStmt* body = nullptr;
  QString upper_name;
  std::vector<TfsParamInfo> params;
  int result_slot = -1;  // functions
  std::vector<TfsSlotInfo> locals;
};

// The item a script routine is known by.
class TfsScriptRoutineItem : public TfsItem {
 public:
  TfsScriptRoutineItem(const QString& name, TfsRoutineInfo* info, const void* added_by)
      : TfsItem(TfsItemKind::ScriptRoutine, name, QString(), added_by), info_(info) {}
  [[nodiscard]] TfsRoutineInfo* Info() const { return info_; }

 private:
  TfsRoutineInfo* info_;
};

// Side tables a resolved tree points into.
struct TfsResolveArena {
  std::deque<TfsSlotInfo> locals;
  std::deque<TfsMemberSite> members;
  std::deque<TfsValue> values;
};

class TfsProgram {
 public:
  TfsProgram();
  ~TfsProgram();

  // What it was compiled from: Execute compiles again when these change.
  QString source_text;
  QString syntax_type;
  bool extended_charset = false;
  std::vector<std::unique_ptr<TfsUnit>> units;  // used units in run order, the main text last
  std::deque<TfsGlobalInfo> globals;
  std::deque<TfsRoutineInfo> routines;
  std::vector<TfsRoutineInfo*> main_blocks;  // parallel to units (null: no main block)
  TfsResolveArena arena;
  // Names of the program's globals, constants and routines (upper case).
  struct TName {
    uint8_t kind = kResNone;
    void* target = nullptr;
  };
  QHash<QString, TName> names;
  // Items of the script or the library the trees point at (classes,
  // functions, variables, constants), checked before each run.
  std::vector<const TfsItem*> referenced;
  // False once the program is dropped: event callbacks bound to its
  // routines then do nothing.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Runs trees. One per top-level entry (Execute, Evaluate, CallFunction,
// an event callback); nested entries share the script's depth count.
class TfsInterpreter {
 public:
  TfsInterpreter(TfsScript& script, TfsProgram* program);

  // Runs a unit's main block.
  void RunMain(const TfsRoutineInfo& info);
  // Evaluates a resolved expression outside any routine.
  [[nodiscard]] TfsValue EvaluateTop(TfsExpr& expr);
  // Calls a script routine with `args`; var parameters are written back
  // into `args`.
  [[nodiscard]] TfsValue CallRoutine(const TfsRoutineInfo& info, std::vector<TfsValue>& args, const TfsSourcePos& pos);
  // Calls a declared function likewise.
  [[nodiscard]] TfsValue CallFunctionItem(const TfsFunctionItem& item, std::vector<TfsValue>& args,
                                          const TfsSourcePos& pos);

  struct Frame;
  enum class Flow : uint8_t { Normal, Break, Continue, Exit };

 private:
  friend struct TfsInterpreterAccess;
  Flow Exec(const TfsStmt& stmt, Frame& frame);
  Flow ExecBlock(const TfsBlockStmt& block, Frame& frame);
  Flow ExecTry(const TfsTryStmt& stmt, Frame& frame);
  Flow ExecCase(const TfsCaseStmt& stmt, Frame& frame);
  Flow ExecForRange(const TfsForRangeStmt& stmt, Frame& frame);
  [[noreturn]] void ExecRaise(const TfsRaiseStmt& stmt, Frame& frame);
  TfsValue Eval(const TfsExpr& expr, Frame& frame);
  TfsValue EvalName(const TfsNameExpr& expr, Frame& frame);
  TfsValue EvalBinary(const TfsBinaryExpr& expr, Frame& frame);
  TfsValue EvalIndex(const TfsIndexExpr& expr, Frame& frame);
  // The operands of object[args] or object.Name[args], evaluated once. An
  // indexed property named by the member is read, or written with
  // `value_to_write`, at once: true with its result. Otherwise false, with
  // the value to index and the arguments.
  bool IndexOperands(const TfsIndexExpr& expr, const TfsValue* value_to_write, Frame& frame, TfsValue* container,
                     std::vector<TfsValue>* index, TfsValue* result);
  TfsValue EvalCall(const TfsCallExpr& expr, Frame& frame);
  TfsValue EvalMember(const TfsMemberExpr& expr, Frame& frame);
  TfsValue EvalAssign(const TfsAssignExpr& expr, Frame& frame);
  void Store(const TfsExpr& target, const TfsValue& value, Frame& frame);
  [[nodiscard]] bool Truth(const TfsExpr& expr, Frame& frame);
  void CheckTerminate();

  // Calls (fs_runtime_calls.cpp).
  std::vector<TfsValue> EvalArgs(const std::vector<TfsExprPtr>& args, Frame& frame);
  void WriteBack(const std::vector<TfsExprPtr>& args, const std::vector<TfsValue>& values,
                 const std::vector<bool>& is_var, Frame& frame);
  TfsValue CallScriptRoutine(const TfsRoutineInfo& info, const std::vector<TfsExprPtr>& args, Frame& frame,
                             const TfsSourcePos& pos);
  TfsValue CallHandler(const TfsCallMethodEvent& handler, const TfsDeclaration& decl, const TfsObjectRef* instance,
                       const TfsClassVariable* cls, const QString& upper_name, std::vector<TfsValue>& args,
                       std::vector<bool>* written, const TfsSourcePos& pos);
  TfsValue CallDeclared(const TfsCallMethodEvent& handler, const TfsDeclaration& decl, const TfsObjectRef* instance,
                        const TfsClassVariable* cls, const QString& upper_name, const std::vector<TfsExprPtr>& args,
                        Frame& frame, const TfsSourcePos& pos);
  TfsValue CallMember(const TfsMemberExpr& callee, const std::vector<TfsExprPtr>* args, Frame& frame,
                      const TfsSourcePos& pos);
  // The object a member is used on and the class its members are looked
  // up in; nil gives null when the declared class is known.
  const TfsObjectRef* ObjectOf(const TfsMemberSite& site, const TfsValue& value, const TfsSourcePos& pos,
                               QString* class_name);
  void LookupMember(TfsMemberSite& site, const QString& class_name, const TfsSourcePos& pos);
  TfsValue ReadIndexed(const TfsMemberExpr& member, const TfsValue& object, const std::vector<TfsValue>& index,
                       const TfsValue* value_to_write, const TfsSourcePos& pos, bool* handled);
  // Assigns `source` (evaluated here; a routine name binds an event) or,
  // when null, `value` to a member.
  TfsValue StoreMember(const TfsMemberExpr& target, const TfsExpr* source, const TfsValue& value, Frame& frame);
  TfsValue GetMember(const TfsMemberExpr& member, const TfsValue& object, const std::vector<TfsExprPtr>* args,
                     Frame& frame, const TfsSourcePos& pos);
  TfsValue CallIndexed(const TfsClassVariable::TIndexedPropertyInfo& prop, const TfsObjectRef* ref,
                       const TfsClassVariable* owner, std::vector<TfsValue> index, const TfsValue* value_to_write,
                       const TfsSourcePos& pos);
  TfsValue DefaultProperty(const TfsValue& object, std::vector<TfsValue> index, const TfsValue* value_to_write,
                           const TfsSourcePos& pos);

  TfsScript& script_;
  TfsProgram* program_;
  std::vector<const EfsRuntimeError*> handling_;  // errors whose except parts run (innermost last)
};

// Runs the script routine bound to an event of `sender` (a callback made
// when a script assigned a routine to an event property).
void RunEventRoutine(TfsScript& script, TfsProgram& program, const TfsRoutineInfo& info, vcl::TComponent* sender);

// The depth of script routine calls a script may reach before "Stack
// overflow".
inline constexpr int kMaxCallDepth = 1000;

}  // namespace tabulon::fs
