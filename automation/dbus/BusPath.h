#pragma once
// An object path on its way between the bus thread and the program's thread. Arguments are decoded
// on the bus thread, where the server's objects may not be touched, so every path received stands
// in as a BusPath until the program's thread resolves it (to the caller's own object, or else a
// ForeignObject); results go the other way, each object handed out replaced by the BusPath of its
// export. Members never see one.
#include <QString>
#include <cstdint>
#include <functional>

#include "automation/AutomationObject.h"
#include "automation/dbus/WireVariant.h"

namespace automation::bus {

class BusPath : public AutomationObject {
 public:
  explicit BusPath(QString path) : m_path(std::move(path)) {}
  const QString& path() const { return m_path; }
  std::u16string ClassName() const override { return u"BusPath"; }

 protected:
  const DispatchMap& GetDispatchMap() const override;

 private:
  QString m_path;
};

// The mapper of the bus thread: every path becomes a BusPath, and only BusPaths can be sent.
class BusPathMapper : public ObjectMapper {
 public:
  bool ToPath(const ObjectRef& object, QDBusObjectPath& path) override;
  ObjectRef FromPath(const QDBusObjectPath& path) override;
};

// The path of the server's export `id`, and back: only the canonical form (decimal, no leading
// zero, not 0) names an export, so that one object has one path.
QString ExportPath(uint64_t id);
bool ParseExportPath(const QString& path, uint64_t& id);

// Applies `map` to every object inside `value` (array elements included); false as soon as one
// map fails, leaving the value partly mapped.
bool MapObjects(Variant& value, const std::function<bool(ObjectRef&)>& map);

}  // namespace automation::bus
