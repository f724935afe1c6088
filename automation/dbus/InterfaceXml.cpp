/*
 * Builds the D-Bus introspection XML served for the factory and object paths, and a fuller
 * document that describes a type library. The fixed interface text comes from FactoryXml and
 * ObjectInterfaceXml. TypeLibraryIntrospection adds each described interface, whose methods and
 * properties all use (qv) for their arguments and types, and puts each member's automation type,
 * dispatch id and help string in annotations. Text taken from descriptions is escaped before it
 * goes into an attribute.
 */
#include "automation/dbus/InterfaceXml.h"

#include "automation/dbus/BusNames.h"
#include "automation/dbus/WireVariant.h"

namespace automation::bus {
namespace {

// HTML escaping covers <, >, & and the double quote, which is what a double-quoted attribute value
// needs.
QString Escape(const QString& text) {
  return text.toHtmlEscaped();
}

// Writes one self-closing annotation per line with both name and value escaped; `indent` sets its
// depth.
QString Annotation(const QString& name, const QString& value, const QString& indent) {
  return indent + QStringLiteral("<annotation name=\"%1\" value=\"%2\"/>\n").arg(Escape(name), Escape(value));
}

QString TypeText(VarType type, const std::u16string& typeName) {
  // A non-empty declared type name takes precedence over the generic name of the VarType.
  if (!typeName.empty())
    return ToQString(typeName);
  return QString::fromLatin1(VarTypeName(type));
}

QString MethodXml(const MemberDescription& method) {
  const QString indent = QStringLiteral("      ");
  QString xml = QStringLiteral("    <method name=\"%1\">\n").arg(Escape(ToQString(method.name)));
  for (const ParamDescription& param : method.params) {
    xml += QStringLiteral("      <arg name=\"%1\" type=\"(qv)\" direction=\"in\">\n")
               .arg(Escape(ToQString(param.name)));
    // The Type annotation of a parameter is its type followed by " byref" and/or " optional", for
    // example "<type> byref optional".
    QString kind = TypeText(param.type, param.typeName);
    if (param.byRef)
      kind += QStringLiteral(" byref");
    if (param.optional)
      kind += QStringLiteral(" optional");
    xml += Annotation(QStringLiteral("kr.quva.QuvaDur.Type"), kind, QStringLiteral("        "));
    xml += QStringLiteral("      </arg>\n");
  }
  // A method whose result is Empty gets no out argument.
  if (method.result != VarType::Empty) {
    xml += QStringLiteral("      <arg name=\"result\" type=\"(qv)\" direction=\"out\">\n");
    xml += Annotation(QStringLiteral("kr.quva.QuvaDur.Type"), TypeText(method.result, method.resultTypeName),
                      QStringLiteral("        "));
    xml += QStringLiteral("      </arg>\n");
  }
  // The dispatch id and help string annotate the method itself, one level shallower than the
  // annotations of its arguments.
  xml += Annotation(QStringLiteral("kr.quva.QuvaDur.DispId"), QString::number(method.id), indent);
  if (!method.helpString.empty())
    xml += Annotation(QStringLiteral("kr.quva.QuvaDur.HelpString"), ToQString(method.helpString), indent);
  xml += QStringLiteral("    </method>\n");
  return xml;
}

// A linear scan over the members, used to pair a property's get and put entries, which share one
// id.
bool HasEntry(const InterfaceDescription& iface, DispId id, MemberDescription::Kind kind) {
  for (const MemberDescription& other : iface.members)
    if (other.id == id && other.kind == kind)
      return true;
  return false;
}

// A property's get and put entries make one <property>: it is written at the get, or at the put of
// a write-only property.
QString PropertyXml(const MemberDescription& member, const InterfaceDescription& iface) {
  using Kind = MemberDescription::Kind;
  const bool readable = member.kind == Kind::PropertyGet;
  // A put whose id also has a get writes nothing, so a read-write property appears once, at its
  // get.
  if (!readable && HasEntry(iface, member.id, Kind::PropertyGet))
    return {};
  // A lone put is write-only; a get is writable only when a put with the same id exists.
  const bool writable = !readable || HasEntry(iface, member.id, Kind::PropertyPut);
  // A write-only property takes its type from the put's last parameter, the value assigned; a put
  // without parameters falls back to Variant.
  const VarType type = readable                ? member.result
                       : member.params.empty() ? VarType::Variant
                                               : member.params.back().type;
  const QString indent = QStringLiteral("      ");
  // The access attribute follows from the two flags; "write" arises only from a put without a get.
  QString xml = QStringLiteral("    <property name=\"%1\" type=\"(qv)\" access=\"%2\">\n")
                    .arg(Escape(ToQString(member.name)), readable && writable ? QStringLiteral("readwrite")
                                                         : readable           ? QStringLiteral("read")
                                                                              : QStringLiteral("write"));
  xml += Annotation(QStringLiteral("kr.quva.QuvaDur.Type"), TypeText(type, member.resultTypeName), indent);
  xml += Annotation(QStringLiteral("kr.quva.QuvaDur.DispId"), QString::number(member.id), indent);
  if (!member.helpString.empty())
    xml += Annotation(QStringLiteral("kr.quva.QuvaDur.HelpString"), ToQString(member.helpString), indent);
  xml += QStringLiteral("    </property>\n");
  return xml;
}

// The factory interface; `annotations` are placed inside it, after the method.
QString FactoryXml(const QString& annotations) {
  // Both placeholders are filled in one arg call, so a "%1" inside the annotation text is left as
  // it is.
  return QStringLiteral(
             "  <interface name=\"%1\">\n"
             "    <method name=\"CreateObject\">\n"
             "      <arg name=\"progIdOrClsid\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
             "    </method>\n"
             "%2"
             "  </interface>\n")
      .arg(QLatin1String(kFactoryInterface), annotations);
}

}  // namespace

// Every introspection document starts with the standard doctype and an unclosed <node>, which
// callers close with </node>.
QString IntrospectionDocumentStart() {
  return QStringLiteral(
      "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
      "<node>\n");
}

QString FactoryInterfaceXml() {
  // The factory interface as served at the factory path, with no class annotations.
  return FactoryXml(QString());
}

// The object interface served at each export path; its three methods and signatures match what the
// transport accepts: GetIDsOfNames "as", Invoke "iua(qv)", Release with no arguments.
QString ObjectInterfaceXml() {
  return QStringLiteral(
             "  <interface name=\"%1\">\n"
             "    <method name=\"GetIDsOfNames\">\n"
             "      <arg name=\"names\" type=\"as\" direction=\"in\"/>\n"
             "      <arg name=\"dispids\" type=\"ai\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"Invoke\">\n"
             "      <arg name=\"dispid\" type=\"i\" direction=\"in\"/>\n"
             "      <arg name=\"flags\" type=\"u\" direction=\"in\"/>\n"
             "      <arg name=\"args\" type=\"a(qv)\" direction=\"in\"/>\n"
             "      <arg name=\"result\" type=\"(qv)\" direction=\"out\"/>\n"
             "      <arg name=\"byRefValues\" type=\"a{u(qv)}\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"Release\"/>\n"
             "  </interface>\n")
      .arg(QLatin1String(kObjectInterface));
}

QString TypeLibraryIntrospection(const TypeLibrary& library, const ClassRegistry& classes) {
  QString xml = IntrospectionDocumentStart();
  // Library-wide facts (identity, enumerations, aliases) sit in an interface of their own, since
  // annotations belong inside interfaces.
  QString libraryXml;
  // The identity line holds the name, the major.minor version, the libid text and the lcid as four
  // hex digits; for example, lcid 1033 gives "lcid 0x0409".
  libraryXml += Annotation(QStringLiteral("kr.quva.QuvaDur.TypeLibrary"),
                           QStringLiteral("%1 %2.%3 %4 lcid 0x%5")
                               .arg(ToQString(library.name))
                               .arg(library.majorVersion)
                               .arg(library.minorVersion)
                               .arg(ToQString(library.libid.ToString()))
                               .arg(library.lcid, 4, 16, QLatin1Char('0')),
                           QStringLiteral("    "));
  if (!library.helpString.empty())
    libraryXml += Annotation(QStringLiteral("kr.quva.QuvaDur.HelpString"), ToQString(library.helpString),
                             QStringLiteral("    "));
  QString interfacesXml;
  // A described interface "Foo" is named "<object interface>.Foo".
  const QString prefix = QLatin1String(kObjectInterface) + QStringLiteral(".");
  // Aliases and enums go into libraryXml and interfaces into interfacesXml, so the library
  // interface is written whole before the described interfaces, whatever the order of the types.
  for (const TypeDescription& type : library.types) {
    if (const auto* alias = std::get_if<AliasDescription>(&type)) {
      libraryXml += Annotation(QStringLiteral("kr.quva.QuvaDur.Alias"),
                               ToQString(alias->name) + QStringLiteral(" = ") + ToQString(alias->target),
                               QStringLiteral("    "));
    } else if (const auto* e = std::get_if<EnumDescription>(&type)) {
      QStringList values;
      // Values are listed in the description's order as name=value, joined by ", ".
      for (const auto& [name, value] : e->values)
        values << ToQString(name) + QStringLiteral("=") + QString::number(value);
      libraryXml += Annotation(QStringLiteral("kr.quva.QuvaDur.Enum"),
                               ToQString(e->name) + QStringLiteral(": ") + values.join(QStringLiteral(", ")),
                               QStringLiteral("    "));
    } else if (const auto* iface = std::get_if<InterfaceDescription>(&type)) {
      interfacesXml +=
          QStringLiteral("  <interface name=\"%1\">\n").arg(Escape(prefix + ToQString(iface->name)));
      interfacesXml += Annotation(QStringLiteral("kr.quva.QuvaDur.IID"), ToQString(iface->iid.ToString()),
                                  QStringLiteral("    "));
      // These members are not bus methods of their own; the transport accepts only the object
      // interface's three. Each described interface therefore names Invoke as the way in.
      interfacesXml +=
          Annotation(QStringLiteral("kr.quva.QuvaDur.CalledThrough"),
                     QLatin1String(kObjectInterface) + QStringLiteral(".Invoke"), QStringLiteral("    "));
      for (const MemberDescription& member : iface->members) {
        // Every entry that is not a Method is handled as a property entry.
        interfacesXml +=
            member.kind == MemberDescription::Kind::Method ? MethodXml(member) : PropertyXml(member, *iface);
      }
      interfacesXml += QStringLiteral("  </interface>\n");
    }
  }
  QString classXml;
  // One Class annotation per registered class, progId then clsid text, placed inside the factory
  // interface.
  for (const ClassInfo& info : classes.classes()) {
    classXml += Annotation(QStringLiteral("kr.quva.QuvaDur.Class"),
                           ToQString(info.progId) + QLatin1Char(' ') + ToQString(info.clsid.ToString()),
                           QStringLiteral("    "));
  }
  // Document order: the factory with its class list, the object interface, the library interface,
  // then each described interface.
  xml += FactoryXml(classXml);
  xml += ObjectInterfaceXml();
  xml += QStringLiteral("  <interface name=\"kr.quva.QuvaDur.TypeLibrary\">\n") + libraryXml +
         QStringLiteral("  </interface>\n");
  xml += interfacesXml;
  xml += QStringLiteral("</node>\n");
  return xml;
}

}  // namespace automation::bus
