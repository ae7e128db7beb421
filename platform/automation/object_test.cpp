/*
 * Exercises id and name dispatch through a small counter object, then the registry that creates
 * server objects by ProgID. The counter keeps its value between calls, so the expected results in
 * a test build on the calls before them. The registry also outlives a single call, so the server
 * tests take out the names they add. Failures are compared by error code rather than by message.
 */
#include "platform/automation/object.h"

#include <gtest/gtest.h>

#include "platform/automation/automation_testkit.h"

#include "platform/automation/servers.h"

namespace platform::automation {
namespace {

using test::ErrorOf;

// A small server object: a counter with a property, an indexed property and
// a method.
class Counter : public DispatchObject {
 public:
  // The functions capture this, which holds because a DispatchObject cannot be copied.
  Counter() : DispatchObject("Counter") {
    AddProperty(
        FourCC("cnte"), "Count", [this](const auto&) -> Variant { return value_; },
        [this](const Variant& v) { value_ = v.ToInt32(); });
    AddProperty(FourCC("pnam"), "Name", [](const auto&) -> Variant { return "计数"; });
    AddProperty(kDispIdValue, "Item", [](const std::vector<Variant>& args) -> Variant {
      // The count is checked before args[0] is read; a get without arguments would otherwise index
      // an empty vector.
      RequireArgumentCount(args, 1, 1);
      int32_t i = args[0].ToInt32();
      // Valid indexes are 1 to 3, and the item is ten times its index: 2 gives 20, while 4 is
      // refused.
      if (i < 1 || i > 3) throw Error(kErrorBadIndex, "no item");
      return i * 10;
    });
    AddMethod(FourCC("Add "), "Add", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 2);
      // A second argument that is absent or passed as Missing adds nothing; Argument gives empty
      // for both.
      value_ += args[0].ToInt32() + (Argument(args, 1).IsEmpty() ? 0 : Argument(args, 1).ToInt32());
      return value_;
    });
  }

 private:
  int32_t value_ = 0;
};

TEST(FourCC, HighByteFirst) {
  EXPECT_EQ(FourCC("docu"), 0x646F6375);
  EXPECT_EQ(DispIdText(FourCC("cLyr")), "cLyr");
  EXPECT_EQ(DispIdText(0), "0");
  EXPECT_EQ(DispIdText(-5), "-5");
}

TEST(DispatchObject, MembersByIdAndByName) {
  Counter c;
  c.put("count", int32_t{4});  // names ignore case
  EXPECT_EQ(c.get(FourCC("cnte")).ToInt32(), 4);
  // Missing still counts towards the argument count, so two arguments pass the check and 4 + 2
  // gives 6.
  EXPECT_EQ(c.call("ADD", {int32_t{2}, Variant::Missing()}).ToInt32(), 6);
  EXPECT_EQ(c.call(FourCC("Add "), {int32_t{1}, int32_t{1}}).ToInt32(), 8);
  EXPECT_EQ(c.get(kDispIdValue, {int32_t{2}}).ToInt32(), 20);
  // A property may be invoked as a method, as automation clients do.
  EXPECT_EQ(c.call(kDispIdValue, {int32_t{3}}).ToInt32(), 30);
  EXPECT_EQ(c.get("Name").ToText(), "计数");
  EXPECT_EQ(*c.IdOfName("item"), kDispIdValue);
  EXPECT_FALSE(c.IdOfName("Missing"));
}

TEST(DispatchObject, FailuresAreErrors) {
  Counter c;
  EXPECT_EQ(ErrorOf([&] { c.get(FourCC("nope")); }), kErrorMemberNotFound);
  // A name fails in RequireId, before Invoke is reached, hence a different code from the unknown
  // id above.
  EXPECT_EQ(ErrorOf([&] { c.get("nope"); }), kErrorUnknownName);
  // The member is found, but it was added without a putter.
  EXPECT_EQ(ErrorOf([&] { c.put(FourCC("pnam"), "x"); }), kErrorMemberNotFound);  // read-only
  EXPECT_EQ(ErrorOf([&] { c.get(kDispIdValue, {int32_t{4}}); }), kErrorBadIndex);
  EXPECT_EQ(ErrorOf([&] { c.get(kDispIdValue); }), kErrorBadParamCount);
  // One argument satisfies the count, so the failure comes from converting "x" to a number.
  EXPECT_EQ(ErrorOf([&] { c.call("Add", {"x"}); }), kErrorTypeMismatch);
}

TEST(Servers, CreateRegisterAndRestore) {
  EXPECT_EQ(ErrorOf([] { createObject("Nobody.Application"); }), kErrorClassNotRegistered);
  // Registering returns the factory that was there before, empty for a new name; keeping it is
  // what allows the restore below.
  ServerFactory previous = registerServer("Test.Counter", [] { return std::make_shared<Counter>(); });
  EXPECT_FALSE(previous);
  ObjectPtr a = createObject("test.counter");  // ProgIDs ignore case
  ObjectPtr b = createObject("Test.Counter");
  ASSERT_TRUE(a && b);
  // The factory runs for each creation, so two clients do not share one counter.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->ClassName(), "Counter");

  // A server that fails to start, then the old one put back.
  ServerFactory old = registerServer("Test.Counter", []() -> ObjectPtr { throw Error(kErrorFail, "cannot start"); });
  EXPECT_EQ(ErrorOf([] { createObject("Test.Counter"); }), kErrorFail);
  registerServer("Test.Counter", old);
  EXPECT_TRUE(createObject("Test.Counter"));
  // A null factory removes the name, and creating it then fails as for a class that was never
  // registered.
  registerServer("Test.Counter", nullptr);
  EXPECT_EQ(ErrorOf([] { createObject("Test.Counter"); }), kErrorClassNotRegistered);

  // A factory that gives nothing counts as a failed start.
  registerServer("Test.Null", [] { return ObjectPtr(); });
  EXPECT_EQ(ErrorOf([] { createObject("Test.Null"); }), kErrorFail);
  registerServer("Test.Null", nullptr);
}

// Nothing is registered here first: the names must be present without any setup by the test.
TEST(Servers, ImageEditorIsServedFromTheStart) {
  std::vector<std::string> ids = registeredServers();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "Photoshop.Application"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "Photoshop.JPEGSaveOptions"), ids.end());
}

}  // namespace
}  // namespace platform::automation
