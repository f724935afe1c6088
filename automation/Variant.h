#pragma once
// The automation value: what travels as an argument, a result or a property value. It mirrors the
// VARIANT types that automation callers use, including Booleans as -1/0, arrays with bounds,
// 64-bit integers and byte arrays (the form of long binary database fields), and arguments passed by
// reference so that a member can write back into the caller's variable.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "automation/HResult.h"
#include "automation/ObjectRef.h"

namespace automation {

enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  Currency = 6,
  Date = 7,
  BStr = 8,
  Dispatch = 9,
  Error = 10,
  Bool = 11,
  Variant = 12,  // as a declared type: any value, taken as it comes
  I8 = 20,
  Array = 0x2000 | 12,  // array of variants
  Bytes = 0x2000 | 17,  // array of bytes from index 0: a long binary value, never a text
};

const char* VarTypeName(VarType type);

// Currency: a fixed-point number with four decimals, held as value * 10000.
struct Currency {
  int64_t scaled = 0;
  friend bool operator==(const Currency&, const Currency&) = default;
};

// Date: days since 30 December 1899, the fraction being the time of day.
inline constexpr double kFirstAutomationDay = -657434;  // 0100-01-01
inline constexpr double kLastAutomationDay = 2958465;   // 9999-12-31
// Whether `days` is a date automation callers can hold: finite and within the years 100 to 9999.
// Conversions refuse any other value with kOverflow.
bool IsAutomationDate(double days);
// Whether `value` fits a single-precision float (infinities and NaN pass, as in ChangeType).
bool FitsR4(double value);

struct Date {
  double days = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

class Variant;

// A one- or two-dimensional array with lower bounds per dimension. Elements are stored with the
// first index varying fastest, as automation arrays are.
class SafeArray {
 public:
  struct Bound {
    int32_t lower = 0;
    uint32_t count = 0;
    friend bool operator==(const Bound&, const Bound&) = default;
  };

  SafeArray() = default;
  explicit SafeArray(std::vector<Bound> bounds);  // elements start Empty

  const std::vector<Bound>& bounds() const { return m_bounds; }
  size_t dimensions() const { return m_bounds.size(); }
  int32_t LowerBound(size_t dimension) const;  // dimension counts from 0
  int32_t UpperBound(size_t dimension) const;

  // Element access by indexes within the bounds; throws std::out_of_range otherwise.
  const Variant& At(const std::vector<int32_t>& indexes) const;
  Variant& At(const std::vector<int32_t>& indexes);

  const std::vector<Variant>& elements() const { return m_elements; }
  std::vector<Variant>& elements() { return m_elements; }

  friend bool operator==(const SafeArray&, const SafeArray&);

 private:
  size_t Offset(const std::vector<int32_t>& indexes) const;
  std::vector<Bound> m_bounds;
  std::vector<Variant> m_elements;
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(int16_t value) : m_type(VarType::I2), m_value(value) {}
  Variant(int32_t value) : m_type(VarType::I4), m_value(value) {}
  Variant(int64_t value) : m_type(VarType::I8), m_value(value) {}
  Variant(float value) : m_type(VarType::R4), m_value(value) {}
  Variant(double value) : m_type(VarType::R8), m_value(value) {}
  Variant(Currency value) : m_type(VarType::Currency), m_value(value) {}
  Variant(Date value) : m_type(VarType::Date), m_value(value) {}
  Variant(std::u16string value) : m_type(VarType::BStr), m_value(std::move(value)) {}
  Variant(const char16_t* value) : Variant(std::u16string(value)) {}
  Variant(bool value) : m_type(VarType::Bool), m_value(value) {}
  Variant(ObjectRef object) : m_type(VarType::Dispatch), m_value(std::move(object)) {}
  Variant(SafeArray array);
  Variant(std::vector<uint8_t> bytes);

  static Variant Null();
  static Variant Error(HRESULT scode);
  // An optional argument the caller left out (an Error holding kParamNotFound).
  static Variant Missing() { return Error(kParamNotFound); }
  // An argument passed by reference: the member reads and writes `target`, which must outlive the call.
  static Variant Ref(Variant* target);

  VarType type() const { return Deref().m_type; }
  bool IsByRef() const { return std::holds_alternative<Variant*>(m_value); }
  bool IsMissing() const;
  // The referenced variable of a by-reference variant, else this variant itself.
  Variant& Deref();
  const Variant& Deref() const;

  // Typed reads of a value of exactly that type (the by-reference target is followed);
  // they throw std::bad_variant_access for another type.
  int16_t I2() const { return std::get<int16_t>(Deref().m_value); }
  int32_t I4() const { return std::get<int32_t>(Deref().m_value); }
  int64_t I8() const { return std::get<int64_t>(Deref().m_value); }
  float R4() const { return std::get<float>(Deref().m_value); }
  double R8() const { return std::get<double>(Deref().m_value); }
  Currency Cy() const { return std::get<Currency>(Deref().m_value); }
  Date DateValue() const { return std::get<Date>(Deref().m_value); }
  const std::u16string& BStr() const { return std::get<std::u16string>(Deref().m_value); }
  bool Bool() const { return std::get<bool>(Deref().m_value); }
  const ObjectRef& Object() const { return std::get<ObjectRef>(Deref().m_value); }
  HRESULT ErrorCode() const { return std::get<ErrorValue>(Deref().m_value).scode; }
  const SafeArray& Array() const { return *std::get<std::shared_ptr<SafeArray>>(Deref().m_value); }
  SafeArray& MutableArray();  // copies a shared array first
  const std::vector<uint8_t>& Bytes() const {
    return *std::get<std::shared_ptr<const std::vector<uint8_t>>>(Deref().m_value);
  }

  // Coerces the value (by-reference followed) to `to` with the automation conversion rules.
  // Returns kTypeMismatch or kOverflow when the value has no such form. VarType::Variant copies.
  // Integers convert to and from I8 exactly; a byte array converts to nothing else, and nothing
  // else to one (its bytes are no text).
  HRESULT ChangeType(VarType to, Variant& out) const;

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct NullValue {
    friend bool operator==(NullValue, NullValue) { return true; }
  };
  struct ErrorValue {
    HRESULT scode;
    friend bool operator==(ErrorValue, ErrorValue) = default;
  };
  using Storage = std::variant<std::monostate, NullValue, int16_t, int32_t, float, double, Currency, Date,
                               std::u16string, bool, ObjectRef, ErrorValue, std::shared_ptr<SafeArray>,
                               Variant*, int64_t, std::shared_ptr<const std::vector<uint8_t>>>;

  Variant(VarType type, Storage value) : m_type(type), m_value(std::move(value)) {}

  VarType m_type = VarType::Empty;
  Storage m_value;
};

}  // namespace automation
