#pragma once
// "Olvix.Connection": the database connection object that QorDB opens and reads, with the members
// of an ADO connection that it uses. Open picks the backend from the connection text's provider:
// the Jet providers open the Data Source file, an SQLite file read-write (never created) or an
// Access file read-only; SQLOLEDB opens SQL Server through FreeTDS. After Open the connection text
// keeps no password; a user or password given to Open takes the place of the text's. No database
// password is used by either file backend. A server's login, and an SQLite file's open while another
// connection holds its lock, is given up after ConnectionTimeout seconds (15 unless the client sets
// another; 0 or less means the default). Each statement, its wait
// for another connection's lock included, is ended after CommandTimeout seconds (30 unless the client
// sets another; 0 or less: no bound).
#include <memory>
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"
#include "utilitylib/data/DataSource.h"

namespace olvix {

using automation::DispatchArgs;
using automation::Variant;

inline constexpr char16_t kConnectionProgId[] = u"Olvix.Connection";

enum ConnectionId : automation::DispId {
  kCnConnectionString = 0,
  kCnCommandTimeout = 1,
  kCnMode = 2,
  kCnState = 3,
  kCnVersion = 4,
  kCnOpen = 5,
  kCnClose = 6,
  kCnExecute = 7,
  kCnConnectionTimeout = 8,
};

class Connection : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"Connection"; }
  static const automation::DispatchMap& Map();

  // The open data source; an automation error when the connection is closed.
  IDataSource& Source();
  // Opens the connection on a source made elsewhere (a test's, or an embedding program's).
  void OpenWith(std::unique_ptr<IDataSource> source) {
    m_source = std::move(source);
    m_source->SetCommandTimeout(m_commandTimeout);
  }

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  Variant GetConnectionString(DispatchArgs& a);
  void PutConnectionString(DispatchArgs& a, const Variant& value);
  Variant GetCommandTimeout(DispatchArgs& a);
  void PutCommandTimeout(DispatchArgs& a, const Variant& value);
  Variant GetConnectionTimeout(DispatchArgs& a);
  void PutConnectionTimeout(DispatchArgs& a, const Variant& value);
  Variant GetMode(DispatchArgs& a);
  void PutMode(DispatchArgs& a, const Variant& value);
  Variant GetState(DispatchArgs& a);
  Variant GetVersion(DispatchArgs& a);
  Variant Open(DispatchArgs& a);
  Variant Close(DispatchArgs& a);
  Variant Execute(DispatchArgs& a);

  std::u16string m_connectionString;
  int32_t m_commandTimeout = 30;
  int32_t m_connectionTimeout = 15;  // seconds a login may take
  int32_t m_mode = 0;
  std::unique_ptr<IDataSource> m_source;
};

// The connection behind an object a client passed; an automation error for anything else.
Connection& ConnectionOf(automation::AutomationObject* object);

}  // namespace olvix
