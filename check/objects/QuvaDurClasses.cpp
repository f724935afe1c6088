/*
 * Ties the three automation classes together. Registration hands each class's ProgID, CLSID and
 * factory to the registry. QuvaDurClassInterfaces pairs each CLSID with the name and IID that the
 * class's Describe reports, and the type library is assembled from those same descriptions.
 * Because both the list and the library call Describe, a renamed interface or changed IID shows up
 * in both.
 */
#include "check/objects/QuvaDurClasses.h"

#include "check/objects/Client.h"
#include "check/objects/Prescription.h"
#include "check/objects/ResultSet.h"

namespace check {

namespace {

automation::TypeLibrary BuildLibrary() {
  automation::TypeLibrary library;
  library.name = u"QuvaDur";
  library.libid = automation::Guid::FromText(u"{F824B81C-9C4E-475B-AE05-6B936F7AF761}");
  library.majorVersion = 1;
  library.minorVersion = 0;
  library.lcid = 0x0409;
  library.helpString = u"TARVENIX 1.0 형식 라이브러리";
  library.types.push_back(CClient::Describe());
  library.types.push_back(CPrescription::Describe());
  // The alias is pushed right after CPrescription and before the enumeration it names, the order
  // the header documents.
  library.types.push_back(automation::AliasDescription{u"PrscType", u"tagPrscType"});
  library.types.push_back(automation::EnumDescription{u"tagPrscType",
                                                      {{u"durPrscNone", 0},
                                                       {u"durPrscSuga", 1},
                                                       {u"durPrscYakga", 3},
                                                       {u"durPrscWonRyo", 5},
                                                       {u"durPrscJaeRyo", 8}}});
  library.types.push_back(CResultSet::Describe());
  return library;
}

}  // namespace

void RegisterQuvaDurClasses(automation::ClassRegistry& registry) {
  CClient::RegisterIn(registry);
  CPrescription::RegisterIn(registry);
  CResultSet::RegisterIn(registry);
}

std::vector<QuvaDurClass> QuvaDurClassInterfaces() {
  std::vector<QuvaDurClass> classes;
  auto add = [&](const char16_t* progId, const automation::Guid& clsid,
                 const automation::InterfaceDescription& iface) {
    classes.push_back({progId, clsid, iface.name, iface.iid});
  };
  add(CClient::ProgId(), CClient::Clsid(), CClient::Describe());
  add(CPrescription::ProgId(), CPrescription::Clsid(), CPrescription::Describe());
  add(CResultSet::ProgId(), CResultSet::Clsid(), CResultSet::Describe());
  return classes;
}

const automation::TypeLibrary& QuvaDurTypeLibrary() {
  // Built on the first call and kept for the life of the process, so later calls return the same
  // object.
  static const automation::TypeLibrary library = BuildLibrary();
  return library;
}

}  // namespace check
