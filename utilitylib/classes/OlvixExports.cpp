// The entry points of libolvix.so. Loading the library runs no start-up code of its own: the class
// registry and the type library description are made on first use.
#include "automation/AutomationObject.h"
#include "automation/InProcRegistration.h"
#include "automation/ServerLock.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/forms/TableGridAdapter.h"
#include "utilitylib/forms/TreeListAdapter.h"

#define OLVIX_EXPORT extern "C" __attribute__((visibility("default")))

OLVIX_EXPORT automation::HRESULT DllGetClassObject(const char16_t* progIdOrClsid,
                                                   automation::AutomationObject** object) {
  return automation::ServeClassObject(olvix::OlvixClasses(), progIdOrClsid, object);
}

OLVIX_EXPORT automation::HRESULT DllGetGlobalObject(const char16_t* progIdOrClsid,
                                                    automation::AutomationObject** object) {
  return automation::ServeGlobalObject(olvix::OlvixClasses(), progIdOrClsid, object);
}

OLVIX_EXPORT automation::HRESULT DllCanUnloadNow() {
  return automation::ServerLock::Count() == 0 ? automation::kOk : automation::kFalse;
}

OLVIX_EXPORT automation::HRESULT DllRegisterServer() {
  const std::string self = automation::LoadedFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
  return automation::RegisterInProcServer(olvix::OlvixClasses(), olvix::OlvixTypeLibrary(), self);
}

OLVIX_EXPORT automation::HRESULT DllUnregisterServer() {
  return automation::UnregisterInProcServer(olvix::OlvixClasses(), olvix::OlvixTypeLibrary());
}

namespace {

automation::HRESULT HandOut(const automation::ObjectRef& wrapped, automation::AutomationObject** object) {
  if (!object)
    return automation::kInvalidArg;
  *object = nullptr;
  if (!wrapped)
    return automation::kInvalidArg;
  wrapped->AddRef();
  *object = wrapped.get();
  return automation::kOk;
}

}  // namespace

// The grid object QorSp drives (curSP) over a form's QTableWidget; one reference handed out.
OLVIX_EXPORT automation::HRESULT OlvixWrapTableWidget(QTableWidget* table,
                                                      automation::AutomationObject** object) {
  return HandOut(olvix::WrapTableWidget(table), object);
}

// As OlvixWrapTableWidget; the table's header sort times the client's calls by `clock` (an embedding
// program's, or a test's virtual time) instead of the system's. The library takes its own share of the
// clock and keeps it while the table's header sort or the grid object uses it: the caller may drop
// its share at any time.
OLVIX_EXPORT automation::HRESULT OlvixWrapTableWidgetWithClock(
    QTableWidget* table, const std::shared_ptr<const plat::Clock>* clock,
    automation::AutomationObject** object) {
  if (!clock || !*clock)
    return automation::kInvalidArg;
  return HandOut(olvix::WrapTableWidget(table, *clock), object);
}

// The list-view object QorLv drives (CurLv) over a form's QTreeWidget; one reference handed out.
OLVIX_EXPORT automation::HRESULT OlvixWrapTreeWidget(QTreeWidget* tree,
                                                     automation::AutomationObject** object) {
  return HandOut(olvix::WrapTreeWidget(tree), object);
}
