#pragma once
// QorDB: helps a client reach its database: builds the connection text for an Access (Jet) file or
// an SQL Server database from its properties and opens a client's connection object, reports the
// data-access version, lists a table's fields and the database's tables, and copies every row of
// a table from one connection to another. Network drives do not exist here: NetDirCon answers ""
// and NetDirDisCon does nothing.
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"

namespace olvix {

using automation::DispatchArgs;
using automation::Variant;

class QorDB : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"QorDB"; }
  static const automation::DispatchMap& Map();

  // The connection text for the current properties; "" for a type that has none.
  std::u16string ConnectionText() const;

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  Variant GetMdecVersion(DispatchArgs& a);
  Variant DbConnection(DispatchArgs& a);
  Variant NetDirCon(DispatchArgs& a);
  Variant Nothing(DispatchArgs& a);
  Variant FieldNames(DispatchArgs& a);
  Variant TableNames(DispatchArgs& a);
  Variant CopyTable(DispatchArgs& a);

  int32_t m_dbType = 0;
  std::u16string m_mdbPath, m_mdbPassword, m_sqlServer, m_sqlDbName, m_sqlId, m_sqlPassword;
};

}  // namespace olvix
