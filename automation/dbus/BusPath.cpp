/*
 * Carries object paths across the thread boundary as BusPath placeholders, converts export ids to
 * and from their canonical paths, and walks variants so a caller can remap every object they hold.
 * BusPathMapper is the bus thread's mapper: it turns each received path into a BusPath and can
 * only send BusPaths. MapObjects is the walk that swaps them for other objects, or swaps other
 * objects back for BusPaths.
 */
#include "automation/dbus/BusPath.h"

#include <limits>

#include "automation/dbus/BusNames.h"

namespace automation::bus {

// A BusPath exposes no members, so one empty map is built once and shared by every instance.
const DispatchMap& BusPath::GetDispatchMap() const {
  static const DispatchMap none;
  return none;
}

bool BusPathMapper::ToPath(const ObjectRef& object, QDBusObjectPath& path) {
  // An object that is not a BusPath has no path on this thread, so encoding fails instead of
  // sending it.
  const auto* carried = dynamic_cast<const BusPath*>(object.get());
  if (!carried)
    return false;
  path = QDBusObjectPath(carried->path());
  return true;
}

ObjectRef BusPathMapper::FromPath(const QDBusObjectPath& path) {
  return MakeObject<BusPath>(path.path());
}

namespace {

const QString& ExportPrefix() {
  static const QString prefix = QLatin1String(kObjectPathPrefix) + QLatin1Char('/');
  return prefix;
}

}  // namespace

QString ExportPath(uint64_t id) {
  return ExportPrefix() + QString::number(id);
}

bool ParseExportPath(const QString& path, uint64_t& id) {
  if (!path.startsWith(ExportPrefix()))
    return false;
  const qsizetype start = ExportPrefix().size();
  // Rejects the bare prefix and any leading zero, so both ".../Object/0" and ".../Object/07" fail;
  // only one spelling per id parses.
  if (path.size() == start || path.at(start) == QLatin1Char('0'))
    return false;
  uint64_t value = 0;
  for (qsizetype i = start; i < path.size(); ++i) {
    const char16_t c = path.at(i).unicode();
    if (c < u'0' || c > u'9')
      return false;
    const uint64_t digit = c - u'0';
    // Overflow guard: with value 1844674407370955161, digit 5 passes ((max-5)/10 equals the value)
    // and gives the maximum 18446744073709551615, while digit 6 is refused because (max-6)/10 is
    // one less than the value.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  // `id` is written only on success; on any failure it keeps what the caller put there.
  id = value;
  return true;
}

bool MapObjects(Variant& value, const std::function<bool(ObjectRef&)>& map) {
  Variant& target = value.Deref();
  if (target.type() == VarType::Dispatch) {
    ObjectRef object = target.Object();
    // A null object needs no mapping and counts as success.
    if (!object)
      return true;
    if (!map(object))
      return false;
    target = Variant(std::move(object));
    return true;
  }
  if (target.type() != VarType::Array)
    return true;
  // Only arrays that hold objects are copied (a shared array is copied before it is changed).
  bool holdsObjects = false;
  // A nested array counts as possibly holding objects, because its own contents are checked only
  // in the recursion.
  for (const Variant& element : target.Array().elements())
    holdsObjects = holdsObjects || element.type() == VarType::Dispatch || element.type() == VarType::Array;
  if (!holdsObjects)
    return true;
  // Recursion reaches objects at any depth of nesting; the first failed map ends the walk.
  for (Variant& element : target.MutableArray().elements()) {
    if (!MapObjects(element, map))
      return false;
  }
  return true;
}

}  // namespace automation::bus
