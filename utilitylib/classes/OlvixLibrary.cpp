/*
 * Builds, once each, the class registry and the type library description that the library's entry
 * points and classes share, and lets the other classes call QorFun. OlvixClasses registers five
 * classes, each with a ProgID, a CLSID and a factory. OlvixTypeLibrary turns each class's dispatch
 * map into an interface, then adds the QorSp event interface and the eleven enumerations. Both are
 * function-local statics, so the first call builds them and every later call returns the same
 * object. CallQorFun reaches the global QorFun object through the registry and invokes one member
 * of it.
 */
#include "utilitylib/classes/OlvixLibrary.h"

#include "automation/GlobalObjects.h"
#include "utilitylib/classes/QorDB.h"
#include "utilitylib/classes/QorFun.h"
#include "utilitylib/classes/QorLv.h"
#include "utilitylib/classes/QorSp.h"
#include "utilitylib/data/Connection.h"
#include "utilitylib/dispatch/DispatchCalls.h"

namespace olvix {
namespace {

using automation::EnumDescription;
using automation::Guid;
using automation::InterfaceDescription;
using automation::MemberDescription;
using automation::ParamDescription;

// The CLSID text is parsed when the entry is made. The factory lambda captures nothing and makes a
// new T each time the registry calls it.
template <class T>
automation::ClassInfo ClassOf(const char16_t* progId, const char16_t* clsid) {
  return {progId, Guid::FromText(clsid), [] {
            return automation::MakeObject<T>();
          }};
}

// Each name and number here matches the same member of OlvixEnums.h. Clients read these numbers
// from the type library, and the C++ code compares against the enum constants, so the two lists
// have to agree. DbtypeCons keeps the declared order, not the numeric one.
std::vector<EnumDescription> Enumerations() {
  return {
      {u"CellConstant", {{u"xNormal", 0}, {u"xChk", 1}, {u"xCombo", 2}}},
      {u"COLORCONS",
       {{u"COLOR_WHITE", 16777215},
        {u"COLOR_BLACK", 8388608},
        {u"COLOR_LIGHT_RED", 12632319},
        {u"COLOR_LIGHT_YELLOW", 12648447},
        {u"COLOR_LIGHT_ORANGE", 12640511},
        {u"COLOR_LIGHT_GREEN", 12648384},
        {u"COLOR_LIGHT_BLUE", 16777152},
        {u"COLOR_LIGHT_PURPLE", 16761024},
        {u"COLOR_LIGHT_VIOLET", 16761087}}},
      {u"CellModeCons",
       {{u"SS_Nomal", 0},
        {u"SS_ReadOnly", 1},
        {u"SS_RowMode", 2},
        {u"SS_SingSelect", 3},
        {u"SS_MultiSelect", 4},
        {u"SS_ExtendedSelect", 5}}},
      {u"CellTypeCons",
       {{u"QOR_Date", 0},
        {u"QOR_xEdit", 1},
        {u"QOR_xFloat", 2},
        {u"QOR_xInteger", 3},
        {u"QOR_xPic", 4},
        {u"QOR_xLabel", 5},
        {u"QOR_xTime", 6},
        {u"QOR_xButton", 7},
        {u"QOR_xComboBox", 8},
        {u"QOR_xPicture", 9},
        {u"QOR_xCheckBox", 10},
        {u"QOR_xOwnerDrawn", 11}}},
      {u"STypeConst", {{u"QOR_ROW", 0}, {u"QOR_COL", 1}}},
      {u"XnlCon", {{u"xNum", 0}, {u"xStr", 1}, {u"xLng", 2}, {u"xDbl", 3}, {u"xCur", 4}}},
      {u"MidCon", {{u"Mid_Num", 0}, {u"Mid_Str", 1}}},
      {u"FormatCon", {{u"xMoney_o", 0}, {u"xMoney_x", 1}, {u"xDate", 2}, {u"xDateStr", 3}}},
      {u"FormatRound", {{u"x반올림", 1}, {u"x올림", 2}, {u"x버림", 3}}},
      {u"FileSpaceSetion",
       {{u"xSectorsPerCluster", 0},
        {u"xBytesPerSector", 1},
        {u"xNumberofFreeLlusters", 2},
        {u"xTotalNumberofClusters", 3}}},
      {u"DbtypeCons", {{u"DB_MDB_2000", 0}, {u"DB_MDB_97", 3}, {u"DB_SQL", 1}, {u"DB_MDF", 2}}},
  };
}

// Unlike the other interfaces, this one is written by hand rather than taken from a dispatch map.
// It holds one member, RowChange(Row, Col), with two I4 parameters, at dispatch id kRowChangeId,
// and returns nothing.
InterfaceDescription RowChangeEvents() {
  const ParamDescription row{u"Row", automation::VarType::I4, {}, true, false};
  const ParamDescription col{u"Col", automation::VarType::I4, {}, true, false};
  return {u"__QorSp",
          Guid::FromText(u"{E9FC9B3B-BEB5-45DD-B796-FF216B6AA4CC}"),
          {{u"RowChange",
            kRowChangeId,
            MemberDescription::Kind::Method,
            {row, col},
            automation::VarType::Empty,
            {},
            {}}}};
}

}  // namespace

// C++ initialises a function-local static only once, even when the first calls come from several
// threads at the same time. After that, Register is never called again.
const automation::ClassRegistry& OlvixClasses() {
  static const automation::ClassRegistry registry = [] {
    automation::ClassRegistry r;
    r.Register(ClassOf<QorSp>(kQorSpProgId, u"{FEA57736-3D81-45FF-8A3F-2589E8708A28}"));
    r.Register(ClassOf<QorFun>(kQorFunProgId, u"{BB6F5DC3-AD11-4EE1-867E-CABE73DA53D5}"));
    r.Register(ClassOf<QorLv>(kQorLvProgId, u"{7EE54707-7529-4204-8F23-F0B5CDB13F04}"));
    r.Register(ClassOf<QorDB>(kQorDBProgId, u"{A2C893C9-F2FE-4CF3-B113-0EAE57401B98}"));
    r.Register(ClassOf<Connection>(kConnectionProgId, u"{38AF6578-5D09-43BA-A92D-CFE87B9808A5}"));
    return r;
  }();
  return registry;
}

// The types go in a fixed order: _QorSp, then its event interface, then _QorFun, _QorLv, _QorDB
// and _Connection, then the enumerations.
const automation::TypeLibrary& OlvixTypeLibrary() {
  static const automation::TypeLibrary library = [] {
    automation::TypeLibrary lib;
    lib.name = u"Olvix";
    lib.libid = Guid::FromText(u"{80B2B52A-A579-4B5B-97C2-DCB62D928F84}");
    lib.majorVersion = 1;
    lib.minorVersion = 0;
    lib.lcid = 0;
    lib.helpString = u"Olvix 1.0";
    lib.types.push_back(automation::DescribeDispatchMap(
        u"_QorSp", Guid::FromText(u"{9711B0EF-20ED-40C4-B4F9-523D4739E180}"), QorSp::Map()));
    lib.types.push_back(RowChangeEvents());
    lib.types.push_back(automation::DescribeDispatchMap(
        u"_QorFun", Guid::FromText(u"{A10559EA-67A7-421B-B8D3-B0A3D3DA1CDC}"), QorFun::Map()));
    lib.types.push_back(automation::DescribeDispatchMap(
        u"_QorLv", Guid::FromText(u"{27C4F438-5C77-41B9-9657-0E21D2ECE762}"), QorLv::Map()));
    lib.types.push_back(automation::DescribeDispatchMap(
        u"_QorDB", Guid::FromText(u"{16235A55-FBD4-4B4B-AD91-F6680DED6EC6}"), QorDB::Map()));
    lib.types.push_back(automation::DescribeDispatchMap(
        u"_Connection", Guid::FromText(u"{51C1A744-690F-42FA-874C-F7E197980EC1}"), Connection::Map()));
    // Enumerations() returns a temporary vector that lives until the loop ends. Each description
    // is moved out of it rather than copied.
    for (EnumDescription& e : Enumerations())
      lib.types.push_back(std::move(e));
    return lib;
  }();
  return library;
}

// The global QorFun object is looked up on every call. A failed lookup throws AutomationException
// with that HRESULT, and an exception from the member passes out unchanged. The args vector is
// passed by reference so that by-reference parameters write back into it. For example, QorDB's
// Changed reads its value back after Chg has replaced a blank.
automation::Variant CallQorFun(automation::DispId id, std::vector<automation::Variant>& args) {
  automation::ObjectRef fun;
  const automation::HRESULT hr = automation::GetGlobalObject(OlvixClasses(), kQorFunProgId, fun);
  if (automation::Failed(hr))
    throw automation::AutomationException(hr, u"QorFun is not available");
  return InvokeMember(*fun, id, automation::kMethod, args);
}

}  // namespace olvix
