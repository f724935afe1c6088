/*
 * Exposes a fully read DataTable to automation callers as a Recordset, with a Fields collection
 * and Field objects under it. The Recordset holds the table, a row cursor and a closed flag.
 * Fields and Field each hold an ObjectRef back to the recordset and read its table and current row
 * only when called. A Field fetched before MoveNext therefore reports the new row's value
 * afterwards. Close and moving past the last row both make AtEnd true, and after that MoveNext and
 * value reads raise the no-current-record error.
 */
#include "utilitylib/data/Recordset.h"

#include "automation/ErrorInfo.h"
#include "platform/text/Text.h"
#include "utilitylib/dispatch/OlvixMembers.h"

namespace olvix {
namespace {

using automation::ObjectRef;

constexpr automation::HRESULT kNoCurrentRecord = automation::MakeHr(0x800A0BCD);  // BOF or EOF is True

// A string is matched against the field names with an ASCII case-insensitive compare, and the
// first match wins when names repeat. Anything else is converted to a 4-byte integer and used as a
// zero-based index. The result is -1 when no name matches, when the conversion fails, or when the
// index is negative or not below the field count (for example 3 on a three-field table).
int FieldIndex(const DataTable& table, const Variant& which) {
  if (which.type() == VarType::BStr) {
    for (size_t i = 0; i < table.fields.size(); ++i) {
      if (plat::AsciiIEquals(plat::Utf16ToUtf8(table.fields[i].name), plat::Utf16ToUtf8(which.BStr())))
        return static_cast<int>(i);
    }
    return -1;
  }
  Variant number;
  if (automation::Failed(which.ChangeType(VarType::I4, number)))
    return -1;
  return number.I4() >= 0 && static_cast<size_t>(number.I4()) < table.fields.size() ? number.I4() : -1;
}

// One field of the recordset, read at the recordset's current row when asked.
class Field : public automation::AutomationObject {
 public:
  Field(ObjectRef recordset, size_t index) : m_recordset(std::move(recordset)), m_index(index) {}
  std::u16string ClassName() const override { return u"Field"; }

 protected:
  // The map is built once, on the first call, and is then shared by every Field.
  const automation::DispatchMap& GetDispatchMap() const override {
    static const automation::DispatchMap map = [] {
      automation::DispatchMap m;
      m.Add(PropertyEntry<Field>(kFieldValue, u"Value", VarType::Variant, {}, 0, &Field::GetValue, nullptr));
      m.Add(PropertyEntry<Field>(kFieldName, u"Name", VarType::BStr, {}, 0, &Field::GetName, nullptr));
      m.Add(PropertyEntry<Field>(kFieldType, u"Type", VarType::I4, {}, 0, &Field::GetType, nullptr));
      return m;
    }();
    return map;
  }

 private:
  const Recordset& Set() const { return static_cast<const Recordset&>(*m_recordset); }
  // Value goes through Recordset::Value, so a closed or exhausted recordset raises the automation
  // error instead of indexing past the rows.
  Variant GetValue(DispatchArgs&) { return Set().Value(m_index); }
  // Name and Type read only the field list and not the current row, so they still answer at EOF or
  // after Close.
  Variant GetName(DispatchArgs&) { return Set().table().fields.at(m_index).name; }
  Variant GetType(DispatchArgs&) { return Set().table().fields.at(m_index).type; }

  ObjectRef m_recordset;
  size_t m_index;
};

class Fields : public automation::AutomationObject {
 public:
  explicit Fields(ObjectRef recordset) : m_recordset(std::move(recordset)) {}
  std::u16string ClassName() const override { return u"Fields"; }

 protected:
  const automation::DispatchMap& GetDispatchMap() const override {
    static const automation::DispatchMap map = [] {
      automation::DispatchMap m;
      m.Add(
          MethodEntry<Fields>(kFieldsItem, u"Item", {{VarType::Variant}}, VarType::Dispatch, &Fields::Item));
      m.Add(PropertyEntry<Fields>(kFieldsCount, u"Count", VarType::I4, {}, 0, &Fields::Count, nullptr));
      return m;
    }();
    return map;
  }

 private:
  const DataTable& Table() const { return static_cast<const Recordset&>(*m_recordset).table(); }
  // Deref reads through a by-reference argument, so a variable passed ByRef is matched by its
  // value.
  Variant Item(DispatchArgs& a) {
    const int index = FieldIndex(Table(), a[0].Deref());
    if (index < 0)
      throw automation::AutomationException(automation::MakeHr(0x800A0CC1),
                                            u"Item cannot be found in the collection");
    // The Field is given the same recordset reference and an index that FieldIndex has already
    // checked against the field count.
    return automation::MakeObject<Field>(m_recordset, static_cast<size_t>(index));
  }
  Variant Count(DispatchArgs&) { return static_cast<int32_t>(Table().fields.size()); }

  ObjectRef m_recordset;
};

}  // namespace

// Fields is declared with one Variant argument that may be missing, which Recordset::Fields tests
// with IsMissing.
const automation::DispatchMap& Recordset::Map() {
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    m.Add(MethodEntry<Recordset>(kRsFields, u"Fields", {{VarType::Variant}}, VarType::Variant,
                                 &Recordset::Fields, 1));
    m.Add(PropertyEntry<Recordset>(kRsEOF, u"EOF", VarType::Bool, {}, 0, &Recordset::GetEOF, nullptr));
    m.Add(MethodEntry<Recordset>(kRsMoveNext, u"MoveNext", {}, VarType::Empty, &Recordset::DoMoveNext));
    m.Add(MethodEntry<Recordset>(kRsClose, u"Close", {}, VarType::Empty, &Recordset::Close));
    m.Add(PropertyEntry<Recordset>(kRsRecordCount, u"RecordCount", VarType::I4, {}, 0,
                                   &Recordset::RecordCount, nullptr));
    return m;
  }();
  return map;
}

// Throwing at the end keeps m_row at or below rows.size(). A closed recordset counts as at the end
// even when rows remain.
void Recordset::MoveNext() {
  if (AtEnd())
    throw automation::AutomationException(kNoCurrentRecord,
                                          u"BOF or EOF is True, or there is no current record");
  ++m_row;
}

const Variant& Recordset::Value(size_t index) const {
  if (AtEnd())
    throw automation::AutomationException(kNoCurrentRecord,
                                          u"BOF or EOF is True, or there is no current record");
  // AtEnd has ensured m_row is below rows.size(). The column index is still bounds-checked by
  // at().
  return m_table.rows.at(m_row).at(index);
}

// With no argument this returns the collection itself. With one, as in Fields("Name") or
// Fields(0), it calls the collection's Item through Invoke. Item's exception is raised again with
// the same code and description, so an unknown field reports the collection's error.
Variant Recordset::Fields(DispatchArgs& a) {
  const ObjectRef self(this);
  ObjectRef fields = automation::MakeObject<olvix::Fields>(self);
  if (a[0].IsMissing())
    return fields;
  std::vector<Variant> args{a[0]};
  Variant result;
  automation::ErrorInfo error;
  if (fields->Invoke(kFieldsItem, automation::kMethod, args, result, error) == automation::kException)
    throw automation::AutomationException(error.scode, error.description);
  return result;
}

Variant Recordset::GetEOF(DispatchArgs&) {
  return AtEnd();
}

Variant Recordset::DoMoveNext(DispatchArgs&) {
  MoveNext();
  return {};
}

// Close only sets the flag and keeps the table, so RecordCount and field names still answer
// afterwards.
Variant Recordset::Close(DispatchArgs&) {
  m_closed = true;
  return {};
}

// This is the total number of rows, whatever the cursor position and even after Close.
Variant Recordset::RecordCount(DispatchArgs&) {
  return static_cast<int32_t>(m_table.rows.size());
}

}  // namespace olvix
