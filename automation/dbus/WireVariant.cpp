/*
 * Converts automation values to and from the (qv) struct that QtDBus carries, estimates their
 * encoded size, and turns error replies into one text and back. Encode recurses through arrays and
 * asks the ObjectMapper for a path for each object. Decode does the reverse and, when given a
 * DecodeBudget, charges each value the same LeafSize and ArrayHeaderSize that the size estimate
 * uses, so estimating and limiting agree. DecodeArguments walks an a(qv) list through Decode and
 * records which arguments were sent by reference. RegisterWireTypes must run before QtDBus streams
 * these types with the operators at the end.
 */
#include "automation/dbus/WireVariant.h"

#include <QDBusMetaType>
#include <QRegularExpression>
#include <limits>

namespace automation::bus {

// Both sides hold UTF-16 code units, so the text is copied unit for unit with no conversion, and
// unpaired surrogates pass through unchanged.
QString ToQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QString FormatAutomationError(HRESULT hr, const ErrorInfo& error) {
  // The two strings, the integer and the last two strings fill %1 to %5 in that order.
  // ParseAutomationError reads the result back only when HrText yields 0x and eight uppercase hex
  // digits.
  return QStringLiteral("hr=%1 scode=%2 arg=%3 source=%4 | %5")
      .arg(QString::fromLatin1(HrText(hr).c_str()), QString::fromLatin1(HrText(error.scode).c_str()))
      .arg(error.argIndex)
      .arg(ToQString(error.source), ToQString(error.description));
}

bool ParseAutomationError(const QString& text, HRESULT& hr, ErrorInfo& error) {
  // Built once. The lazy source group ends at the first " | ", so everything after it, including
  // further separators and line breaks, is the description.
  static const QRegularExpression form(
      QStringLiteral("^hr=0x([0-9A-F]{8}) scode=0x([0-9A-F]{8}) arg=(-?\\d+) source=(.*?) \\| (.*)$"),
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch())
    return false;
  // Each hex group has exactly eight digits, so toUInt cannot overflow here.
  hr = static_cast<HRESULT>(match.captured(1).toUInt(nullptr, 16));
  error.scode = static_cast<HRESULT>(match.captured(2).toUInt(nullptr, 16));
  error.argIndex = match.captured(3).toInt();
  error.source = FromQString(match.captured(4));
  error.description = FromQString(match.captured(5));
  return true;
}

void RegisterWireTypes() {
  // The static is initialised once, and thread-safely, so repeated calls register nothing again.
  static const bool done = [] {
    qDBusRegisterMetaType<WireValue>();
    qDBusRegisterMetaType<WireBound>();
    qDBusRegisterMetaType<WireArray>();
    qDBusRegisterMetaType<WireValueList>();
    qDBusRegisterMetaType<QList<WireBound>>();
    qDBusRegisterMetaType<WireRefMap>();
    return true;
  }();
  (void)done;
}

namespace {

// These are the integer types a D-Bus payload can arrive as. The D-Bus byte arrives as UChar, and
// Bool and Double do not count as integers.
bool IsInteger(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool IsNumber(const QVariant& v) {
  return IsInteger(v) || v.metaType().id() == QMetaType::Double;
}

// An unsigned 64-bit value above `high` is refused before toLongLong. Without this, 2^64-1 would
// become -1 and pass the int32 range of I4.
bool IntegerIn(const QVariant& v, qint64 low, qint64 high, qint64& out) {
  if (!IsInteger(v))
    return false;
  if (v.metaType().id() == QMetaType::ULongLong && v.toULongLong() > static_cast<quint64>(high))
    return false;
  out = v.toLongLong();
  return out >= low && out <= high;
}

}  // namespace

HRESULT Encode(const Variant& input, ObjectMapper& mapper, WireValue& out) {
  // A by-reference value is encoded as its target. The type number is set before the switch, so it
  // is already in `out` even when encoding fails.
  const Variant& value = input.Deref();
  out.type = static_cast<quint16>(value.type());
  switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
      // Empty and Null both carry an empty string, and only the type number tells them apart.
      out.value = QDBusVariant(QString());
      return kOk;
    case VarType::I2:
      out.value = QDBusVariant(QVariant::fromValue<qint16>(value.I2()));
      return kOk;
    case VarType::I4:
      out.value = QDBusVariant(QVariant::fromValue<qint32>(value.I4()));
      return kOk;
    case VarType::I8:
      out.value = QDBusVariant(QVariant::fromValue<qint64>(value.I8()));
      return kOk;
    case VarType::R4:
      // D-Bus has no single-precision type, so R4 widens to a double.
      out.value = QDBusVariant(static_cast<double>(value.R4()));
      return kOk;
    case VarType::R8:
      out.value = QDBusVariant(value.R8());
      return kOk;
    case VarType::Currency:
      // Currency travels as its scaled 64-bit integer and Date as its day count.
      out.value = QDBusVariant(QVariant::fromValue<qint64>(value.Cy().scaled));
      return kOk;
    case VarType::Date:
      out.value = QDBusVariant(value.DateValue().days);
      return kOk;
    case VarType::BStr:
      out.value = QDBusVariant(ToQString(value.BStr()));
      return kOk;
    case VarType::Bool:
      out.value = QDBusVariant(value.Bool());
      return kOk;
    case VarType::Error:
      out.value = QDBusVariant(QVariant::fromValue<qint32>(value.ErrorCode()));
      return kOk;
    case VarType::Dispatch: {
      QDBusObjectPath path(QStringLiteral("/"));
      // A null object travels as "/", which Decode maps back to a null reference. An object the
      // mapper will not hand out fails the whole value.
      if (value.Object() && !mapper.ToPath(value.Object(), path))
        return kTypeMismatch;
      out.value = QDBusVariant(QVariant::fromValue(path));
      return kOk;
    }
    case VarType::Array: {
      // The bounds travel as (lower, count) pairs. Elements are encoded recursively, and the first
      // failing element fails the array with `out.value` untouched.
      const SafeArray& array = value.Array();
      WireArray wire;
      for (const SafeArray::Bound& bound : array.bounds())
        wire.bounds.append({bound.lower, bound.count});
      for (const Variant& element : array.elements()) {
        WireValue encoded;
        const HRESULT hr = Encode(element, mapper, encoded);
        if (Failed(hr))
          return hr;
        wire.elements.append(encoded);
      }
      out.value = QDBusVariant(QVariant::fromValue(wire));
      return kOk;
    }
    case VarType::Bytes: {
      const std::vector<uint8_t>& bytes = value.Bytes();
      out.value = QDBusVariant(
          QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
      return kOk;
    }
    case VarType::Variant:
      // A Variant type number, like any type not listed above, has no wire form and reaches
      // kBadVarType.
      break;
  }
  return kBadVarType;
}

namespace {

// Bytes of a text in UTF-8, as the bus carries it (an unpaired surrogate becomes U+FFFD).
uint64_t Utf8Length(const std::u16string& text) {
  // Counts UTF-8 bytes per UTF-16 unit, so "aé€" gives 1+2+3 = 6. A high surrogate followed by a
  // low one counts 4 and skips the low one. A lone surrogate counts 3, the size of U+FFFD.
  uint64_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] < 0xE000) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

// (qv) around a payload: up to 7 bytes to align the struct, the type number, the variant's
// signature (at most "(a(iu)a(qv))" with its length and end), up to 7 bytes to align the payload.
constexpr uint64_t kValueOverhead = 32;
// An object path of this server or of the session that sent it.
constexpr uint64_t kPathBound = 264;

// The encoded size of a value that is not an array.
uint64_t LeafSize(const Variant& value) {
  // Text adds 5 for its 4-byte length and trailing nul, so "héllo" costs 32+5+6 = 43. Bytes add 4
  // for the length, and every other value adds 8, the widest fixed-size payload.
  switch (value.type()) {
    case VarType::BStr:
      return kValueOverhead + 5 + Utf8Length(value.BStr());
    case VarType::Bytes:
      return kValueOverhead + 4 + value.Bytes().size();
    case VarType::Dispatch:
      return kValueOverhead + kPathBound;
    default:
      return kValueOverhead + 8;
  }
}

// Struct start and the two array lengths with their padding, then one (iu) per dimension.
uint64_t ArrayHeaderSize(size_t dimensions) {
  // Only the header is counted, and the caller adds the elements; two dimensions give 32+24+16 =
  // 72.
  return kValueOverhead + 24 + 8 * static_cast<uint64_t>(dimensions);
}

uint64_t EncodedSizeAt(const Variant& input, int nesting) {
  const Variant& value = input.Deref();
  if (value.type() != VarType::Array)
    return LeafSize(value);
  // The outermost array is at nesting 0, so up to eight arrays may nest. A ninth gives kNoFit,
  // which every level above passes on unchanged.
  if (nesting >= kMaxArrayNesting)
    return kNoFit;
  const SafeArray& array = value.Array();
  uint64_t total = ArrayHeaderSize(array.dimensions());
  for (const Variant& element : array.elements()) {
    const uint64_t size = EncodedSizeAt(element, nesting + 1);
    // kNoFit is checked before the addition, so it is never summed into a total that wraps around.
    if (size == kNoFit)
      return kNoFit;
    total += size;
  }
  return total;
}

// A container of a QDBusArgument being read, closed however the reading ends: one left open keeps
// QtDBus's reader for it, and with that the whole message, alive for good.
class OpenContainer {
 public:
  enum Kind {
    kArray,
    kStructure
  };
  OpenContainer(const QDBusArgument& arg, Kind kind) : m_arg(arg), m_kind(kind) {
    if (m_kind == kArray)
      m_arg.beginArray();
    else
      m_arg.beginStructure();
  }
  ~OpenContainer() {
    if (m_kind == kArray)
      m_arg.endArray();
    else
      m_arg.endStructure();
  }
  OpenContainer(const OpenContainer&) = delete;
  OpenContainer& operator=(const OpenContainer&) = delete;

 private:
  // The reference must outlive the guard. Each guard is declared after the argument it reads, so
  // it closes before that argument is destroyed.
  const QDBusArgument& m_arg;
  Kind m_kind;
};

HRESULT ReadBounds(const QDBusArgument& arg, std::vector<SafeArray::Bound>& bounds) {
  OpenContainer list(arg, OpenContainer::kArray);
  while (!arg.atEnd()) {
    if (bounds.size() == 2)
      return kTypeMismatch;  // one or two dimensions only; the rest is not read
    WireBound bound;
    arg >> bound;
    // The upper bound must be an index too.
    if (static_cast<qint64>(bound.lower) + bound.count - 1 > std::numeric_limits<int32_t>::max())
      return kTypeMismatch;
    bounds.push_back({bound.lower, bound.count});
  }
  // An empty bounds list means zero dimensions, which has no wire form. A count of 0 is accepted,
  // and its upper bound is lower-1.
  return bounds.empty() ? kTypeMismatch : kOk;
}

// `total` is the product of the counts, for example exactly 6 for bounds (0,2),(1,3). An extra
// element is refused before it is read and a short list after the loop. Nested arrays recurse
// through Decode into DecodeArray and draw on the same budget.
HRESULT ReadElements(const QDBusArgument& arg, uint64_t total, ObjectMapper& mapper, DecodeBudget* budget,
                     std::vector<Variant>& elements) {
  OpenContainer list(arg, OpenContainer::kArray);
  while (!arg.atEnd()) {
    if (elements.size() == total)
      return kTypeMismatch;
    WireValue element;
    arg >> element;
    Variant decoded;
    const HRESULT hr = Decode(element, mapper, decoded, budget);
    if (Failed(hr))
      return hr;
    elements.push_back(std::move(decoded));
  }
  return elements.size() == total ? kOk : kTypeMismatch;
}

HRESULT DecodeArray(const QVariant& v, ObjectMapper& mapper, Variant& out, DecodeBudget* budget) {
  if (v.metaType() != QMetaType::fromType<QDBusArgument>())
    return kTypeMismatch;
  const QDBusArgument arg = v.value<QDBusArgument>();
  // The signature is checked before any container is opened, so a payload of another shape is
  // refused without reading it.
  if (arg.currentSignature() != QLatin1String("(a(iu)a(qv))"))
    return kTypeMismatch;
  OpenContainer structure(arg, OpenContainer::kStructure);
  std::vector<SafeArray::Bound> bounds;
  HRESULT hr = ReadBounds(arg, bounds);
  if (Failed(hr))
    return hr;
  // The header is charged before any element, so a declared shape with few or no elements still
  // costs its header.
  if (budget && !budget->Take(ArrayHeaderSize(bounds.size())))
    return kInvalidArg;
  // At most two 32-bit counts, so the product is below 2^64 and cannot overflow.
  uint64_t total = 1;
  for (const SafeArray::Bound& bound : bounds)
    total *= bound.count;
  std::vector<Variant> elements;
  hr = ReadElements(arg, total, mapper, budget, elements);
  if (Failed(hr))
    return hr;
  SafeArray array(std::move(bounds));
  // The swap moves the decoded elements in without copying them. ReadElements has already checked
  // that there are exactly `total` of them.
  array.elements().swap(elements);
  out = Variant(std::move(array));
  return kOk;
}

}  // namespace

uint64_t EncodedSize(const Variant& value) {
  return EncodedSizeAt(value, 0);
}

// Two values of 40 bytes each give 1024 + 56 + 56 = 1136. Any value that does not fit makes the
// whole message kNoFit.
uint64_t EncodedMessageSize(const std::vector<const Variant*>& values) {
  // Fixed header, reply serial, signature and the two bus names at their longest; each value then
  // sits in a dictionary entry or struct of its own (8 bytes of alignment and key at most).
  uint64_t total = 1024;
  for (const Variant* value : values) {
    const uint64_t size = EncodedSize(*value);
    if (size == kNoFit)
      return kNoFit;
    total += 16 + size;
  }
  return total;
}

HRESULT Decode(const WireValue& wire, ObjectMapper& mapper, Variant& out, DecodeBudget* budget) {
  const QVariant v = wire.value.variant();
  // Only the type is stripped of the by-reference bit, and DecodeArguments reads that bit from
  // `wire.type` itself.
  const auto type = static_cast<VarType>(wire.type & ~kByRefBit);
  if (type == VarType::Array)
    return DecodeArray(v, mapper, out, budget);
  // The text length is counted in UTF-16 units against the per-text limit. A payload of the wrong
  // D-Bus type skips this check and fails in the switch.
  if (type == VarType::BStr && budget && v.metaType().id() == QMetaType::QString &&
      static_cast<uint64_t>(v.toString().size()) > budget->textLength())
    return kInvalidArg;  // refused before it is copied
  if (type == VarType::Bytes && budget && v.metaType().id() == QMetaType::QByteArray &&
      static_cast<uint64_t>(v.toByteArray().size()) > budget->left())
    return kInvalidArg;  // the same
  qint64 integer = 0;
  switch (type) {
    case VarType::Empty:
      out = Variant();
      break;
    case VarType::Null:
      out = Variant::Null();
      break;
    case VarType::I2:
      if (!IntegerIn(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), integer))
        return kTypeMismatch;
      out = Variant(static_cast<int16_t>(integer));
      break;
    case VarType::I4:
      if (!IntegerIn(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), integer))
        return kTypeMismatch;
      out = Variant(static_cast<int32_t>(integer));
      break;
    case VarType::I8:
      if (!IntegerIn(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), integer))
        return kTypeMismatch;
      out = Variant(static_cast<int64_t>(integer));
      break;
    case VarType::Error:
      // Both the signed and the unsigned 32-bit form of a code are accepted, and the cast through
      // uint32 keeps the same bits either way.
      if (!IntegerIn(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), integer))
        return kTypeMismatch;
      out = Variant::Error(static_cast<HRESULT>(static_cast<uint32_t>(integer)));
      break;
    case VarType::R4:
      if (!IsNumber(v))
        return kTypeMismatch;
      if (!FitsR4(v.toDouble()))
        return kOverflow;
      out = Variant(static_cast<float>(v.toDouble()));
      break;
    case VarType::R8:
      if (!IsNumber(v))
        return kTypeMismatch;
      out = Variant(v.toDouble());
      break;
    case VarType::Date:
      if (!IsNumber(v))
        return kTypeMismatch;
      if (!IsAutomationDate(v.toDouble()))
        return kOverflow;
      out = Variant(Date{v.toDouble()});
      break;
    case VarType::Currency:
      if (!IsInteger(v))
        return kTypeMismatch;
      out = Variant(Currency{v.toLongLong()});
      break;
    case VarType::BStr:
      if (v.metaType().id() != QMetaType::QString)
        return kTypeMismatch;
      out = Variant(FromQString(v.toString()));
      break;
    case VarType::Bool:
      if (v.metaType().id() != QMetaType::Bool)
        return kTypeMismatch;
      out = Variant(v.toBool());
      break;
    case VarType::Bytes: {
      if (v.metaType().id() != QMetaType::QByteArray)
        return kTypeMismatch;
      const QByteArray bytes = v.toByteArray();
      out = Variant(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      break;
    }
    case VarType::Dispatch: {
      if (v.metaType() != QMetaType::fromType<QDBusObjectPath>())
        return kTypeMismatch;
      const QDBusObjectPath path = v.value<QDBusObjectPath>();
      // Any path but "/" is handed to the mapper, and its result is stored as it comes.
      out = path.path() == QLatin1String("/") ? Variant(ObjectRef()) : Variant(mapper.FromPath(path));
      break;
    }
    default:
      return kBadVarType;
  }
  // The decoded value is charged by its own LeafSize, so a text costs its UTF-8 length. `out` is
  // already assigned when this charge fails.
  if (budget && !budget->Take(LeafSize(out)))
    return kInvalidArg;
  return kOk;
}

HRESULT DecodeArguments(const QDBusArgument& list, ObjectMapper& mapper, DecodeBudget& budget,
                        std::vector<Variant>& values, std::vector<bool>& byRef, int32_t& failedIndex) {
  // `values` and `byRef` start empty and grow together, so they stay the same length.
  values.clear();
  byRef.clear();
  OpenContainer open(list, OpenContainer::kArray);
  while (!list.atEnd()) {
    // Set before each read, so on failure it names the argument at fault; it becomes -1 only after
    // the whole list is read.
    failedIndex = static_cast<int32_t>(values.size());
    WireValue wire;
    list >> wire;
    Variant value;
    const HRESULT hr = Decode(wire, mapper, value, &budget);
    if (Failed(hr))
      return hr;
    values.push_back(std::move(value));
    byRef.push_back((wire.type & kByRefBit) != 0);
  }
  failedIndex = -1;
  return kOk;
}

}  // namespace automation::bus

using automation::bus::WireArray;
using automation::bus::WireBound;
using automation::bus::WireValue;

// Streams WireValue as the struct (qv): the type number, then the variant.
QDBusArgument& operator<<(QDBusArgument& arg, const WireValue& value) {
  arg.beginStructure();
  arg << value.type << value.value;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, WireValue& value) {
  arg.beginStructure();
  arg >> value.type >> value.value;
  arg.endStructure();
  return arg;
}

// Streams WireBound as the struct (iu), in the same order DecodeArray's signature check expects.
QDBusArgument& operator<<(QDBusArgument& arg, const WireBound& value) {
  arg.beginStructure();
  arg << value.lower << value.count;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, WireBound& value) {
  arg.beginStructure();
  arg >> value.lower >> value.count;
  arg.endStructure();
  return arg;
}

// WireArray streams as (a(iu)a(qv)), the signature DecodeArray checks before reading.
QDBusArgument& operator<<(QDBusArgument& arg, const WireArray& value) {
  arg.beginStructure();
  arg << value.bounds << value.elements;
  arg.endStructure();
  return arg;
}

// Reads mirror the write order field for field, so a value written here reads back the same.
const QDBusArgument& operator>>(const QDBusArgument& arg, WireArray& value) {
  arg.beginStructure();
  arg >> value.bounds >> value.elements;
  arg.endStructure();
  return arg;
}
