#pragma once
// Introspection data of the automation service. The generic interfaces are what the server
// answers; the type library's dispatch interfaces are added as documentation of what Invoke
// reaches (each member with its dispatch id), generated from the type library description so
// that the written file cannot drift from the code.
#include <QString>

#include "automation/ClassRegistry.h"
#include "automation/TypeLibrary.h"

namespace automation::bus {

// The document type line and the opening <node> of an introspection document.
QString IntrospectionDocumentStart();

// <interface> elements of the factory and object interfaces.
QString FactoryInterfaceXml();
QString ObjectInterfaceXml();

// A whole introspection document for the registration: the generic interfaces (the factory
// annotated with the classes it creates, ProgID and CLSID), the library's identity, enumerations
// and aliases as annotations, then one interface per dispatch interface.
QString TypeLibraryIntrospection(const TypeLibrary& library, const ClassRegistry& classes);

}  // namespace automation::bus
