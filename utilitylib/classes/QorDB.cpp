#include "utilitylib/classes/QorDB.h"

#include <cmath>

#include "automation/ErrorInfo.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/ErrorBox.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/classes/QorFun.h"
#include "utilitylib/data/Connection.h"
#include "utilitylib/data/ConnectionText.h"
#include "utilitylib/dispatch/DispatchCalls.h"
#include "utilitylib/dispatch/OlvixMembers.h"

namespace olvix {
namespace {

using automation::AutomationException;
using automation::ObjectRef;

enum QorDBId : automation::DispId {
  kDbType = 1,
  kDbMdbPath,
  kDbMdbPassword,
  kDbSqlServer,
  kDbSqlDbName,
  kDbSqlId,
  kDbSqlPassword,
  kDbGetMdecVersion,
  kDbConnection,
  kDbNetDirCon,
  kDbNetDirDisCon,
  kDbDaoFieldSizeChange,
  kDbFieldName,
  kDbTableName,
  kDbCopyTable,
};

constexpr VarType Str = VarType::BStr;
constexpr VarType Obj = VarType::Dispatch;
constexpr automation::HRESULT kProviderError = automation::MakeHr(0x80004005);

// The copy's field count error (number 0x8004041A), reported with its own box: the source text
// "양 테이블의 필드 수가 일치하지 않습니다!" as the box's text, the description "필드 수 오류!" as its title.
struct FieldCountMismatch {};

template <std::u16string QorDB::*member>
DispatchEntry TextProperty(automation::DispId id, const char16_t* name) {
  DispatchEntry entry;
  entry.name = name;
  entry.id = id;
  entry.kind = DispatchEntry::Kind::Property;
  entry.result = Str;
  entry.call = [](automation::AutomationObject& o, DispatchArgs&) {
    return Variant(static_cast<QorDB&>(o).*member);
  };
  entry.put = [](automation::AutomationObject& o, DispatchArgs&, const Variant& v) {
    static_cast<QorDB&>(o).*member = v.BStr();
  };
  return entry;
}

std::u16string Delimited(const std::u16string& name) {
  const auto delimited = DelimitedName(name);
  if (!delimited)
    throw AutomationException(kProviderError, u"the name cannot be used: " + name);
  return *delimited;
}

std::u16string Joined(const std::vector<std::u16string>& parts, const std::u16string& separator) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i)
    out += (i ? separator : u"") + parts[i];
  return out;
}

// A data source's failure as the provider error the client sees.
template <class F>
auto Provider(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const DataError& e) {
    throw AutomationException(kProviderError, plat::Utf8ToUtf16(e.what()));
  }
}

// A value through QorFun::Chg with `section` (a blank value is replaced first).
Variant Changed(const Variant& value, int32_t section) {
  Variant v = value;
  std::vector<Variant> args{Variant::Ref(&v), section};
  CallQorFun(kFunChg, args);
  return v;
}

// A float that a text field gets as its text must read back as itself (a double's text keeps 15
// digits); a copy that would change it fails instead. A text stays the text it is, whatever number
// it writes (one past a double's range too).
void RequireSameNumber(const Variant& value, const std::u16string& text) {
  if (value.type() != VarType::R8 && value.type() != VarType::R4)
    return;
  const auto back = ParseNumberText(text);
  const bool same = value.type() == VarType::R8 ? back && *back == value.R8()
                                                : back && static_cast<float>(*back) == value.R4();
  if (!same)
    throw DataError("the value " + plat::Utf16ToUtf8(text) + " cannot be written as text unchanged");
}

// A number as a column of texts gets it: a float as the shortest text that reads back as the same
// float (such a column would keep 15 digits of it); any other value as it is.
Variant AsTextColumnHoldsIt(const Variant& value) {
  if (value.type() == VarType::R8 && std::isfinite(value.R8()))
    return ShortestText(value.R8());
  if (value.type() == VarType::R4 && std::isfinite(value.R4()))
    return ShortestText(value.R4());
  return value;
}

// What the copy writes for a value of `field` into the target's `column`: text fields get the value's
// text (Null as ""), dates themselves, other fields the value through QorFun::Chg with xNum (Null as
// 0), a column of texts a float's every digit. A decimal's own text goes whole into a column of texts,
// and into any other as the number it writes. Binary values go as their bytes whatever the field is
// called, and a binary field's Null stays Null (0 is no binary value); 64-bit integers keep their
// width. A column that declares no type holds each value as what it is, so each is written so (its
// Null as "", as before).
Variant CopiedValue(const Variant& value, const DataField& field, const DataField& column) {
  const bool intoTexts = column.affinity == Affinity::kText;
  if (value.type() == VarType::Bytes || (field.type == kAdLongVarBinary && value.type() == VarType::Null))
    return value;
  if (field.untyped) {
    const Variant plain = value.type() == VarType::Null ? Variant(std::u16string()) : PlainValue(value);
    return intoTexts ? AsTextColumnHoldsIt(plain) : plain;
  }
  if (field.decimalText && value.type() == VarType::BStr) {
    if (intoTexts)
      return value;
    const auto number = DecimalValue(plat::Utf16ToUtf8(value.BStr()));
    return number ? *number : value;
  }
  if (field.type == kAdVarChar || field.type == kAdLongVarChar) {
    std::u16string text = ToText(Changed(value, xStr));
    RequireSameNumber(value, text);
    return text;
  }
  if (field.type == kAdDate)
    return value;
  const Variant number = Changed(value, xNum);
  return intoTexts ? AsTextColumnHoldsIt(number) : number;
}

}  // namespace

const automation::DispatchMap& QorDB::Map() {
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    DispatchEntry type;
    type.name = u"DB_Type";
    type.id = kDbType;
    type.kind = DispatchEntry::Kind::Property;
    type.result = VarType::I4;
    type.call = [](automation::AutomationObject& o, DispatchArgs&) {
      return Variant(static_cast<QorDB&>(o).m_dbType);
    };
    type.put = [](automation::AutomationObject& o, DispatchArgs&, const Variant& v) {
      static_cast<QorDB&>(o).m_dbType = v.I4();
    };
    m.Add(std::move(type));
    m.Add(TextProperty<&QorDB::m_mdbPath>(kDbMdbPath, u"MDB_Path"));
    m.Add(TextProperty<&QorDB::m_mdbPassword>(kDbMdbPassword, u"MDB_PassWord"));
    m.Add(TextProperty<&QorDB::m_sqlServer>(kDbSqlServer, u"SQL_Server"));
    m.Add(TextProperty<&QorDB::m_sqlDbName>(kDbSqlDbName, u"SQL_DbName"));
    m.Add(TextProperty<&QorDB::m_sqlId>(kDbSqlId, u"SQL_ID"));
    m.Add(TextProperty<&QorDB::m_sqlPassword>(kDbSqlPassword, u"SQL_PassWord"));
    m.Add(MethodEntry<QorDB>(kDbGetMdecVersion, u"GetMdecVersion", {}, Str, &QorDB::GetMdecVersion));
    m.Add(MethodEntry<QorDB>(kDbConnection, u"DB_Connection", {{Obj}}, VarType::Bool, &QorDB::DbConnection));
    m.Add(MethodEntry<QorDB>(kDbNetDirCon, u"NetDirCon", {{Str}, {Str}, {Str}}, Str, &QorDB::NetDirCon));
    m.Add(MethodEntry<QorDB>(kDbNetDirDisCon, u"NetDirDisCon", {}, VarType::Empty, &QorDB::Nothing));
    m.Add(MethodEntry<QorDB>(kDbDaoFieldSizeChange, u"DaoFieldSizeChange",
                             {{Str}, {Str}, {VarType::I2}, {Str}}, VarType::Variant, &QorDB::Nothing));
    m.Add(MethodEntry<QorDB>(kDbFieldName, u"FunDB_FieldName", {{Obj}, {Str}, {VarType::I4, true}}, Str,
                             &QorDB::FieldNames, 1));
    m.Add(MethodEntry<QorDB>(kDbTableName, u"FunDB_TableName", {{Obj}, {VarType::I4, true}}, VarType::Variant,
                             &QorDB::TableNames, 1));
    m.Add(MethodEntry<QorDB>(kDbCopyTable, u"ActionTableToTableRecordIns", {{Obj}, {Obj}, {Str}},
                             VarType::Bool, &QorDB::CopyTable));
    return m;
  }();
  return map;
}

std::u16string QorDB::ConnectionText() const {
  const auto jet = [this](const char16_t* version) {
    return std::u16string(u"Provider=Microsoft.Jet.OLEDB.") + version + u";Persist Security Info=True;" +
           u"Data Source=" + ConnectionValue(m_mdbPath) + u";jet oledb:database Password=" +
           ConnectionValue(m_mdbPassword);
  };
  switch (m_dbType) {
    case DB_MDB_2000:
      return jet(u"4.0");
    case DB_MDB_97:
      return jet(u"3.51");
    case DB_SQL:
      return u"Provider=SQLOLEDB;" + std::u16string(u"Persist Security Info=False;") + u"User ID=" +
             ConnectionValue(m_sqlId) + u";" + u"Initial Catalog=" + ConnectionValue(m_sqlDbName) + u";" +
             u"Data Source=" + ConnectionValue(m_sqlServer) + u";" + u"Password=" +
             ConnectionValue(m_sqlPassword) + u";" + u"Network Library=dbmssocn";
    default:
      return {};
  }
}

Variant QorDB::GetMdecVersion(DispatchArgs&) {
  try {
    ObjectRef connection;
    if (automation::Failed(OlvixClasses().Create(kConnectionProgId, connection)))
      return std::u16string();
    return ToText(GetMember(*connection, kCnVersion));
  } catch (...) {
    return std::u16string();
  }
}

Variant QorDB::DbConnection(DispatchArgs& a) {
  const std::u16string text = ConnectionText();
  if (text.empty())
    return false;
  try {
    automation::AutomationObject* cn = a.Object(0);
    if (!cn)
      return false;
    PutMember(*cn, kCnConnectionString, text);
    PutMember(*cn, kCnMode, int32_t{3});
    PutMember(*cn, kCnCommandTimeout, int32_t{600});
    CallMember(*cn, kCnOpen, {u"", u"", u"", int32_t{-1}});
    return ToLong(GetMember(*cn, kCnState)) == 1;
  } catch (...) {
    return false;
  }
}

Variant QorDB::NetDirCon(DispatchArgs&) {
  return std::u16string();
}

Variant QorDB::Nothing(DispatchArgs&) {
  return {};
}

// The names come from the query's column description: no row is read.
Variant QorDB::FieldNames(DispatchArgs& a) {
  try {
    IDataSource& source = ConnectionOf(a.Object(0)).Source();
    const std::u16string sql = u"Select * from " + Delimited(a.BStr(1));
    std::vector<std::u16string> names;
    for (const DataField& field : Provider([&] { return source.Columns(sql); }))
      names.push_back(field.name);
    a.Ref(2) = static_cast<int32_t>(names.size());
    return Joined(names, u",");
  } catch (...) {
    return std::u16string(u"ERR");
  }
}

Variant QorDB::TableNames(DispatchArgs& a) {
  IDataSource& source = ConnectionOf(a.Object(0)).Source();
  const std::vector<std::u16string> names = Provider([&] { return source.TableNames(); });
  int64_t count = a.I4(1);
  count += static_cast<int64_t>(names.size());
  a.Ref(1) = static_cast<int32_t>(count);
  return Joined(names, u"\r\n");
}

// The column names come from the source's description of the table (no row is read for them) and
// are quoted whole; the target is only described, to count its fields and to tell what its columns
// make of a value (one that would change there is refused). The rows then go one at a time, unless
// both connections reach the same database: there the source is read first, so that the copy never
// reads its own rows or waits on its own reading.
Variant QorDB::CopyTable(DispatchArgs& a) {
  try {
    const std::u16string table = Delimited(a.BStr(2));
    IDataSource& from = ConnectionOf(a.Object(0)).Source();
    IDataSource& to = ConnectionOf(a.Object(1)).Source();
    std::vector<std::u16string> fields;
    for (const DataField& field : Provider([&] { return from.Columns(u"Select * from " + table); }))
      fields.push_back(QuotedName(field.name));
    const std::u16string list = Joined(fields, u",");
    const std::u16string select = u"Select " + list + u" from " + table;
    Provider([&] {
      const std::vector<DataField> columns = to.Columns(select);
      if (columns.size() != fields.size())
        throw FieldCountMismatch{};
      // Values as the source holds them: a Boolean's number (1 stays 1 and 2 stays 2), a decimal's text.
      std::unique_ptr<ICursor> source = from.OpenCursor(select, ValueForm::kAsStored);
      if (&from == &to || from.Identity() == to.Identity())
        source = std::make_unique<TableCursor>(ReadAll(*source));
      std::vector<std::u16string> marks(fields.size(), u"?");
      const std::unique_ptr<IPreparedStatement> insert = to.Prepare(
          u"Insert into " + table + u"(" + list + u")" + u"Values(" + Joined(marks, u",") + u")", columns);
      std::vector<Variant> row, values;
      while (source->Next(row)) {
        values.clear();
        for (size_t i = 0; i < fields.size(); ++i)
          values.push_back(CopiedValue(row[i], source->Fields()[i], columns[i]));
        insert->Run(values);
      }
    });
    return true;
  } catch (const FieldCountMismatch&) {
    ShowErrorBox(u"양 테이블의 필드 수가 일치하지 않습니다!", u"필드 수 오류!", true);
  } catch (const AutomationException& e) {
    ShowErrorBox(u"[" + plat::Utf8ToUtf16(std::to_string(e.scode())) + u"] " + e.description(), u"오류!",
                 false);
  } catch (const std::exception& e) {
    ShowErrorBox(
        u"[" + plat::Utf8ToUtf16(std::to_string(automation::kFail)) + u"] " + plat::Utf8ToUtf16(e.what()),
        u"오류!", false);
  }
  return false;
}

}  // namespace olvix
