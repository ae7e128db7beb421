// The runtime: walks the parsed program with frames of variables, the Err
// object, a deadline and a memory budget.
#include "graders/programs/calvone/vb_script.h"

#include <algorithm>
#include <cfenv>
#include <map>
#include <optional>

#include "graders/programs/calvone/vb_builtins.h"
#include "graders/programs/calvone/vb_deadline.h"
#include "graders/programs/calvone/vb_stack.h"
#include "graders/programs/calvone/vb_syntax.h"
#include "graders/programs/calvone/vb_value.h"

namespace calvone {

namespace {

using namespace vbs;

// Both limits come from the included headers and have to stay equal; changing just one of them
// stops the build here.
static_assert(kMaxStringBytes == kMaxTextBytes);

// The run's thread has a stack of the whole budget and a reserve. Each
// call charges the stack it takes to the budget, so recursion is bounded
// by the memory a run may hold (a small function recurses some ten
// thousand deep); past that, or when one call's statements and expressions
// nest into the reserve, the run is "Out of stack space". The reserve keeps
// room below that point for a built-in function, the parser (whose nesting
// is bounded) and unwinding.
constexpr size_t kStackReserve = size_t{16} << 20;
constexpr size_t kStackBytes = kMaxScriptBytes + kStackReserve;
// With the 16 MiB reserve, the limit lies 8 MiB past the budget, so the last 8 MiB stay free for
// whatever runs between two checks by Nest().
constexpr size_t kStackLimit = kStackBytes - kStackReserve / 2;

[[noreturn]] void Raise(int number) { throw VbError{number}; }

// How a statement ended. Anything but kNormal makes RunBlock stop and hand it up, until the
// construct it belongs to takes it: ExecuteFor and ExecuteForEach take kExitFor, ExecuteDo takes
// kExitDo, and CallProcedure ends the body on whatever arrives.
enum class Flow { kNormal, kExitFor, kExitDo, kExitProcedure };

struct Slot {
  Value value;
  // It must point to the variable itself and not to another slot's ref. CallProcedure sees to that
  // by taking the address through Get(), so a parameter passed on by reference still needs one
  // hop.
  Value* ref = nullptr;  // a ByRef parameter: the caller's variable
  bool constant = false;
  Value& Get() { return ref ? *ref : value; }
};

// What one variable takes beside its name: the slot in the map's node and
// the allocator's header.
constexpr size_t kSlotBytes = sizeof(Slot) + 96;

// The variables of one running procedure, or of the script level. Slots sit in map nodes, which do
// not move when others are added, so references and ByRef pointers into a frame hold for as long
// as the frame lives.
struct Frame {
  const Procedure* procedure = nullptr;  // null: the script level
  std::map<std::string, Slot> slots;
  bool resumeNext = false;
  BudgetCharge charge;  // the slots
  // The slot of the name, made (and charged) when it is new.
  Slot& Add(const std::string& name) {
    if (auto it = slots.find(name); it != slots.end()) return it->second;
    // Charged before the slot is made, so a charge that throws leaves no uncharged variable
    // behind.
    charge.Add(kSlotBytes + name.size());
    return slots[name];
  }
};

// Runs one program. Execute walks statements and Eval walks expressions, each calling back into
// the other through procedure calls. Both work on m_Frame, the frame of the innermost call. Script
// errors travel as VbError until a RunBlock resumes after them or they leave Run().
class Machine {
 public:
  // stackBase: where the run's stack stood before the program ran.
  Machine(const Program& program, VBScriptObject& host, MemoryBudget& budget, Deadline& deadline,
          const char* stackBase)
      : m_Program(program), m_Host(host), m_Budget(budget), m_Deadline(deadline), m_StackBase(stackBase),
        m_CallStack(stackBase) {}

  // Globals are declared before the first statement, so they exist wherever in the script their
  // declaration stands. An error that nothing resumes leaves as an exception, after which Line()
  // tells where it arose.
  void Run() {
    m_Frame = &m_Global;
    Declare(m_Global, m_Program.globals);
    RunBlock(m_Program.body);
  }

  // After a failed run this is the line of the statement that failed, even deep inside a
  // procedure, because unwinding does not put m_Line back.
  int Line() const { return m_Line; }

 private:
  void Step() { m_Deadline.Work(1); }

  // A plain name gets an Empty slot, a dynamic array gets an Array without dimensions, and a sized
  // one is allocated at once and marked fixed, which makes ReDim refuse it and Erase keep its
  // size.
  static void Declare(Frame& frame, const std::vector<Declaration>& declarations) {
    for (const Declaration& d : declarations) {
      Slot& slot = frame.Add(d.name);
      if (d.dims.empty() && !d.dynamic) continue;
      auto array = std::make_shared<Array>();
      if (!d.dynamic) {
        array->Resize(d.dims, false);
        array->fixed = true;
      }
      slot.value = Value::FromArray(std::move(array));
    }
  }

  // --- Statements ----------------------------------------------------------------

  Flow RunBlock(const Block& block) {
    // Where no error can be resumed, errors pass without being caught here
    // (unwinding a deep recursion is costly enough once).
    const bool resumes = m_Frame->procedure ? m_Frame->procedure->resumesNext : m_Program.resumesNext;
    for (const auto& s : block) {
      Flow flow = Flow::kNormal;
      if (!resumes) {
        flow = Execute(*s);
      } else {
        // Resuming means going on with the next statement of this block. An error inside a nested
        // block resumes in that block, while one in an If condition skips the whole If. TimeLimit
        // is not caught, so a script cannot resume past its deadline.
        try {
          flow = Execute(*s);
        } catch (const VbError& e) {
          // The flag is read when the error arrives, since On Error statements may have switched
          // it on or off by then. CallProcedure has already put m_Frame back while unwinding, so
          // an error from a called procedure is judged by this block's own frame.
          if (!m_Frame->resumeNext) throw;
          SetErr(e.number, e.description, e.source);
        }
      }
      if (flow != Flow::kNormal) return flow;
    }
    return Flow::kNormal;
  }

  // One level of the interpreter's own recursion: error 28 when the stack
  // has reached its limit.
  void Nest() const {
    if (StackUsed(m_StackBase, StackHere()) > kStackLimit) Raise(err::kOutOfStack);
  }

  Flow Execute(const Statement& s) {
    // Set before anything that can throw, so errors from the deadline, the stack check or the
    // evaluation are reported at this line.
    m_Line = s.line;
    Step();
    Nest();
    switch (s.kind) {
      case Statement::kNothing: return Flow::kNormal;
      // The right side is evaluated before Assign is entered, hence before any index expressions
      // of the target.
      case Statement::kAssign: Assign(*s.exprs[0], Eval(*s.exprs[1]), false); return Flow::kNormal;
      case Statement::kSet: Assign(*s.exprs[0], Eval(*s.exprs[1]), true); return Flow::kNormal;
      case Statement::kCall: Eval(*s.exprs[0]); return Flow::kNormal;
      case Statement::kConst:
        // Names and values alternate in exprs: Const A = 1, B = 2 gives four entries, visited with
        // k = 0 and k = 2.
        for (size_t k = 0; k + 1 < s.exprs.size(); k += 2) {
          Slot& slot = m_Frame->Add(s.exprs[k]->name);
          slot.value = Stored(Eval(*s.exprs[k + 1]));
          slot.constant = true;
        }
        return Flow::kNormal;
      case Statement::kReDim: ReDim(s); return Flow::kNormal;
      case Statement::kIf:
        // Block k belongs to condition k, and one block more than conditions is the Else part. If,
        // ElseIf and Else give two conditions and three blocks, so blocks.back() runs when both
        // conditions fail. Conditions after the first true one are not evaluated.
        for (size_t k = 0; k < s.exprs.size(); ++k) {
          if (Truth(Eval(*s.exprs[k]))) return k < s.blocks.size() ? RunBlock(s.blocks[k]) : Flow::kNormal;
        }
        return s.blocks.size() > s.exprs.size() ? RunBlock(s.blocks.back()) : Flow::kNormal;
      case Statement::kSelect: return ExecuteSelect(s);
      case Statement::kFor: return ExecuteFor(s);
      case Statement::kForEach: return ExecuteForEach(s);
      case Statement::kDo: return ExecuteDo(s);
      case Statement::kExitFor: return Flow::kExitFor;
      case Statement::kExitDo: return Flow::kExitDo;
      case Statement::kExitProcedure: return Flow::kExitProcedure;
      case Statement::kOnErrorResumeNext:
        // The flag belongs to the frame, so it ends with the procedure that set it and does not
        // reach its callers or the procedures it calls.
        m_Frame->resumeNext = true;
        SetErr(0, "");
        return Flow::kNormal;
      case Statement::kOnErrorGoto0:
        m_Frame->resumeNext = false;
        SetErr(0, "");
        return Flow::kNormal;
      case Statement::kErase:
        for (const auto& e : s.exprs) Erase(*e);
        return Flow::kNormal;
      case Statement::kRandomize: {
        if (s.exprs.empty()) {
          Reseed(m_State, nullptr);
        } else {
          const Value v = Eval(*s.exprs[0]);
          Reseed(m_State, &v);
        }
        return Flow::kNormal;
      }
    }
    return Flow::kNormal;
  }

  // Null counts as false in a condition instead of raising an error.
  bool Truth(const Value& v) const { return !v.IsNull() && ToBool(v); }

  Flow ExecuteSelect(const Statement& s) {
    // The subject is evaluated once. The tests are evaluated in order until one matches, so later
    // ones have no side effects.
    const Value subject = Eval(*s.exprs[0]);
    for (const CaseClause& clause : s.cases) {
      bool hit = clause.isElse;
      for (const ExprPtr& test : clause.tests) {
        if (hit) break;
        const Value r = Operate(Op::kEq, subject, Eval(*test), false, test->kind == Expr::kConstant && test->literal);
        // Comparing with Null gives Null, which is no match.
        hit = !r.IsNull() && r.number != 0;
      }
      if (hit) return RunBlock(clause.body);
    }
    return Flow::kNormal;
  }

  // The bounds and the step are evaluated once, so changing their variables in the body does not
  // alter the loop. For i = 1 To 3 runs the body with 1, 2 and 3, then adds once more and stops
  // because 4 > 3, leaving i at 4.
  Flow ExecuteFor(const Statement& s) {
    const Value from = ToNumeric(Eval(*s.exprs[0]));
    const Value to = ToNumeric(Eval(*s.exprs[1]));
    const Value step = s.exprs.size() > 2 ? ToNumeric(Eval(*s.exprs[2])) : Value::Integer(1);
    if (from.IsNull() || to.IsNull() || step.IsNull()) Raise(err::kInvalidNull);
    Value* counter = &Variable(s.name, true);
    *counter = from;
    for (;;) {
      const double v = ToDouble(*counter);
      // A step of 0 counts as upward: with the counter at or below the end value, the loop goes on
      // until the script leaves it or the deadline passes.
      if (step.number >= 0 ? v > to.number : v < to.number) break;
      // Charged once per round, so even an empty body uses up the deadline's work.
      Step();
      Flow flow = RunBlock(s.blocks[0]);
      if (flow == Flow::kExitFor) break;
      if (flow != Flow::kNormal) return flow;
      // The body has moved m_Line; an error in the addition or the next test belongs to the For
      // line.
      m_Line = s.line;
      counter = &Variable(s.name, true);
      *counter = Operate(Op::kAdd, *counter, step);
    }
    return Flow::kNormal;
  }

  Flow ExecuteForEach(const Statement& s) {
    const Value group = Eval(*s.exprs[0]);
    if (!group.IsArray()) Raise(err::kNotCollection);
    // Keeps the array alive for the whole loop: a ReDim without Preserve in the body puts a new
    // array into the variable, and the walk still goes over the old one.
    const std::shared_ptr<Array> items = group.array;
    for (size_t i = 0; i < items->items.size(); ++i) {
      Variable(s.name, true) = Stored(items->items[i]);
      Step();
      Flow flow = RunBlock(s.blocks[0]);
      if (flow == Flow::kExitFor) break;
      if (flow != Flow::kNormal) return flow;
      m_Line = s.line;
    }
    return Flow::kNormal;
  }

  Flow ExecuteDo(const Statement& s) {
    // The condition is tested at the loop's own line. Without one it is true, so the loop ends by
    // an exit, an error or the deadline; until turns the sense round.
    auto goOn = [&]() {
      m_Line = s.line;
      if (s.exprs.empty()) return true;
      const bool truth = Truth(Eval(*s.exprs[0]));
      return s.until ? !truth : truth;
    };
    if (!s.testAfter && !goOn()) return Flow::kNormal;
    for (;;) {
      Step();
      Flow flow = RunBlock(s.blocks[0]);
      // A loop marked wend does not take Exit Do itself but passes it up to an enclosing Do.
      if (flow == Flow::kExitDo && !s.wend) break;
      if (flow != Flow::kNormal) return flow;
      if (!goOn()) break;
    }
    return Flow::kNormal;
  }

  void ReDim(const Statement& s) {
    for (size_t k = 0; k < s.exprs.size(); ++k) {
      std::vector<int64_t> uppers;
      // The bounds are evaluated before the variable is looked up, as they may call procedures
      // that change it.
      for (const auto& b : s.bounds[k]) uppers.push_back(ToLong(Eval(*b)));
      Value& v = Variable(s.exprs[k]->name, true, true);
      if (v.IsArray() && v.array->fixed) Raise(err::kFixedArray);
      // With Preserve, the number of dimensions must stay and only the last bound may change: (2,
      // 3) to (2, 5) passes, (2, 3) to (3, 3) raises kSubscript. An array that has no dimensions
      // yet is allocated afresh below.
      if (s.preserve && v.IsArray() && !v.array->upper.empty()) {
        const std::vector<int64_t>& old = v.array->upper;
        if (old.size() != uppers.size()) Raise(err::kSubscript);
        for (size_t d = 0; d + 1 < old.size(); ++d) {
          if (old[d] != uppers[d]) Raise(err::kSubscript);
        }
        Writable(v).Resize(uppers, true);
        continue;
      }
      auto array = std::make_shared<Array>();
      array->Resize(uppers, false);
      v = Value::FromArray(std::move(array));
    }
  }

  // A fixed array keeps its bounds and has its items emptied; a dynamic one loses its dimensions
  // and needs ReDim before it can be indexed again.
  void Erase(const Expr& e) {
    Value& v = Variable(e.name, false);
    if (!v.IsArray()) Raise(err::kTypeMismatch);
    if (v.array->fixed) {
      for (Value& item : Writable(v).items) item = Value();
    } else {
      v = Value::FromArray(std::make_shared<Array>());
    }
  }

  // --- Variables -------------------------------------------------------------------

  Slot* Lookup(const std::string& name) {
    // Just two scopes are searched, the current procedure and then the script level, so a local
    // hides a global and a caller's locals are not visible to the procedures it calls.
    if (m_Frame != &m_Global) {
      auto it = m_Frame->slots.find(name);
      if (it != m_Frame->slots.end()) return &it->second;
    }
    auto it = m_Global.slots.find(name);
    return it == m_Global.slots.end() ? nullptr : &it->second;
  }

  // The variable to write: a constant is error 501, an undeclared name
  // error 500 under Option Explicit (ReDim declares one), else it is
  // created in the current procedure (or the script level).
  Value& Variable(const std::string& name, bool forWriting, bool declares = false) {
    if (Slot* slot = Lookup(name)) {
      if (forWriting && slot->constant) Raise(err::kIllegalAssignment);
      return slot->Get();
    }
    if (m_Program.optionExplicit && !declares) Raise(err::kUndefinedVariable);
    // Reached when no slot has the name, so a declared variable may still share its name with a
    // built-in. Inside a function, its own name passes too, because CallProcedure has made a slot
    // for the result.
    if (forWriting && (m_Program.procedures.count(name) || FindBuiltin(name) || NamedConstant(name)))
      Raise(err::kIllegalAssignment);
    return m_Frame->Add(name).value;
  }

  void Assign(const Expr& target, Value value, bool set) {
    if (set && (value.IsArray() || value.type != VType::kObject)) Raise(err::kObjectRequired);
    if (target.kind == Expr::kMember) {
      AssignMember(target, value);
      return;
    }
    if (target.hasArgs) {
      // The indexes come first because evaluating them can run procedures that replace the array;
      // the variable is looked at after that.
      const std::vector<int64_t> indexes = Indexes(target);
      Value& v = Variable(target.name, false);
      if (!v.IsArray()) Raise(err::kTypeMismatch);
      Writable(v).Put(indexes, Stored(value));
      return;
    }
    Variable(target.name, true) = Stored(value);
  }

  void AssignMember(const Expr& target, const Value& value) {
    const VObject object = ObjectOf(target.name);
    if (object == VObject::kErr && !target.hasArgs) {
      if (target.member == "NUMBER") {
        m_ErrNumber = ToLong(value);
        return;
      }
      if (target.member == "DESCRIPTION") {
        m_ErrDescription = ToText(value);
        return;
      }
      if (target.member == "SOURCE") {
        m_ErrSource = ToText(value);
        return;
      }
    }
    Raise(err::kNoSuchMember);
  }

  // The object a member expression's base names: Err, MyObject, or a
  // variable holding one; 424 when it holds none.
  VObject ObjectOf(const std::string& name) {
    // Variables are looked up first, so a script variable named Err or MyObject hides the object.
    if (Slot* slot = Lookup(name)) {
      const Value& v = slot->Get();
      if (v.IsArray() || v.type != VType::kObject || v.object == VObject::kNothing) Raise(err::kObjectRequired);
      return v.object;
    }
    if (name == "ERR") return VObject::kErr;
    if (name == "MYOBJECT") return VObject::kHost;
    if (m_Program.optionExplicit) Raise(err::kUndefinedVariable);
    Raise(err::kObjectRequired);
  }

  std::vector<int64_t> Indexes(const Expr& e) {
    std::vector<int64_t> indexes;
    for (const auto& a : e.args) indexes.push_back(ToLong(Eval(*a)));
    return indexes;
  }

  void SetErr(int number, const std::string& description, const std::string& source = "") {
    // Number 0 clears all three fields whatever texts are passed; for other numbers an empty text
    // is replaced by its default.
    m_ErrNumber = number;
    m_ErrDescription = number == 0 ? "" : !description.empty() ? description : ErrorText(number);
    m_ErrSource = number == 0 ? "" : !source.empty() ? source : "Microsoft VBScript runtime error";
  }

  // --- Expressions ----------------------------------------------------------------------

  Value Eval(const Expr& e) {
    Step();
    Nest();
    switch (e.kind) {
      // An argument left out where a value is needed. Callers that allow omission test for
      // kMissing before they call Eval.
      case Expr::kMissing: Raise(err::kArgumentNotOptional);
      case Expr::kConstant: return e.constant;
      case Expr::kName: return EvalName(e);
      case Expr::kMember: return EvalMember(e);
      case Expr::kIndex: {
        // The first entry is the value being indexed and the rest are the indexes. Empty
        // parentheses after something that is not an array yield the value itself.
        const Value v = Eval(*e.args[0]);
        if (e.args.size() == 1 && !v.IsArray()) return v;
        if (!v.IsArray()) Raise(err::kTypeMismatch);
        std::vector<int64_t> indexes;
        for (size_t i = 1; i < e.args.size(); ++i) indexes.push_back(ToLong(Eval(*e.args[i])));
        const std::shared_ptr<Array> keep = v.array;
        return keep->At(indexes);
      }
      case Expr::kUnary: {
        const Value v = Eval(*e.args[0]);
        return e.name == "-" ? Negate(v) : Not(v);
      }
      case Expr::kBinary: {
        // Both sides are evaluated whatever the operator, so there is no short circuit: x <> 0 And
        // 1 / x > 2 still divides when x is 0.
        const Value a = Eval(*e.args[0]);
        const Value b = Eval(*e.args[1]);
        if (e.name == "IS") {
          if (a.IsArray() || b.IsArray() || a.type != VType::kObject || b.type != VType::kObject)
            Raise(err::kObjectRequired);
          return Value::Boolean(a.object == b.object);
        }
        const auto literal = [](const Expr& x) { return x.kind == Expr::kConstant && x.literal; };
        return Operate(e.op, a, b, literal(*e.args[0]), literal(*e.args[1]));
      }
    }
    return Value();
  }

  Value EvalName(const Expr& e) {
    // The order of the lookups decides what a name means: variable, script procedure, Err,
    // MyObject, MsgBox, built-in function, named constant, and last an undeclared name. Moving one
    // of them changes which meaning hides which.
    if (Slot* slot = Lookup(e.name)) {
      // Inside a function, its own name with arguments calls it again.
      const bool recursion = e.hasArgs && m_Frame->procedure && m_Frame->procedure->isFunction &&
                             m_Frame->procedure->name == e.name && !e.args.empty();
      // Inside function F, F(n - 1) is a call, while F or F() reads the result assigned so far.
      if (!recursion) {
        const Value& v = slot->Get();
        if (!e.hasArgs || (e.args.empty() && !v.IsArray())) return v;
        if (!v.IsArray()) Raise(err::kTypeMismatch);
        // Evaluating the indexes can run a procedure that gives the variable another array; this
        // share keeps the one being read alive until At returns.
        const std::shared_ptr<Array> keep = v.array;
        return keep->At(Indexes(e));
      }
    }
    // The name and the argument count are checked before any argument is
    // evaluated.
    if (auto it = m_Program.procedures.find(e.name); it != m_Program.procedures.end()) {
      return CallProcedure(*it->second, e);
    }
    if (e.name == "ERR") {
      if (e.hasArgs && !e.args.empty()) Raise(err::kArgumentCount);
      return Value::Long(m_ErrNumber);
    }
    if (e.name == "MYOBJECT" && !e.hasArgs) return Value::Object(VObject::kHost);
    if (e.name == "MSGBOX") {
      if (e.args.empty() || e.args.size() > 5) Raise(err::kArgumentCount);
      if (e.args[0]->kind == Expr::kMissing) Raise(err::kArgumentNotOptional);
      const BudgetCharge held(ArgumentBytes(e));
      std::vector<Value> args = Arguments(e);
      // Only the first argument is shown. The others have been evaluated, so their errors and side
      // effects still happen.
      m_Host.MsgBox(args[0].IsNull() ? std::string() : ToText(args[0]));
      return Value::Integer(1);
    }
    if (const Builtin* b = FindBuiltin(e.name)) {
      const int n = static_cast<int>(e.args.size());
      if (n < b->minArgs || n > b->maxArgs) Raise(err::kArgumentCount);
      for (size_t i = 0; i < e.args.size(); ++i) {
        if (e.args[i]->kind == Expr::kMissing && !Omittable(*b, i, e.args.size())) Raise(err::kArgumentNotOptional);
      }
      const BudgetCharge held(ArgumentBytes(e));
      std::vector<Value> args = Arguments(e);
      return b->call(m_State, args);
    }
    if (std::optional<Value> constant = NamedConstant(e.name)) {
      if (!e.args.empty()) Raise(err::kTypeMismatch);
      return *constant;
    }
    if (m_Program.optionExplicit) Raise(err::kUndefinedVariable);
    if (e.hasArgs && !e.args.empty()) Raise(err::kTypeMismatch);  // no such function
    // Reading an undeclared name yields Empty without creating a slot, unlike Variable().
    return Value();
  }

  // What the evaluated arguments of a call take while it runs (a call may
  // wait for its arguments' calls, however deep the recursion).
  static size_t ArgumentBytes(const Expr& e) { return e.args.size() * sizeof(Value); }
  // The values of a function's arguments; one left out is Value::Missing().
  std::vector<Value> Arguments(const Expr& e) {
    std::vector<Value> args;
    args.reserve(e.args.size());
    for (const auto& a : e.args) args.push_back(a->kind == Expr::kMissing ? Value::Missing() : Eval(*a));
    return args;
  }

  Value EvalMember(const Expr& e) {
    const VObject object = ObjectOf(e.name);
    const size_t n = e.args.size();
    if (object == VObject::kHost) {
      if (e.member == "PRINT") {
        if (n != 1) Raise(err::kArgumentCount);
        const Value v = Eval(*e.args[0]);
        if (v.IsNull()) Raise(err::kTypeMismatch);
        const int32_t number = ToLong(v);
        // Room is made, and charged, before the host appends. Printing -15 asks for 3 + 2 = 5
        // bytes.
        RoomForOutput(std::to_string(number).size() + 2);
        m_Host.Print(number);
        return Value();
      }
      if (e.member == "MSGBOX") {
        if (n != 1) Raise(err::kArgumentCount);
        const Value v = Eval(*e.args[0]);
        m_Host.MsgBox(v.IsNull() ? std::string() : ToText(v));
        return Value();
      }
      Raise(err::kNoSuchMember);
    }
    // Err
    if (e.member == "CLEAR") {
      if (n) Raise(err::kArgumentCount);
      SetErr(0, "");
      return Value();
    }
    if (e.member == "RAISE") {
      if (n < 1 || n > 5) Raise(err::kArgumentCount);
      const BudgetCharge held(ArgumentBytes(e));
      std::vector<Value> args = Arguments(e);
      const int32_t number = ToLong(args[0]);
      if (number <= 0 || number > 65535) Raise(err::kInvalidCall);
      // Argument 1 is the source and argument 2 the description. Either may be left out or Null;
      // it then stays empty, and SetErr fills in the default if the error is resumed. Further
      // arguments are evaluated and dropped.
      std::string source = Given(args, 1) && !args[1].IsNull() ? ToText(args[1]) : std::string();
      std::string description = Given(args, 2) && !args[2].IsNull() ? ToText(args[2]) : std::string();
      throw VbError{number, std::move(description), std::move(source)};
    }
    if (n) Raise(err::kArgumentCount);
    if (e.member == "NUMBER") return Value::Long(m_ErrNumber);
    if (e.member == "DESCRIPTION") return Value::String(m_ErrDescription);
    if (e.member == "SOURCE") return Value::String(m_ErrSource);
    if (e.member == "HELPFILE") return Value::String("");
    if (e.member == "HELPCONTEXT") return Value::Long(0);
    Raise(err::kNoSuchMember);
  }

  Value CallProcedure(const Procedure& p, const Expr& call) {
    if (call.args.size() != p.params.size()) Raise(err::kArgumentCount);
    // A script's procedure has no optional parameters.
    for (const auto& a : call.args) {
      if (a->kind == Expr::kMissing) Raise(err::kArgumentNotOptional);
    }
    // The stack since the caller's call, charged while this call runs.
    const char* here = StackHere();
    // Each call is charged just for the stack grown since the call before it, so the charges of
    // all running calls add up to the depth. Calls standing 1,000 and 2,500 bytes from the base
    // are charged 1,000 and 1,500.
    BudgetCharge stack;
    try {
      stack.Add(StackUsed(m_CallStack, here));
    } catch (const VbError&) {
      Raise(err::kOutOfStack);
    }
    // The new frame is filled while m_Frame is still the caller's, because the arguments must be
    // evaluated and looked up in the caller's scope.
    Frame frame;
    frame.procedure = &p;
    for (size_t k = 0; k < p.params.size(); ++k) {
      const Expr& a = *call.args[k];
      Slot& slot = frame.Add(p.params[k].name);
      // A variable named alone (not in parentheses) goes by reference.
      if (p.params[k].byRef && a.kind == Expr::kName && !a.hasArgs && !a.parenthesized) {
        Slot* target = Lookup(a.name);
        if (!target && !m_Program.procedures.count(a.name) && !NamedConstant(a.name) && a.name != "ERR") {
          // An undeclared variable is created in the caller's scope, so that what the procedure
          // assigns to it is there after the call. Under Option Explicit this raises
          // kUndefinedVariable instead.
          slot.ref = &Variable(a.name, true);
          continue;
        }
        // A constant falls through and is passed by value, so the procedure can change only its
        // own copy.
        if (target && !target->constant) {
          slot.ref = &target->Get();
          continue;
        }
      }
      slot.value = Stored(Eval(a));
    }
    Declare(frame, p.locals);
    // The function's result is a local slot under its own name. It starts Empty, which is what the
    // call returns when the body assigns nothing.
    if (p.isFunction) frame.Add(p.name);
    const int line = m_Line;
    // Puts the caller's frame and stack mark back on a normal return and on an exception alike;
    // RunBlock's handler depends on it. m_Line is restored only after a normal return, so a
    // failure keeps its line.
    struct Restore {
      Machine& m;
      Frame* caller;
      const char* callerStack;
      ~Restore() {
        m.m_Frame = caller;
        m.m_CallStack = callerStack;
      }
    } restore{*this, m_Frame, m_CallStack};
    m_Frame = &frame;
    m_CallStack = here;
    RunBlock(p.body);
    m_Line = line;
    return p.isFunction ? frame.slots[p.name].value : Value();
  }

  // The output grows by doubling, so it is charged by its room, with the
  // old and the new room both while it grows.
  void RoomForOutput(size_t more) {
    std::string& output = m_Host.m_Output;
    if (output.size() + more <= output.capacity()) return;
    // With a capacity of 100, a size of 98 and 5 more bytes, the new room is max(200, 103) = 200.
    // It is asked of the budget while the old 100 are still charged, since both buffers exist
    // during the copy.
    const size_t room = std::max(output.capacity() * 2, output.size() + more);
    m_Budget.Room(room);
    output.reserve(room);
    m_Budget.Release(m_OutputCharged);
    m_Budget.Charge(room);
    m_OutputCharged = room;
  }

  const Program& m_Program;
  VBScriptObject& m_Host;
  MemoryBudget& m_Budget;
  Deadline& m_Deadline;
  size_t m_OutputCharged = 0;
  const char* m_StackBase;
  const char* m_CallStack;  // where the stack stood at the innermost call
  Frame m_Global;
  Frame* m_Frame = nullptr;
  int m_Line = 0;
  // Shared by Randomize and the built-in functions, so it carries over from one call to the next
  // within a run.
  BuiltinState m_State;
  int32_t m_ErrNumber = 0;
  std::string m_ErrDescription, m_ErrSource;
};

// The run, on the thread whose stack it measures.
bool RunHere(const std::string& code, VBScriptObject& host, std::string& errorLine,
             std::chrono::milliseconds timeLimit, int* errorNumber) {
  const char* stackBase = StackHere();
  // The caller's rounding mode is put back at the end, so the script's arithmetic does not depend
  // on it and the caller's is not disturbed.
  const int rounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  MemoryBudget budget(kMaxScriptBytes);
  const BudgetScope budgetScope(&budget);
  // The clock starts before the code is split and parsed, so reading a long script counts against
  // the limit too.
  Deadline deadline(Deadline::Clock::now() + timeLimit);
  const DeadlineScope deadlineScope(&deadline);
  // Declared outside the try block because the text of the failed line is looked up after it.
  std::vector<std::string> lines;
  // A failedLine of -1 means success; line numbers count from 0.
  int failedLine = -1, number = 0;
  try {
    if (code.size() > kMaxCodeBytes) throw VbSyntaxError{0, err::kOutOfMemory};
    // The lines are held for the error line: their bytes and their strings.
    const BudgetCharge linesCharge(code.size() +
                                   (static_cast<size_t>(std::count(code.begin(), code.end(), '\n')) + 1) *
                                       sizeof(std::string));
    lines = PhysicalLines(code);
    const Program program = ParseProgram(lines);
    Machine machine(program, host, budget, deadline, stackBase);
    // An inner try block, because the failed line has to be asked of the machine while it still
    // exists.
    try {
      machine.Run();
    } catch (const VbError& e) {
      failedLine = machine.Line();
      number = e.number;
    } catch (const TimeLimit&) {
      failedLine = machine.Line();
      number = kTimeLimitNumber;
    }
  } catch (const VbSyntaxError& e) {
    failedLine = e.line;
    number = e.number;
  } catch (const VbError& e) {
    // No room for the lines.
    failedLine = 0;
    number = e.number;
  } catch (const TimeLimit&) {
    failedLine = 0;  // while it was being read
    number = kTimeLimitNumber;
  }
  std::fesetround(rounding);
  if (errorNumber) *errorNumber = number;
  if (failedLine < 0) return true;
  // The lines may be missing, as when the code was too large to be split; the error line is then
  // empty.
  errorLine = static_cast<size_t>(failedLine) < lines.size() ? lines[failedLine] : "";
  return false;
}

}  // namespace

bool RunVbScript(const std::string& code, VBScriptObject& host, std::string& errorLine,
                 std::chrono::milliseconds timeLimit, int* errorNumber) {
  bool ok = false;
  // The result arrives through the captured ok, which is read only when RunOnOwnStack reports that
  // the run took place.
  if (RunOnOwnStack(kStackBytes, [&] { ok = RunHere(code, host, errorLine, timeLimit, errorNumber); })) return ok;
  // No memory for the run's stack: nothing ran.
  if (errorNumber) *errorNumber = err::kOutOfMemory;
  // With no line break, find gives npos and the cap applies. For "a = 1\r\nb" it gives 6, and the
  // carriage return kept by that cut is removed next.
  errorLine = code.substr(0, std::min(code.find('\n'), kMaxCodeBytes));
  if (!errorLine.empty() && errorLine.back() == '\r') errorLine.pop_back();
  return false;
}

}  // namespace calvone
