/*
 * Drives one SampleObject directly through its dispatch interface, with no bus. Each name is
 * resolved to an id with GetIDsOfNames, then Invoke is called with flags, arguments, a result
 * Variant and an ErrorInfo. The fixture replaces the process-wide error log sink with one that
 * records every line and puts the previous sink back afterwards, so tests can check what a failing
 * member logs. The standalone tests cover creating classes from the registry by name or
 * identifier, enumerations reached through an alias, identifier parsing, and the server lock count
 * that every live object holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/ErrorLog.h"
#include "automation/ForeignObject.h"
#include "automation/ServerLock.h"
#include "automation/TypeLibrary.h"
#include "tests/automation/support/SampleObject.h"

namespace tvxtest {
namespace {

using namespace automation;

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetErrorLogSink returns the sink it replaces, and that sink is kept so TearDown can restore
    // it. The sink is shared by the whole process, so one left in place would still write into
    // this fixture after it is destroyed.
    m_previous = SetErrorLogSink([this](int level, std::u16string_view message, std::u16string_view source) {
      // The views are copied into owned strings so each record stays valid after the sink returns,
      // whatever the views pointed at.
      m_logged.push_back({level, std::u16string(message), std::u16string(source)});
    });
    // Each test gets a fresh object, so state such as the Calls count starts anew.
    m_object = MakeObject<SampleObject>();
  }
  void TearDown() override { SetErrorLogSink(m_previous); }

  // Resolves one name and takes the first id. The returned code is ignored: an unknown name is not
  // reported here, and the id written for it is passed on to Invoke unchanged.
  DispId Id(const std::u16string& name) {
    std::vector<DispId> ids;
    m_object->GetIDsOfNames({name}, ids);
    return ids.at(0);
  }
  // m_error is cleared first so that a field left by an earlier failing call cannot satisfy a
  // later assertion. m_result is passed as it stands. Flags default to a plain method call.
  HRESULT Call(const std::u16string& name, std::vector<Variant> args, uint16_t flags = kMethod) {
    m_error = ErrorInfo{};
    return m_object->Invoke(Id(name), flags, args, m_result, m_error);
  }

  // One recorded log line: its level, message and source, as the sink received them.
  struct Logged {
    int level;
    std::u16string message, source;
  };
  // The sink that was installed before SetUp; TearDown restores it.
  ErrorLogSink m_previous;
  std::vector<Logged> m_logged;
  ObjectRef m_object;
  Variant m_result;
  ErrorInfo m_error;
};

// Lookup ignores case, and each name's id goes to the same position in the output: add gives 1,
// NAME gives 2, describe gives 5 and MatchNo gives 13.
TEST_F(DispatchTest, NamesResolveWithoutCaseToFixedIdsByPosition) {
  std::vector<DispId> ids;
  EXPECT_EQ(m_object->GetIDsOfNames({u"add", u"NAME", u"describe", u"MatchNo"}, ids), kOk);
  EXPECT_EQ(ids, (std::vector<DispId>{1, 2, 5, 13}));
  // The type library spells member 13 differently; only the dispatch map's name resolves.
  ASSERT_NE(SampleObject::Library().FindInterface(u"ISample"), nullptr);
  EXPECT_EQ(SampleObject::Library().FindInterface(u"ISample")->members.back().name, u"MgmtNo");
  // One unknown name makes the whole call return kUnknownName, but every position is still filled.
  // The unknown name gets kUnknownDispId, and add after it still resolves to 1.
  EXPECT_EQ(m_object->GetIDsOfNames({u"MgmtNo", u"add"}, ids), kUnknownName);
  EXPECT_EQ(ids, (std::vector<DispId>{kUnknownDispId, 1}));
}

TEST_F(DispatchTest, MethodPropertyGetAndPut) {
  // Add with the I4 2 and the text "40": the text is converted, so the sum is 42.
  EXPECT_EQ(Call(u"Add", {int32_t{2}, u"40"}), kOk);  // text argument converted to the declared I4
  EXPECT_EQ(m_result.I4(), 42);
  EXPECT_EQ(Call(u"Name", {u"kim"}, kPropertyPut), kOk);
  EXPECT_EQ(Call(u"Name", {}, kPropertyGet), kOk);
  EXPECT_EQ(m_result.BStr(), u"kim");
  // The method and get flags combined are accepted. Calls is 1 although three calls came before
  // it, so the put and get of Name are not counted in it.
  EXPECT_EQ(Call(u"Calls", {}, kMethod | kPropertyGet), kOk);
  EXPECT_EQ(m_result.I4(), 1);
  // Add has no put form, so a put to it is not found rather than treated as a method call.
  EXPECT_EQ(Call(u"Add", {int32_t{1}}, kPropertyPut), kMemberNotFound);
}

// A put to the get-only Calls fails as an exception with kSetNotSupported and names the member as
// its source. The count from the one Add stays 1.
TEST_F(DispatchTest, ReadOnlyPropertyRefusesPutAndKeepsValue) {
  Call(u"Add", {int32_t{1}, int32_t{1}});
  EXPECT_EQ(Call(u"Calls", {int32_t{9}}, kPropertyPut), kException);
  EXPECT_EQ(m_error.scode, kSetNotSupported);
  EXPECT_EQ(m_error.source, u"SampleObject::Calls");
  EXPECT_EQ(Call(u"Calls", {}, kPropertyGet), kOk);
  EXPECT_EQ(m_result.I4(), 1);
}

// The text "x" in position 1, counted from zero, is reported as argIndex 1. Too few and too many
// arguments both give kBadParamCount. A Missing value in a required slot gives kParamNotOptional,
// pointing at argIndex 0.
TEST_F(DispatchTest, ArgumentErrorsNameTheArgument) {
  EXPECT_EQ(Call(u"Add", {int32_t{1}, u"x"}), kTypeMismatch);
  EXPECT_EQ(m_error.argIndex, 1);
  EXPECT_EQ(Call(u"Add", {int32_t{1}}), kBadParamCount);
  EXPECT_EQ(Call(u"Add", {int32_t{1}, int32_t{2}, int32_t{3}}), kBadParamCount);
  EXPECT_EQ(Call(u"Add", {Variant::Missing(), int32_t{2}}), kParamNotOptional);
  EXPECT_EQ(m_error.argIndex, 0);
}

TEST_F(DispatchTest, ByReferenceParameterWritesBack) {
  // The int16 value 21 comes back as the I4 value 42, so the write-back stores the declared type
  // and not the type the caller passed.
  Variant mine(int16_t{21});
  EXPECT_EQ(Call(u"Twice", {Variant::Ref(&mine)}), kOk);
  EXPECT_EQ(mine.type(), VarType::I4);
  EXPECT_EQ(mine.I4(), 42);
  // A value passed where a reference is declared is used, nothing is written anywhere.
  EXPECT_EQ(Call(u"Twice", {int32_t{3}}), kOk);
}

// Describe joins what it received with '|'. With only 7 given, the rest arrive as 0, empty text,
// false (F) and a last one reported as missing. In the second case an explicit Missing in the
// second slot still reads as 0, and the fifth, given as 1, is reported as given.
TEST_F(DispatchTest, OmittedOptionalParametersArriveAsZeroValues) {
  EXPECT_EQ(Call(u"Describe", {int32_t{7}}), kOk);
  EXPECT_EQ(m_result.BStr(), u"7|0||F|missing");
  EXPECT_EQ(Call(u"Describe", {int32_t{7}, Variant::Missing(), u"t", true, int32_t{1}}), kOk);
  EXPECT_EQ(m_result.BStr(), u"7|0|t|T|given");
}

// True converted to I4 is -1, all bits set, not 1.
TEST_F(DispatchTest, BooleanResultIsMinusOne) {
  EXPECT_EQ(Call(u"IsReady", {}), kOk);
  EXPECT_EQ(m_result.type(), VarType::Bool);
  Variant asInteger;
  ASSERT_EQ(m_result.ChangeType(VarType::I4, asInteger), kOk);
  EXPECT_EQ(asInteger.I4(), -1);
}

// The bounds are kept: dimension 0 starts at 1 and dimension 1 ends at 2. The six expected values
// 10, 11, 12, 20, 21 and 22 fit ten times the first index plus the second, so At({2,1}) is 21 and
// Sum gives 96. A scalar where Sum expects an array is a type mismatch.
TEST_F(DispatchTest, ArraysTravelWithTheirBounds) {
  EXPECT_EQ(Call(u"Matrix", {int32_t{2}, int32_t{3}}), kOk);
  ASSERT_EQ(m_result.type(), VarType::Array);
  const SafeArray& array = m_result.Array();
  EXPECT_EQ(array.LowerBound(0), 1);
  EXPECT_EQ(array.UpperBound(1), 2);
  EXPECT_EQ(array.At({2, 1}).I4(), 21);
  Variant matrix = m_result;
  EXPECT_EQ(Call(u"Sum", {matrix}), kOk);
  EXPECT_DOUBLE_EQ(m_result.R8(), 10 + 11 + 12 + 20 + 21 + 22);
  EXPECT_EQ(Call(u"Sum", {int32_t{1}}), kTypeMismatch);
}

// One failure kind passed to Fail, with the scode and description it must produce.
struct FailureCase {
  int32_t kind;
  HRESULT scode;
  const char16_t* description;
};

// Labels a parameter set in test output by its kind alone.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << "kind" << c.kind;
}

// Reuses DispatchTest, so the recording sink and a fresh object are in place for each parameter.
class DispatchFailureTest : public DispatchTest, public ::testing::WithParamInterface<FailureCase> {};

// Each kind comes back as kException with its own scode and description and Fail as the source. It
// also produces exactly one level 2 log line from the same source, whose message contains the
// description.
TEST_P(DispatchFailureTest, ExceptionsBecomeAutomationErrorsAndALevelTwoLogLine) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(Call(u"Fail", {c.kind}), kException);
  EXPECT_EQ(m_error.scode, c.scode);
  EXPECT_EQ(m_error.description, c.description);
  EXPECT_EQ(m_error.source, u"SampleObject::Fail");
  ASSERT_EQ(m_logged.size(), 1u);
  EXPECT_EQ(m_logged[0].level, 2);
  EXPECT_EQ(m_logged[0].source, u"SampleObject::Fail");
  EXPECT_NE(m_logged[0].message.find(c.description), std::u16string::npos);
  // The object stays usable.
  EXPECT_EQ(Call(u"Add", {int32_t{1}, int32_t{1}}), kOk);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DispatchFailureTest,
                         ::testing::Values(FailureCase{1, kObjectNotSet, u"object not set"},
                                           FailureCase{2, kFail, u"index out of range"},
                                           FailureCase{3, kOutOfMemory, u"out of memory"}));

// Peer's result tells the kinds of argument apart: 0 for another local object, 1 for a null
// reference, 2 for a ForeignObject standing for a path elsewhere. Text is not turned into an
// object and gives kTypeMismatch.
TEST_F(DispatchTest, ObjectArgumentsArriveAsObjectsOrNull) {
  ObjectRef other = MakeObject<SampleObject>();
  ObjectRef foreign = MakeObject<ForeignObject>(u"/some/other/object");
  EXPECT_EQ(Call(u"Peer", {other}), kOk);
  EXPECT_EQ(m_result.I4(), 0);
  EXPECT_EQ(Call(u"Peer", {ObjectRef()}), kOk);
  EXPECT_EQ(m_result.I4(), 1);
  EXPECT_EQ(Call(u"Peer", {foreign}), kOk);
  EXPECT_EQ(m_result.I4(), 2);
  EXPECT_EQ(Call(u"Peer", {u"text"}), kTypeMismatch);
}

// The static counters are read as offsets because other tests in the process change them too.
// MakeChild puts a new child in m_result, so live rises by 2, counting first's object. Clearing
// m_result drops the child's last reference, which is one final release. Resetting first leaves
// second holding the object, so no release happens yet. Leaving the block runs the second release
// and brings live back to its starting value.
TEST_F(DispatchTest, LastReferenceRunsFinalRelease) {
  const int releases = SampleObject::finalReleases;
  const int live = SampleObject::live;
  {
    ObjectRef first = MakeObject<SampleObject>();
    ObjectRef second = first;
    EXPECT_EQ(first->RefCount(), 2u);
    Call(u"MakeChild", {});
    EXPECT_EQ(SampleObject::live, live + 2);
    m_result = Variant();  // drops the child
    EXPECT_EQ(SampleObject::finalReleases, releases + 1);
    first.reset();
    EXPECT_EQ(SampleObject::finalReleases, releases + 1);
  }
  EXPECT_EQ(SampleObject::finalReleases, releases + 2);
  EXPECT_EQ(SampleObject::live, live);
}

// Names are matched without case, and identifiers are accepted with or without braces and in
// either case. An unknown name, or an identifier that differs in its last digit, gives
// kClassNotRegistered. Whenever creation fails, object is left empty.
TEST(ClassRegistryTest, CreatesByProgIdOrClsid) {
  ClassRegistry registry;
  SampleObject::RegisterIn(registry);
  struct Case {
    const char16_t* name;
    HRESULT hr;
  };
  for (const Case& c :
       {Case{u"Tvx.Sample", kOk}, Case{u"tvx.SAMPLE", kOk},
        Case{u"{6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A41}", kOk},
        Case{u"6b1d3f0e-2c4a-4e8b-9a77-0d5c1e2f3a41", kOk}, Case{u"Tvx.Other", kClassNotRegistered},
        Case{u"{6B1D3F0E-2C4A-4E8B-9A77-0D5C1E2F3A42}", kClassNotRegistered}}) {
    ObjectRef object;
    // Narrows each char16_t to char to label the failing case, which is enough for these ASCII
    // names.
    EXPECT_EQ(registry.Create(c.name, object), c.hr)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(static_cast<bool>(object), c.hr == kOk);
  }
}

// A factory that throws does not escape Create: it becomes kFail with one log line. The previous
// sink is restored at the end, which still runs when an EXPECT above has failed.
TEST(ClassRegistryTest, FailingConstructorIsAnErrorCode) {
  std::vector<std::u16string> messages;
  ErrorLogSink previous = SetErrorLogSink(
      [&](int, std::u16string_view message, std::u16string_view) { messages.emplace_back(message); });
  ClassRegistry registry;
  registry.Register({u"Tvx.Broken", Guid{}, []() -> ObjectRef {
                       throw std::runtime_error("no memory left");
                     }});
  ObjectRef object;
  EXPECT_EQ(registry.Create(u"Tvx.Broken", object), kFail);
  EXPECT_EQ(messages.size(), 1u);
  SetErrorLogSink(previous);
}

// Kind is an alias for tagKind, so a lookup through either name reaches the same values. kindTwo
// is not defined and gives nullopt. A read-write property is described twice, as a get and as a
// put, both with id 2.
TEST(TypeLibraryTest, EnumerationReachedThroughItsAlias) {
  const TypeLibrary lib = SampleObject::Library();
  EXPECT_EQ(lib.EnumValue(u"Kind", u"kindFive"), 5);
  EXPECT_EQ(lib.EnumValue(u"tagKind", u"kindOne"), 1);
  EXPECT_EQ(lib.EnumValue(u"Kind", u"kindTwo"), std::nullopt);
  const InterfaceDescription* iface = lib.FindInterface(u"ISample");
  ASSERT_NE(iface, nullptr);
  // Name is read-write: described as a get and a put with the same id.
  int nameEntries = 0;
  for (const MemberDescription& m : iface->members)
    nameEntries += m.name == u"Name" && m.id == 2;
  EXPECT_EQ(nameEntries, 2);
}

// Parse accepts the bare lower-case form, and ToString writes braces and upper case. These are
// refused: a value one digit short, a '+' in place of a hyphen, and the non-hex character 'G'.
TEST(GuidTest, ParsesBothFormsAndRefusesMalformed) {
  const auto guid = Guid::Parse(u"f2131f91-e2ad-4109-a447-374f5156d080");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid->ToString(), u"{F2131F91-E2AD-4109-A447-374F5156D080}");
  EXPECT_FALSE(Guid::Parse(u"{F2131F91-E2AD-4109-A447-374F5156D08}"));
  EXPECT_FALSE(Guid::Parse(u"{F2131F91+E2AD-4109-A447-374F5156D080}"));
  EXPECT_FALSE(Guid::Parse(u"F2131F91-E2AD-4109-A447-374F5156D08G"));
}

// The count is process-wide and may already be above zero, so it is measured from base. The idle
// handler runs only when the count returns to zero, which here can happen only if base was 0. The
// previous handler is restored at the end.
TEST(ServerLockTest, LastUnlockRunsTheIdleHandler) {
  int idle = 0;
  auto previous = automation::ServerLock::SetIdleHandler([&] { ++idle; });
  const int base = automation::ServerLock::Count();
  automation::ServerLock::Lock();
  automation::ServerLock::Lock();
  automation::ServerLock::Unlock();
  EXPECT_EQ(idle, 0);
  automation::ServerLock::Unlock();
  EXPECT_EQ(idle, base == 0 ? 1 : 0);
  EXPECT_EQ(automation::ServerLock::Count(), base);
  automation::ServerLock::SetIdleHandler(previous);
}

// Each live object adds one to the count, and destroying it takes that one off again.
TEST(ServerLockTest, EveryObjectHoldsTheLockWhileItLives) {
  const int base = automation::ServerLock::Count();
  {
    ObjectRef first = MakeObject<SampleObject>();
    ObjectRef second = MakeObject<SampleObject>();
    EXPECT_EQ(automation::ServerLock::Count(), base + 2);
  }
  EXPECT_EQ(automation::ServerLock::Count(), base);
}

}  // namespace
}  // namespace tvxtest
