#include "automation/dbus/WireVariant.h"

#include <QDBusMetaType>
#include <QRegularExpression>
#include <limits>

namespace automation::bus {

QString ToQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QString FormatAutomationError(HRESULT hr, const ErrorInfo& error) {
  return QStringLiteral("hr=%1 scode=%2 arg=%3 source=%4 | %5")
      .arg(QString::fromLatin1(HrText(hr).c_str()), QString::fromLatin1(HrText(error.scode).c_str()))
      .arg(error.argIndex)
      .arg(ToQString(error.source), ToQString(error.description));
}

bool ParseAutomationError(const QString& text, HRESULT& hr, ErrorInfo& error) {
  static const QRegularExpression form(
      QStringLiteral("^hr=0x([0-9A-F]{8}) scode=0x([0-9A-F]{8}) arg=(-?\\d+) source=(.*?) \\| (.*)$"),
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch())
    return false;
  hr = static_cast<HRESULT>(match.captured(1).toUInt(nullptr, 16));
  error.scode = static_cast<HRESULT>(match.captured(2).toUInt(nullptr, 16));
  error.argIndex = match.captured(3).toInt();
  error.source = FromQString(match.captured(4));
  error.description = FromQString(match.captured(5));
  return true;
}

void RegisterWireTypes() {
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
  const Variant& value = input.Deref();
  out.type = static_cast<quint16>(value.type());
  switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
      out.value = QDBusVariant(QString());
      return kOk;
    case VarType::I2:
      out.value = QDBusVariant(QVariant::fromValue<qint16>(value.I2()));
      return kOk;
    case VarType::I4:
      out.value = QDBusVariant(QVariant::fromValue<qint32>(value.I4()));
      return kOk;
    case VarType::R4:
      out.value = QDBusVariant(static_cast<double>(value.R4()));
      return kOk;
    case VarType::R8:
      out.value = QDBusVariant(value.R8());
      return kOk;
    case VarType::Currency:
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
      if (value.Object() && !mapper.ToPath(value.Object(), path))
        return kTypeMismatch;
      out.value = QDBusVariant(QVariant::fromValue(path));
      return kOk;
    }
    case VarType::Array: {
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
    case VarType::Variant:
      break;
  }
  return kBadVarType;
}

HRESULT Decode(const WireValue& wire, ObjectMapper& mapper, Variant& out) {
  const QVariant v = wire.value.variant();
  qint64 integer = 0;
  switch (static_cast<VarType>(wire.type & ~kByRefBit)) {
    case VarType::Empty:
      out = Variant();
      return kOk;
    case VarType::Null:
      out = Variant::Null();
      return kOk;
    case VarType::I2:
      if (!IntegerIn(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), integer))
        return kTypeMismatch;
      out = Variant(static_cast<int16_t>(integer));
      return kOk;
    case VarType::I4:
      if (!IntegerIn(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), integer))
        return kTypeMismatch;
      out = Variant(static_cast<int32_t>(integer));
      return kOk;
    case VarType::Error:
      if (!IntegerIn(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), integer))
        return kTypeMismatch;
      out = Variant::Error(static_cast<HRESULT>(static_cast<uint32_t>(integer)));
      return kOk;
    case VarType::R4:
      if (!IsNumber(v))
        return kTypeMismatch;
      if (!FitsR4(v.toDouble()))
        return kOverflow;
      out = Variant(static_cast<float>(v.toDouble()));
      return kOk;
    case VarType::R8:
      if (!IsNumber(v))
        return kTypeMismatch;
      out = Variant(v.toDouble());
      return kOk;
    case VarType::Date:
      if (!IsNumber(v))
        return kTypeMismatch;
      if (!IsAutomationDate(v.toDouble()))
        return kOverflow;
      out = Variant(Date{v.toDouble()});
      return kOk;
    case VarType::Currency:
      if (!IsInteger(v))
        return kTypeMismatch;
      out = Variant(Currency{v.toLongLong()});
      return kOk;
    case VarType::BStr:
      if (v.metaType().id() != QMetaType::QString)
        return kTypeMismatch;
      out = Variant(FromQString(v.toString()));
      return kOk;
    case VarType::Bool:
      if (v.metaType().id() != QMetaType::Bool)
        return kTypeMismatch;
      out = Variant(v.toBool());
      return kOk;
    case VarType::Dispatch: {
      if (v.metaType() != QMetaType::fromType<QDBusObjectPath>())
        return kTypeMismatch;
      const QDBusObjectPath path = v.value<QDBusObjectPath>();
      out = path.path() == QLatin1String("/") ? Variant(ObjectRef()) : Variant(mapper.FromPath(path));
      return kOk;
    }
    case VarType::Array: {
      if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return kTypeMismatch;
      const QDBusArgument arg = v.value<QDBusArgument>();
      if (arg.currentSignature() != QLatin1String("(a(iu)a(qv))"))
        return kTypeMismatch;
      WireArray wireArray;
      arg >> wireArray;
      std::vector<SafeArray::Bound> bounds;
      quint64 total = wireArray.bounds.isEmpty() ? 0 : 1;
      for (const WireBound& bound : wireArray.bounds) {
        // The upper bound must be an index too.
        if (static_cast<qint64>(bound.lower) + bound.count - 1 > std::numeric_limits<int32_t>::max())
          return kTypeMismatch;
        bounds.push_back({bound.lower, bound.count});
        total *= bound.count;
      }
      if (bounds.size() > 2 || total != static_cast<quint64>(wireArray.elements.size()))
        return kTypeMismatch;
      SafeArray array(bounds);
      for (qsizetype i = 0; i < wireArray.elements.size(); ++i) {
        const HRESULT hr = Decode(wireArray.elements[i], mapper, array.elements()[static_cast<size_t>(i)]);
        if (Failed(hr))
          return hr;
      }
      out = Variant(std::move(array));
      return kOk;
    }
    default:
      return kBadVarType;
  }
}

}  // namespace automation::bus

using automation::bus::WireArray;
using automation::bus::WireBound;
using automation::bus::WireValue;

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

QDBusArgument& operator<<(QDBusArgument& arg, const WireArray& value) {
  arg.beginStructure();
  arg << value.bounds << value.elements;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, WireArray& value) {
  arg.beginStructure();
  arg >> value.bounds >> value.elements;
  arg.endStructure();
  return arg;
}
