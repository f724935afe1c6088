// libolvix.so as a client meets it: registered by olvixreg in a temporary registry store, loaded
// by the automation core from its registration, objects made through its entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/InProcLoader.h"
#include "automation/RuntimeError.h"
#include "platform/files/VersionNote.h"
#include "platform/registry/Registry.h"
#include "tests/utilitylib/support/Invoker.h"
#include "tests/utilitylib/support/RegisteredOlvix.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/OlvixLibrary.h"

namespace tvxtest {
namespace {

using namespace automation;

const std::vector<std::u16string> kProgIds = {u"Olvix.QorSp", u"Olvix.QorFun", u"Olvix.QorLv",
                                              u"Olvix.QorDB"};

// The library's own "can it be unloaded" answer (it is loaded by then).
HRESULT CanUnloadNow() {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this never loads
  // it; the expectation fails when no earlier creation loaded it. The dlclose below drops only the
  // reference taken here, so asking does not change what is loaded.
  void* handle = dlopen(OlvixLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr);
  if (!handle)
    return kFail;
  // A missing export is reported as kFail instead of being called. The callers expect kFalse while
  // any object of the library lives, and kOk once the last reference is gone.
  const auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  const HRESULT hr = canUnload ? canUnload() : kFail;
  dlclose(handle);
  return hr;
}

// The CLSID comes from the library's class table, not from the registry, so the path can still be
// built after unregistering. An unknown ProgID yields an empty CLSID and a path ending in a
// backslash. Narrowing each UTF-16 unit to a char works only for ASCII text such as a CLSID
// string.
std::string ClsidKey(const std::u16string& progId) {
  const ClassInfo* info = olvix::OlvixClasses().Find(progId);
  const std::u16string clsid = info ? info->clsid.ToString() : u"";
  return "SOFTWARE\\Classes\\CLSID\\" + std::string(clsid.begin(), clsid.end());
}

// Records RowChange(Row, Col) calls and writes back into both arguments.
class RowChangeSink : public AutomationObject {
 public:
  std::u16string ClassName() const override { return u"RowChangeSink"; }
  // Each RowChange delivery in arrival order, as (Row, Col).
  std::vector<std::pair<int32_t, int32_t>> calls;

 protected:
  // The map is built once in a function-local static. It declares RowChange with two by-reference
  // I4 parameters, the same shape the __QorSp event interface is checked for at the end of the
  // enumeration test.
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method(u"RowChange", {{VarType::I4, true}, {VarType::I4, true}}, VarType::Empty,
               [](AutomationObject& self, DispatchArgs& a) {
                 static_cast<RowChangeSink&>(self).calls.emplace_back(a.I4(0), a.I4(1));
                 // Only the first argument is written back, with 0; the event source must accept a
                 // sink that changes a by-reference argument.
                 a.Ref(0) = int32_t{0};
                 return Variant();
               });
      return m;
    }();
    return map;
  }
};

class OlvixLibraryTest : public RegisteredOlvix {
 protected:
  // The test reads olvixreg's keys through this, and it also plants its own values there to see
  // which ones unregistering leaves.
  plat::Registry m_registry;
};

TEST_F(OlvixLibraryTest, RegisteredClassesAreCreatedAndTheirRegistrationGoesWithUnregister) {
  for (const std::u16string& progId : kProgIds) {
    const std::string key = ClsidKey(progId);
    // The InprocServer32 default value must be the library's path. The ProgID's CLSID default
    // value must equal the key's last component, which is the CLSID string itself.
    EXPECT_EQ(m_registry.GetString(key + "\\InprocServer32", ""), OlvixLibraryPath());
    EXPECT_EQ(m_registry.GetString(
                  "SOFTWARE\\Classes\\" + std::string(progId.begin(), progId.end()) + "\\CLSID", ""),
              key.substr(key.rfind('\\') + 1));
    ObjectRef object;
    ASSERT_EQ(CreateInProcObject(progId, object), kOk);
    EXPECT_EQ(u"Olvix." + object->ClassName(), progId);
    // The order matters: kFalse while `object` holds the instance, then kOk right after reset, for
    // each class in turn.
    EXPECT_EQ(CanUnloadNow(), kFalse) << "an object is alive";
    object.reset();
    EXPECT_EQ(CanUnloadNow(), kOk);
  }
  ObjectRef byClsid;
  const std::string key = ClsidKey(u"Olvix.QorLv");
  // The text after the last backslash is the bare CLSID, so creation is also checked by CLSID and
  // not only by ProgID.
  EXPECT_EQ(CreateInProcObject(std::u16string(key.begin() + key.rfind('\\') + 1, key.end()), byClsid), kOk);
  byClsid.reset();
  // A value someone else put under one of the library's keys stays, and so does its key.
  ASSERT_TRUE(m_registry.SetString(ClsidKey(u"Olvix.QorDB"), "Note", "kept"));

  // Unregistering must exit with 0. After it, each ProgID key and InprocServer32 key is gone, and
  // each creation answers kClassNotRegistered.
  ASSERT_EQ(RunProgram({TVX_OLVIXREG, "/u", TVX_OLVIX_LIBRARY}), 0);
  for (const std::u16string& progId : kProgIds) {
    EXPECT_FALSE(m_registry.KeyExists("SOFTWARE\\Classes\\" + std::string(progId.begin(), progId.end())));
    EXPECT_FALSE(m_registry.KeyExists(ClsidKey(progId) + "\\InprocServer32"));
    ObjectRef object;
    EXPECT_EQ(CreateInProcObject(progId, object), kClassNotRegistered);
  }
  // The planted value keeps QorDB's CLSID key alive. QorSp's key, which held nothing foreign, goes
  // entirely, and so does the type library key.
  EXPECT_EQ(m_registry.GetString(ClsidKey(u"Olvix.QorDB"), "Note"), "kept");
  EXPECT_FALSE(m_registry.KeyExists(ClsidKey(u"Olvix.QorSp")));
  EXPECT_FALSE(m_registry.KeyExists("SOFTWARE\\Classes\\TypeLib\\{80B2B52A-A579-4B5B-97C2-DCB62D928F84}"));
}

TEST_F(OlvixLibraryTest, ResolutionFailuresAnswerTheirCodes) {
  ObjectRef object;
  EXPECT_EQ(CreateInProcObject(u"Olvix.Nothing", object), kClassNotRegistered);
  // A ProgID with a subkey path appended must not resolve through that subkey.
  EXPECT_EQ(CreateInProcObject(u"Olvix.QorSp\\CLSID", object), kClassNotRegistered);
  const std::string inproc = ClsidKey(u"Olvix.QorFun") + "\\InprocServer32";
  ASSERT_TRUE(m_registry.SetString(inproc, "", "libolvix.so"));  // not absolute: never searched for
  // A relative server path is refused as unregistered. An absolute path to an absent file, two
  // lines below, answers kDllNotFound instead.
  EXPECT_EQ(CreateInProcObject(u"Olvix.QorFun", object), kClassNotRegistered);
  ASSERT_TRUE(m_registry.SetString(inproc, "", m_home.file("missing.so")));
  EXPECT_EQ(CreateInProcObject(u"Olvix.QorFun", object), kDllNotFound);
  // A failed creation leaves the reference empty.
  EXPECT_FALSE(object);
}

TEST_F(OlvixLibraryTest, GlobalQorFunServesCallsWithoutACreatedObject) {
  Invoker fun;
  ASSERT_EQ(GetInProcGlobalObject(u"Olvix.QorFun", fun.object), kOk);
  ObjectRef again;
  // The lookup ignores case and hands back the same instance, so the global object is shared per
  // class.
  ASSERT_EQ(GetInProcGlobalObject(u"olvix.qorfun", again), kOk);
  EXPECT_EQ(again, fun.object) << "one implicit instance per class";
  // The answer is 3 for one Hangul syllable followed by one Latin letter, so the two characters do
  // not count one each.
  ASSERT_EQ(fun.Call(u"StrLenHan", {u"가a"}), kOk);
  EXPECT_EQ(fun.result, Variant(int32_t{3}));
  // The implicit instance keeps the library from unloading even though the test holds its own
  // reference too.
  EXPECT_EQ(CanUnloadNow(), kFalse) << "the implicit instance lives on";
}

TEST_F(OlvixLibraryTest, GridWrapperNeedsItsGridAndRaisesRowChangeToAdvisedSinks) {
  Invoker sp;
  ASSERT_EQ(CreateInProcObject(u"Olvix.QorSp", sp.object), kOk);
  // Reading a grid property before any grid is set raises the runtime error for an unset object
  // variable, with the library's Korean description.
  EXPECT_EQ(sp.Raised(sp.Get(u"MaxRows")), RuntimeErrorCode(RuntimeErrorNumber::kObjectNotSet));
  EXPECT_EQ(sp.error.description, u"개체 변수 또는 With 블록 변수가 설정되어 있지 않습니다.");

  ObjectRef sinkRef = MakeObject<RowChangeSink>();
  auto& sink = static_cast<RowChangeSink&>(*sinkRef);
  uint32_t cookie = 0;
  ASSERT_EQ(sp.object->Advise(sinkRef, cookie), kOk);
  // Click(5, 9) arrives at the sink as RowChange(9, 5); the two values trade places on the way.
  ASSERT_EQ(sp.Call(u"xx_Click", {int32_t{5}, int32_t{9}}), kOk);
  ASSERT_EQ(sink.calls, (std::vector<std::pair<int32_t, int32_t>>{{9, 5}}));
  EXPECT_EQ(sp.object->Unadvise(cookie), kOk);
  ASSERT_EQ(sp.Call(u"xx_Click", {int32_t{1}, int32_t{2}}), kOk);
  EXPECT_EQ(sink.calls.size(), 1u) << "no event after Unadvise";
  // A cookie that was already unadvised answers kNoConnection, the same code as advising an object
  // without events.
  EXPECT_EQ(sp.object->Unadvise(cookie), kNoConnection);

  ObjectRef fun;
  ASSERT_EQ(CreateInProcObject(u"Olvix.QorFun", fun), kOk);
  EXPECT_EQ(fun->Advise(sinkRef, cookie), kNoConnection) << "QorFun has no events";
}

TEST(OlvixVersionTest, TheLibraryCarriesItsVersionNote) {
  // The note is read from the library file on disk, not from the loaded image.
  const auto note = plat::ReadVersionNote(OlvixLibraryPath());
  ASSERT_TRUE(note);
  EXPECT_EQ(note->VersionText(), "1, 0, 0, 80");
  EXPECT_EQ(note->company, "Lumidane");
  EXPECT_EQ(note->product, "Olvix");
}

// Each enumeration as the type library and the header give it, against the values they must have.
TEST(OlvixEnumerationsTest, TypeLibraryAndHeaderSpellTheMembersWithTheirValues) {
  // `header` is the constant as the C++ header spells it, and `value` is the number it must have;
  // both are compared with the type library's value.
  struct Member {
    const char16_t* enumeration;
    const char16_t* name;
    int32_t header;
    int32_t value;
  };
  using namespace olvix;
  const Member members[] = {
      {u"CellConstant", u"xNormal", xNormal, 0},
      {u"CellConstant", u"xChk", xChk, 1},
      {u"CellConstant", u"xCombo", xCombo, 2},
      {u"COLORCONS", u"COLOR_WHITE", COLOR_WHITE, 0xFFFFFF},
      {u"COLORCONS", u"COLOR_BLACK", COLOR_BLACK, 0x800000},
      {u"COLORCONS", u"COLOR_LIGHT_RED", COLOR_LIGHT_RED, 0xC0C0FF},
      {u"COLORCONS", u"COLOR_LIGHT_YELLOW", COLOR_LIGHT_YELLOW, 0xC0FFFF},
      {u"COLORCONS", u"COLOR_LIGHT_ORANGE", COLOR_LIGHT_ORANGE, 0xC0E0FF},
      {u"COLORCONS", u"COLOR_LIGHT_GREEN", COLOR_LIGHT_GREEN, 0xC0FFC0},
      {u"COLORCONS", u"COLOR_LIGHT_BLUE", COLOR_LIGHT_BLUE, 0xFFFFC0},
      {u"COLORCONS", u"COLOR_LIGHT_PURPLE", COLOR_LIGHT_PURPLE, 0xFFC0C0},
      {u"COLORCONS", u"COLOR_LIGHT_VIOLET", COLOR_LIGHT_VIOLET, 0xFFC0FF},
      {u"CellModeCons", u"SS_Nomal", SS_Nomal, 0},
      {u"CellModeCons", u"SS_ReadOnly", SS_ReadOnly, 1},
      {u"CellModeCons", u"SS_RowMode", SS_RowMode, 2},
      {u"CellModeCons", u"SS_SingSelect", SS_SingSelect, 3},
      {u"CellModeCons", u"SS_MultiSelect", SS_MultiSelect, 4},
      {u"CellModeCons", u"SS_ExtendedSelect", SS_ExtendedSelect, 5},
      {u"CellTypeCons", u"QOR_Date", QOR_Date, 0},
      {u"CellTypeCons", u"QOR_xEdit", QOR_xEdit, 1},
      {u"CellTypeCons", u"QOR_xFloat", QOR_xFloat, 2},
      {u"CellTypeCons", u"QOR_xInteger", QOR_xInteger, 3},
      {u"CellTypeCons", u"QOR_xPic", QOR_xPic, 4},
      {u"CellTypeCons", u"QOR_xLabel", QOR_xLabel, 5},
      {u"CellTypeCons", u"QOR_xTime", QOR_xTime, 6},
      {u"CellTypeCons", u"QOR_xButton", QOR_xButton, 7},
      {u"CellTypeCons", u"QOR_xComboBox", QOR_xComboBox, 8},
      {u"CellTypeCons", u"QOR_xPicture", QOR_xPicture, 9},
      {u"CellTypeCons", u"QOR_xCheckBox", QOR_xCheckBox, 10},
      {u"CellTypeCons", u"QOR_xOwnerDrawn", QOR_xOwnerDrawn, 11},
      {u"STypeConst", u"QOR_ROW", QOR_ROW, 0},
      {u"STypeConst", u"QOR_COL", QOR_COL, 1},
      {u"XnlCon", u"xNum", xNum, 0},
      {u"XnlCon", u"xStr", xStr, 1},
      {u"XnlCon", u"xLng", xLng, 2},
      {u"XnlCon", u"xDbl", xDbl, 3},
      {u"XnlCon", u"xCur", xCur, 4},
      {u"MidCon", u"Mid_Num", Mid_Num, 0},
      {u"MidCon", u"Mid_Str", Mid_Str, 1},
      {u"FormatCon", u"xMoney_o", xMoney_o, 0},
      {u"FormatCon", u"xMoney_x", xMoney_x, 1},
      {u"FormatCon", u"xDate", xDate, 2},
      {u"FormatCon", u"xDateStr", xDateStr, 3},
      {u"FormatRound", u"x반올림", x반올림, 1},
      {u"FormatRound", u"x올림", x올림, 2},
      {u"FormatRound", u"x버림", x버림, 3},
      {u"FileSpaceSetion", u"xSectorsPerCluster", xSectorsPerCluster, 0},
      {u"FileSpaceSetion", u"xBytesPerSector", xBytesPerSector, 1},
      {u"FileSpaceSetion", u"xNumberofFreeLlusters", xNumberofFreeLlusters, 2},
      {u"FileSpaceSetion", u"xTotalNumberofClusters", xTotalNumberofClusters, 3},
      {u"DbtypeCons", u"DB_MDB_2000", DB_MDB_2000, 0},
      {u"DbtypeCons", u"DB_MDB_97", DB_MDB_97, 3},
      {u"DbtypeCons", u"DB_SQL", DB_SQL, 1},
      {u"DbtypeCons", u"DB_MDF", DB_MDF, 2},
  };
  const TypeLibrary& library = OlvixTypeLibrary();
  EXPECT_EQ(library.name, u"Olvix");
  EXPECT_EQ(library.majorVersion, 1);
  EXPECT_EQ(library.minorVersion, 0);
  // The count sums the members of every enumeration in the library. One extra member anywhere
  // fails it, even when each listed member matches.
  size_t described = 0;
  for (const TypeDescription& type : library.types)
    described +=
        std::holds_alternative<EnumDescription>(type) ? std::get<EnumDescription>(type).values.size() : 0;
  EXPECT_EQ(described, std::size(members)) << "no member more or less than listed";
  for (const Member& m : members) {
    const std::u16string where = std::u16string(m.enumeration) + u"." + m.name;
    EXPECT_EQ(library.EnumValue(m.enumeration, m.name), m.value) << std::string(where.begin(), where.end());
    // This catches a header constant that drifted from the value the type library declares.
    EXPECT_EQ(m.header, m.value) << std::string(where.begin(), where.end());
  }
  const EnumDescription* dbTypes = library.FindEnum(u"DbtypeCons");
  ASSERT_NE(dbTypes, nullptr);
  // Index 1 holds the member with value 3, not value 1, so the enumeration keeps declaration order
  // rather than value order.
  EXPECT_EQ(dbTypes->values[1].first, u"DB_MDB_97") << "declared before DB_SQL";
  const InterfaceDescription* events = library.FindInterface(u"__QorSp");
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->members.size(), 1u);
  EXPECT_EQ(events->members[0].name, u"RowChange");
  EXPECT_EQ(events->members[0].id, 1);
  // Both RowChange parameters must be by reference, matching what RowChangeSink declares for its
  // handler.
  EXPECT_TRUE(events->members[0].params.at(0).byRef && events->members[0].params.at(1).byRef);
}

}  // namespace
}  // namespace tvxtest
