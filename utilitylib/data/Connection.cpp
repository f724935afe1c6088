/*
 * Implements Olvix.Connection. A dispatch map built once routes each automation member to its
 * getter, setter or method. Open parses the connection text, lets its arguments replace the user
 * and password, opens a backend through OpenFor, applies the command time-out and then strips the
 * passwords from the stored text. Execute runs a statement on the open source and answers with a
 * Recordset, or with an empty reference when the statement yields no columns. Source is the
 * closed-object guard for Close and Execute, and every DataError from a backend is rethrown as an
 * automation error with the provider code.
 */
#include "utilitylib/data/Connection.h"

#include "automation/ErrorInfo.h"
#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "utilitylib/data/ConnectionText.h"
#include "utilitylib/data/OdbcSource.h"
#include "utilitylib/data/Recordset.h"
#include "utilitylib/data/SqliteSource.h"
#include "utilitylib/dispatch/OlvixMembers.h"

namespace olvix {
namespace {

constexpr automation::HRESULT kProviderError = automation::MakeHr(0x80004005);
constexpr automation::HRESULT kClosedObject = automation::MakeHr(0x800A0E78);  // not allowed when closed
constexpr automation::HRESULT kWrongArguments = automation::MakeHr(0x800A0BB9);

// Declared [[noreturn]], so Execute's catch may end in a call to it without returning a value.
[[noreturn]] void Fail(automation::HRESULT code, const std::string& text) {
  throw automation::AutomationException(code, plat::Utf8ToUtf16(text));
}

// A case-insensitive prefix test, since rfind from position 0 can only match at the start. For
// example, "microsoft.jet.oledb.4.0" matches "Microsoft.Jet.OLEDB".
bool ProviderIs(const std::u16string& provider, const char* prefix) {
  const std::string p = plat::AsciiLower(plat::Utf16ToUtf8(provider));
  return p.rfind(plat::AsciiLower(prefix), 0) == 0;
}

// The connection's time-out bounds the login to a server and the open's wait for a file's lock; the
// default for one of 0 or less is given here, for both.
std::unique_ptr<IDataSource> OpenFor(const ConnectionPairs& pairs, int32_t timeoutSeconds) {
  // A time-out of 0 or of -5 both fall back to kLoginTimeoutSeconds.
  const int32_t loginTimeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : kLoginTimeoutSeconds;
  const std::u16string provider = ConnectionKey(pairs, u"Provider");
  if (ProviderIs(provider, "Microsoft.Jet.OLEDB")) {
    const std::string path = plat::Utf16ToUtf8(ConnectionKey(pairs, u"Data Source"));
    // The file's own kind picks the backend, not the provider name. SQLite is tested first; a file
    // that is neither kind fails.
    if (IsSqliteFile(path))
      return OpenSqliteSource(path, loginTimeoutSeconds);
    if (IsAccessFile(path))
      return OpenAccessSource(path);
    throw DataError("the file is no database that can be opened");
  }
  if (ProviderIs(provider, "SQLOLEDB")) {
    return OpenSqlServerSource(ConnectionKey(pairs, u"Data Source"), ConnectionKey(pairs, u"Initial Catalog"),
                               ConnectionKey(pairs, u"User ID"), ConnectionKey(pairs, u"Password"),
                               loginTimeoutSeconds);
  }
  throw DataError("the provider is not available");
}

}  // namespace

const automation::DispatchMap& Connection::Map() {
  // A static initialised by a lambda, so the map is built once on first use, and C++ makes that
  // first initialisation thread-safe.
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    m.Add(PropertyEntry<Connection>(kCnConnectionString, u"ConnectionString", VarType::BStr, {}, 0,
                                    &Connection::GetConnectionString, &Connection::PutConnectionString));
    m.Add(PropertyEntry<Connection>(kCnCommandTimeout, u"CommandTimeout", VarType::I4, {}, 0,
                                    &Connection::GetCommandTimeout, &Connection::PutCommandTimeout));
    m.Add(PropertyEntry<Connection>(kCnConnectionTimeout, u"ConnectionTimeout", VarType::I4, {}, 0,
                                    &Connection::GetConnectionTimeout, &Connection::PutConnectionTimeout));
    m.Add(PropertyEntry<Connection>(kCnMode, u"Mode", VarType::I4, {}, 0, &Connection::GetMode,
                                    &Connection::PutMode));
    // State and Version are given no setter, so they are read-only.
    m.Add(PropertyEntry<Connection>(kCnState, u"State", VarType::I4, {}, 0, &Connection::GetState, nullptr));
    m.Add(PropertyEntry<Connection>(kCnVersion, u"Version", VarType::BStr, {}, 0, &Connection::GetVersion,
                                    nullptr));
    m.Add(MethodEntry<Connection>(kCnOpen, u"Open",
                                  {{VarType::BStr}, {VarType::BStr}, {VarType::BStr}, {VarType::I4}},
                                  VarType::Empty, &Connection::Open, 4));
    m.Add(MethodEntry<Connection>(kCnClose, u"Close", {}, VarType::Empty, &Connection::Close));
    m.Add(MethodEntry<Connection>(kCnExecute, u"Execute",
                                  {{VarType::BStr}, {VarType::Variant, true}, {VarType::I4}},
                                  VarType::Dispatch, &Connection::Execute, 2));
    return m;
  }();
  return map;
}

IDataSource& Connection::Source() {
  if (!m_source)
    Fail(kClosedObject, "Operation is not allowed when the object is closed.");
  return *m_source;
}

Variant Connection::GetConnectionString(DispatchArgs&) {
  return m_connectionString;
}

void Connection::PutConnectionString(DispatchArgs&, const Variant& value) {
  m_connectionString = value.BStr();
}

Variant Connection::GetCommandTimeout(DispatchArgs&) {
  return m_commandTimeout;
}

void Connection::PutCommandTimeout(DispatchArgs&, const Variant& value) {
  // While the connection is open the new time-out reaches the live source at once. While it is
  // closed the value is only kept, and Open or OpenWith applies it later.
  m_commandTimeout = value.I4();
  if (m_source)
    m_source->SetCommandTimeout(m_commandTimeout);
}

Variant Connection::GetConnectionTimeout(DispatchArgs&) {
  return m_connectionTimeout;
}

void Connection::PutConnectionTimeout(DispatchArgs&, const Variant& value) {
  // This value is read only by Open, so changing it has no effect until the next Open.
  m_connectionTimeout = value.I4();
}

Variant Connection::GetMode(DispatchArgs&) {
  return m_mode;
}

void Connection::PutMode(DispatchArgs&, const Variant& value) {
  m_mode = value.I4();
}

Variant Connection::GetState(DispatchArgs&) {
  return int32_t{m_source ? 1 : 0};
}

Variant Connection::GetVersion(DispatchArgs&) {
  // It reports the SQLite library's version whatever backend is open.
  return SqliteVersion();
}

Variant Connection::Open(DispatchArgs& a) {
  // A second Open fails instead of replacing the source that is already open.
  if (m_source)
    Fail(automation::MakeHr(0x800A0E79), "Operation is not allowed when the object is open.");
  // An empty first argument keeps the text that was set through ConnectionString.
  if (!a.BStr(0).empty())
    m_connectionString = a.BStr(0);
  // A user or password given to Open takes the place of the text's.
  ConnectionPairs pairs = ParseConnectionText(m_connectionString);
  // The user and password overrides change only the parsed pairs, not m_connectionString.
  if (!a.BStr(1).empty())
    SetConnectionKey(pairs, u"User ID", a.BStr(1));
  if (!a.BStr(2).empty())
    SetConnectionKey(pairs, u"Password", a.BStr(2));
  // Only a DataError is translated here; any other exception passes up unchanged.
  try {
    m_source = OpenFor(pairs, m_connectionTimeout);
  } catch (const DataError& e) {
    Fail(kProviderError, e.what());
  }
  m_source->SetCommandTimeout(m_commandTimeout);
  // This line is reached only after a successful open. A failed Open keeps the text with its
  // password, so a retry can use it.
  m_connectionString = WithoutPasswords(m_connectionString);
  return {};
}

Variant Connection::Close(DispatchArgs&) {
  // Called only for its check: closing a connection that is already closed raises the
  // closed-object error.
  Source();
  m_source.reset();
  return {};
}

Variant Connection::Execute(DispatchArgs& a) {
  IDataSource& source = Source();
  try {
    DataTable table = source.Query(a.BStr(0));
    // A statement without columns, such as an UPDATE, gives an empty object reference and not a
    // recordset.
    if (table.fields.empty())
      return automation::ObjectRef();
    return automation::MakeObject<Recordset>(std::move(table));
  } catch (const DataError& e) {
    Fail(kProviderError, e.what());
  }
}

Connection& ConnectionOf(automation::AutomationObject* object) {
  auto* connection = dynamic_cast<Connection*>(object);
  // A null object raises "object not set"; a non-null object of another class raises the
  // wrong-arguments error.
  if (!connection) {
    if (!object)
      automation::RaiseRuntimeError(automation::RuntimeErrorNumber::kObjectNotSet);
    Fail(
        kWrongArguments,
        "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
  }
  return *connection;
}

}  // namespace olvix
