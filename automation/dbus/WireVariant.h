#pragma once
// How an automation value travels on the bus: the struct (qv) — the variant type number and the
// value in the D-Bus type that carries it. Objects travel as object paths; arrays as
// (a(iu)a(qv)), the bounds (lower, count) per dimension and the elements, first index fastest.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <vector>

#include "automation/ErrorInfo.h"
#include "automation/Variant.h"

namespace automation::bus {

struct WireValue {
  quint16 type = 0;  // VarType, with kByRefBit on an argument passed by reference
  QDBusVariant value;
};
struct WireBound {
  qint32 lower = 0;
  quint32 count = 0;
};
struct WireArray {
  QList<WireBound> bounds;
  QList<WireValue> elements;
};
using WireValueList = QList<WireValue>;
using WireRefMap = QMap<quint32, WireValue>;  // argument index -> value written back

inline constexpr quint16 kByRefBit = 0x4000;

// Registers the types with QtDBus; call once before the first bus call (idempotent).
void RegisterWireTypes();

// Turns objects into paths and paths into objects for one peer.
class ObjectMapper {
 public:
  virtual ~ObjectMapper() = default;
  // A path for an object handed to the peer; false when the object cannot be handed out.
  virtual bool ToPath(const ObjectRef& object, QDBusObjectPath& path) = 0;
  // The object for a path received from the peer ("/" is the null object, handled before).
  virtual ObjectRef FromPath(const QDBusObjectPath& path) = 0;
};

// What decoding one call may still take: encoded bytes (as EncodedSize counts them) and the
// length of any one text. Decoding stops at the first value past either.
class DecodeBudget {
 public:
  DecodeBudget(uint64_t bytes, uint32_t textLength) : m_left(bytes), m_textLength(textLength) {}
  bool Take(uint64_t bytes) {
    if (bytes > m_left)
      return false;
    m_left -= bytes;
    return true;
  }
  uint32_t textLength() const { return m_textLength; }
  uint64_t left() const { return m_left; }

 private:
  uint64_t m_left;
  uint32_t m_textLength;
};

// Failures: kTypeMismatch for a value that has no wire form or a payload of the wrong D-Bus type
// (an array of other than one or two dimensions, or whose elements do not fill its bounds),
// kBadVarType for an unknown type number, kOverflow for a date or single out of its range,
// kInvalidArg for a value past the budget. Arrays are read element by element, so a value past the
// budget costs no more than the budget.
HRESULT Encode(const Variant& value, ObjectMapper& mapper, WireValue& out);
HRESULT Decode(const WireValue& wire, ObjectMapper& mapper, Variant& out, DecodeBudget* budget = nullptr);

// Decodes an argument list a(qv) the same way: `values` in order, `byRef` marking those sent by
// reference. On failure `failedIndex` is the argument that failed.
HRESULT DecodeArguments(const QDBusArgument& list, ObjectMapper& mapper, DecodeBudget& budget,
                        std::vector<Variant>& values, std::vector<bool>& byRef, int32_t& failedIndex);

// An upper bound of the bytes `value` takes on the bus as (qv), alignment included; kNoFit for a
// value nested deeper than the bus carries.
inline constexpr uint64_t kNoFit = UINT64_MAX;
inline constexpr int kMaxArrayNesting = 8;
uint64_t EncodedSize(const Variant& value);
// The same for a whole message whose body holds these values (header and names included).
uint64_t EncodedMessageSize(const std::vector<const Variant*>& values);

// The text of an automation error reply, one string so that every bus tool shows it:
//   "hr=0x80020009 scode=0x800A017F arg=-1 source=CClient::Check | description"
QString FormatAutomationError(HRESULT hr, const ErrorInfo& error);
// Reads it back; false for a text of another form.
bool ParseAutomationError(const QString& text, HRESULT& hr, ErrorInfo& error);

QString ToQString(const std::u16string& text);
std::u16string FromQString(const QString& text);

}  // namespace automation::bus

Q_DECLARE_METATYPE(automation::bus::WireValue)
Q_DECLARE_METATYPE(automation::bus::WireBound)
Q_DECLARE_METATYPE(automation::bus::WireArray)

QDBusArgument& operator<<(QDBusArgument& arg, const automation::bus::WireValue& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, automation::bus::WireValue& value);
QDBusArgument& operator<<(QDBusArgument& arg, const automation::bus::WireBound& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, automation::bus::WireBound& value);
QDBusArgument& operator<<(QDBusArgument& arg, const automation::bus::WireArray& value);
const QDBusArgument& operator>>(const QDBusArgument& arg, automation::bus::WireArray& value);
