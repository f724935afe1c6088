/*
 * Maps wire Values to the client library's Variants and back on the helper side. ToVariant
 * resolves object numbers through the caller's FindObject and recurses into arrays, stopping at
 * the first failing element. FromVariant reads through references and registers every returned
 * object through KeepObject to get its number.
 */
#include "wine/helper/WireVariants.h"

namespace bridge {

using automation::HRESULT;
using automation::Variant;
using automation::VarType;

HRESULT ToVariant(const Value& value, const FindObject& find, Variant& out) {
  switch (value.type) {
    case Type::Empty:
      out = Variant();
      return automation::kOk;
    case Type::Null:
      out = Variant::Null();
      return automation::kOk;
    case Type::I2:
      // The casts keep the low bits; the library side produced these types from values already in
      // range.
      out = Variant(static_cast<int16_t>(value.integer));
      return automation::kOk;
    case Type::I4:
      out = Variant(static_cast<int32_t>(value.integer));
      return automation::kOk;
    case Type::R4:
      out = Variant(static_cast<float>(value.real));
      return automation::kOk;
    case Type::R8:
      out = Variant(value.real);
      return automation::kOk;
    case Type::Currency:
      out = Variant(automation::Currency{value.integer});
      return automation::kOk;
    case Type::Date:
      out = Variant(automation::Date{value.real});
      return automation::kOk;
    case Type::BStr:
      out = Variant(value.text);
      return automation::kOk;
    case Type::Dispatch: {
      automation::ObjectRef object;
      // Number 0 gives a null object; a number missing from the table is refused as a type
      // mismatch.
      if (value.integer != 0 && !find(static_cast<uint32_t>(value.integer), object))
        return automation::kTypeMismatch;
      out = Variant(std::move(object));
      return automation::kOk;
    }
    case Type::Error:
      out = Variant::Error(static_cast<HRESULT>(value.integer));
      return automation::kOk;
    case Type::Bool:
      out = Variant(value.integer != 0);
      return automation::kOk;
    case Type::I8:
      out = Variant(value.integer);
      return automation::kOk;
    case Type::Array: {
      std::vector<automation::SafeArray::Bound> bounds;
      for (const Bound& bound : value.bounds)
        bounds.push_back({bound.lower, bound.count});
      automation::SafeArray array(std::move(bounds));
      // Bounded by both lengths, so extra wire elements are ignored and missing ones keep what
      // SafeArray constructed them with.
      for (size_t i = 0; i < value.elements.size() && i < array.elements().size(); ++i) {
        const HRESULT hr = ToVariant(value.elements[i], find, array.elements()[i]);
        if (automation::Failed(hr))
          return hr;
      }
      out = Variant(std::move(array));
      return automation::kOk;
    }
    case Type::Bytes:
      // Bytes travel as one block, with no bounds.
      out = Variant(value.bytes);
      return automation::kOk;
  }
  return automation::kBadVarType;
}

Value FromVariant(const Variant& variant, const KeepObject& keep) {
  // A by-reference variant is read through to its variable.
  const Variant& v = variant.Deref();
  Value out;
  // The wire type is the variant type cast directly, so both enums must keep the same numbering
  // for every case below.
  out.type = static_cast<Type>(v.type());
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
    // A bare Variant type has no value of its own and is sent as Empty below.
    case VarType::Variant:
      break;
    case VarType::I2:
      out.integer = v.I2();
      break;
    case VarType::I4:
      out.integer = v.I4();
      break;
    case VarType::R4:
      out.real = v.R4();
      break;
    case VarType::R8:
      out.real = v.R8();
      break;
    case VarType::Currency:
      out.integer = v.Cy().scaled;
      break;
    case VarType::Date:
      out.real = v.DateValue().days;
      break;
    case VarType::BStr:
      out.text = v.BStr();
      break;
    case VarType::Dispatch:
      // A null object gives 0. With BridgeServer's Keep, each non-null object gets a new number,
      // so the same object returned twice travels as two numbers.
      out.integer = v.Object() ? keep(v.Object()) : 0;
      break;
    case VarType::Error:
      out.integer = v.ErrorCode();
      break;
    case VarType::Bool:
      out.integer = v.Bool() ? 1 : 0;
      break;
    case VarType::I8:
      out.integer = v.I8();
      break;
    case VarType::Array:
      for (const automation::SafeArray::Bound& bound : v.Array().bounds())
        out.bounds.push_back({bound.lower, bound.count});
      for (const Variant& element : v.Array().elements())
        out.elements.push_back(FromVariant(element, keep));
      break;
    case VarType::Bytes:
      out.bytes = v.Bytes();
      break;
  }
  if (v.type() == VarType::Variant)
    out.type = Type::Empty;
  return out;
}

}  // namespace bridge
