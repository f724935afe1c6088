/*
 * Converts a caller's VARIANT arguments into wire Values and back. ToWire unwraps by-reference and
 * VARIANT-in-VARIANT arguments through FromVariant and FromData. FromData maps each VARTYPE onto
 * the nearest wire Type, and FromArray handles SAFEARRAYs by recursing into FromData for each
 * element. FromWire builds fresh VARIANTs that the caller then owns. WriteBack uses FromWire and
 * then VariantChangeTypeEx to store a returned value into the caller's by-reference variable in
 * that variable's own type. One Conversion carries the helper generation and the call's
 * ValueBudget through every level of a single argument.
 */
#include "wine/dll/VariantWire.h"

#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "wine/dll/BridgeObject.h"

namespace bridge {

namespace {

// Arguments larger than the bus carries, as the client library answers them.
constexpr HRESULT kTooLarge = E_INVALIDARG;

// One argument's conversion: the helper its objects must belong to, and what the call's values may
// still number.
struct Conversion {
  // Objects whose own generation differs from this one are refused.
  uint32_t generation;
  // A reference to the call's budget, so every array in every argument of one call draws from the
  // same amount.
  ValueBudget& budget;
};

HRESULT FromData(VARTYPE type, const void* data, Conversion& c, Value& out, int depth);

// A VARIANT's own value (a typed by-reference one's target; a VT_BYREF|VT_VARIANT's variable).
HRESULT FromVariant(const VARIANT& v, Conversion& c, Value& out, int depth) {
  // A VARIANT that points at another VARIANT is followed to its target; a null target is refused
  // with E_INVALIDARG.
  if (v.vt == (VT_BYREF | VT_VARIANT))
    return v.pvarVal ? FromVariant(*v.pvarVal, c, out, depth) : E_INVALIDARG;
  // byref points at the variable itself, so for a by-reference array it is the SAFEARRAY** and
  // FromData reads the array pointer through it, exactly as it does for &v.parray in the by-value
  // case.
  if (v.vt & VT_BYREF)
    return v.byref ? FromData(v.vt & ~VT_BYREF, v.byref, c, out, depth) : E_INVALIDARG;
  if (v.vt & VT_ARRAY)
    return FromData(v.vt, &v.parray, c, out, depth);
  // A DECIMAL overlays the whole VARIANT, including the vt field, so its value does not start
  // where the other union members do.
  if (v.vt == VT_DECIMAL)
    return FromData(VT_DECIMAL, &v.decVal, c, out, depth);
  // &v.bVal is the start of the value union, where every other scalar or pointer member begins.
  return FromData(v.vt, &v.bVal, c, out, depth);
}

template <class T>
T Read(const void* data) {
  T v;
  // Copying bytes instead of dereferencing a cast pointer reads an array element or by-reference
  // target at any offset without alignment or aliasing assumptions.
  std::memcpy(&v, data, sizeof v);
  return v;
}

HRESULT FromObject(IUnknown* object, uint32_t generation, Value& out) {
  out.type = Type::Dispatch;
  if (!object)
    return S_OK;
  BridgeObject* own = nullptr;
  // Only this library's own objects answer IID_IBridgeObject; any other object is refused as a
  // type mismatch.
  if (FAILED(object->QueryInterface(IID_IBridgeObject, reinterpret_cast<void**>(&own))) || !own)
    return DISP_E_TYPEMISMATCH;
  // An object from an earlier helper carries a number that belonged to another table, so it is
  // refused even though its number is still written to out.
  const bool current = own->generation() == generation;
  out.integer = own->number();
  // Balances the reference that QueryInterface added; the generation and number are read before
  // it.
  own->Release();
  return current ? S_OK : DISP_E_TYPEMISMATCH;
}

HRESULT FromArray(VARTYPE element, SAFEARRAY* array, Conversion& c, Value& out, int depth) {
  if (!array) {
    out.type = Type::Empty;  // an array variable that holds no array yet
    return S_OK;
  }
  // Depth grows by one for each level of array nesting, such as an array of variants that holds
  // arrays; past kMaxNesting the argument is refused, so recursion through arrays stays bounded.
  if (depth >= kMaxNesting)
    return DISP_E_TYPEMISMATCH;
  const UINT dims = SafeArrayGetDim(array);
  // Only one- and two-dimensional arrays travel, matching the two bounds FromWire can rebuild.
  if (dims < 1 || dims > 2)
    return DISP_E_TYPEMISMATCH;
  uint64_t total = 1;
  std::vector<Bound> bounds;
  for (UINT d = 1; d <= dims; ++d) {
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, d, &lower)) || FAILED(SafeArrayGetUBound(array, d, &upper)))
      return DISP_E_TYPEMISMATCH;
    // Computed in 64 bits: lower -5 and upper 4 give 10 elements, and any upper below lower gives
    // 0 (an empty dimension).
    const uint32_t count =
        upper >= lower ? static_cast<uint32_t>(static_cast<int64_t>(upper) - lower + 1) : 0;
    bounds.push_back({static_cast<int32_t>(lower), count});
    // The product of the counts, e.g. 3 by 4 gives 12. Two 32-bit counts multiplied fit in 64 bits
    // without overflow.
    total *= count;
  }
  // What the bus could not carry is refused before its elements are read or take memory.
  const bool bytes = element == VT_UI1 && dims == 1;
  if (bytes ? total > kBusArrayBytes : !c.budget.Take(total))
    return kTooLarge;
  if (bytes) {
    out.type = Type::Bytes;
    // Memory is sized only after the size check has passed.
    out.bytes.resize(static_cast<size_t>(total));
  } else {
    out.type = Type::Array;
    out.bounds = std::move(bounds);
    out.elements.resize(static_cast<size_t>(total));
  }
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data)))
    return DISP_E_TYPEMISMATCH;
  HRESULT hr = S_OK;
  if (bytes) {
    if (total > 0)
      std::memcpy(out.bytes.data(), data, static_cast<size_t>(total));
  } else {
    const auto* at = static_cast<const uint8_t*>(data);
    // Elements are read in the SAFEARRAY's storage order, first dimension fastest, striding by
    // cbElements; FromWire refills them in the same order. The first failing element stops the
    // loop and its result is returned.
    for (uint64_t k = 0; k < out.elements.size() && SUCCEEDED(hr); ++k)
      hr = FromData(element, at + k * array->cbElements, c, out.elements[k], depth + 1);
  }
  // Runs after both success and an element failure, so every successful access is paired with an
  // unaccess.
  SafeArrayUnaccessData(array);
  return hr;
}

HRESULT FromData(VARTYPE type, const void* data, Conversion& c, Value& out, int depth) {
  // Resets out so that fields left from an earlier use of the same Value cannot carry over into
  // this one.
  out = Value();
  // The low bits name the element type; data holds the SAFEARRAY pointer.
  if (type & VT_ARRAY)
    return FromArray(type & ~VT_ARRAY, Read<SAFEARRAY*>(data), c, out, depth);
  switch (type) {
    case VT_EMPTY:
      out.type = Type::Empty;
      return S_OK;
    case VT_NULL:
      out.type = Type::Null;
      return S_OK;
    case VT_I2:
      out.type = Type::I2;
      out.integer = Read<SHORT>(data);
      return S_OK;
    // The program has no one-byte types, so VT_I1 and VT_UI1 widen to I2; e.g. a UI1 of 200
    // travels as I2 200.
    case VT_I1:
      out.type = Type::I2;
      out.integer = Read<signed char>(data);
      return S_OK;
    case VT_UI1:
      out.type = Type::I2;
      out.integer = Read<BYTE>(data);
      return S_OK;
    case VT_I4:
    case VT_INT:
      out.type = Type::I4;
      out.integer = Read<LONG>(data);
      return S_OK;
    // A UI2 can reach 65535, beyond the range of I2, so it travels as I4.
    case VT_UI2:
      out.type = Type::I4;
      out.integer = Read<USHORT>(data);
      return S_OK;
    // A UI4 or UINT can reach 4294967295, beyond the range of I4, so it travels as I8.
    case VT_UI4:
    case VT_UINT:
      out.type = Type::I8;
      out.integer = Read<ULONG>(data);
      return S_OK;
    case VT_I8:
      out.type = Type::I8;
      out.integer = Read<LONGLONG>(data);
      return S_OK;
    case VT_UI8: {
      const ULONGLONG v = Read<ULONGLONG>(data);
      // Values above INT64_MAX, e.g. 2^63, cannot be represented as I8 and fail with
      // DISP_E_OVERFLOW.
      if (v > static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max()))
        return DISP_E_OVERFLOW;
      out.type = Type::I8;
      out.integer = static_cast<int64_t>(v);
      return S_OK;
    }
    case VT_R4:
      out.type = Type::R4;
      out.real = Read<float>(data);
      return S_OK;
    case VT_R8:
      out.type = Type::R8;
      out.real = Read<double>(data);
      return S_OK;
    case VT_DATE:
      out.type = Type::Date;
      out.real = Read<DATE>(data);
      return S_OK;
    case VT_CY:
      out.type = Type::Currency;
      // A CY is an int64 scaled by 10000 and travels as that raw integer: 12.34 goes as 123400.
      out.integer = Read<CY>(data).int64;
      return S_OK;
    case VT_BSTR: {
      out.type = Type::BStr;
      const BSTR text = Read<BSTR>(data);
      if (text)
        out.text.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
      return S_OK;
    }
    case VT_DECIMAL: {
      // The program has no decimal: it gets the number's text, which converts to what it declares.
      BSTR text = nullptr;
      DECIMAL number = Read<DECIMAL>(data);
      // LOCALE_INVARIANT keeps '.' as the decimal separator whatever the user's locale, so 1.5
      // becomes "1.5".
      if (FAILED(VarBstrFromDec(&number, LOCALE_INVARIANT, 0, &text)))
        return DISP_E_TYPEMISMATCH;
      out.type = Type::BStr;
      out.text.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
      SysFreeString(text);
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // IUnknown arguments are accepted as well; either kind is resolved to this library's objects
      // through QueryInterface.
      return FromObject(Read<IUnknown*>(data), c.generation, out);
    case VT_ERROR:
      out.type = Type::Error;
      out.integer = Read<SCODE>(data);
      return S_OK;
    case VT_BOOL:
      out.type = Type::Bool;
      // Any nonzero VARIANT_BOOL counts as true and is normalised to 1.
      out.integer = Read<VARIANT_BOOL>(data) != VARIANT_FALSE ? 1 : 0;
      return S_OK;
    case VT_VARIANT:
      // VT_VARIANT reaches this switch as the element type of a variant array; data then points at
      // one VARIANT in the array's storage.
      return FromVariant(*static_cast<const VARIANT*>(data), c, out, depth);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// The size of a by-reference variable of a scalar type.
size_t ScalarSize(VARTYPE type) {
  // The byte count WriteBack copies into a by-reference scalar; 0 marks a type that is not a plain
  // scalar.
  switch (type) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

HRESULT ToWire(const VARIANT& arg, uint32_t generation, ValueBudget& budget, Value& out) {
  Conversion c{generation, budget};
  const HRESULT hr = FromVariant(arg, c, out, 0);
  // Taken from the argument's own vt after conversion, so both VT_BYREF|T and VT_BYREF|VT_VARIANT
  // are marked, even when the conversion failed.
  out.byRef = (arg.vt & VT_BYREF) != 0;
  return hr;
}

HRESULT FromWire(const Value& value, uint32_t generation, VARIANT& out) {
  // out starts as VT_EMPTY, which is the answer for Type::Empty and what every failure path leaves
  // behind.
  VariantInit(&out);
  switch (value.type) {
    case Type::Empty:
      return S_OK;
    case Type::Null:
      out.vt = VT_NULL;
      return S_OK;
    case Type::I2:
      out.vt = VT_I2;
      // The narrowing casts keep the low bits; the values are expected to have been made from
      // these same types on the other side.
      out.iVal = static_cast<SHORT>(value.integer);
      return S_OK;
    case Type::I4:
      out.vt = VT_I4;
      out.lVal = static_cast<LONG>(value.integer);
      return S_OK;
    case Type::R4:
      out.vt = VT_R4;
      out.fltVal = static_cast<float>(value.real);
      return S_OK;
    case Type::R8:
      out.vt = VT_R8;
      out.dblVal = value.real;
      return S_OK;
    case Type::Currency:
      out.vt = VT_CY;
      out.cyVal.int64 = value.integer;
      return S_OK;
    case Type::Date:
      out.vt = VT_DATE;
      out.date = value.real;
      return S_OK;
    case Type::BStr:
      // The explicit length keeps embedded nulls. vt is set only after the allocation succeeds, so
      // a failure leaves out VT_EMPTY.
      out.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.text.data()),
                                      static_cast<UINT>(value.text.size()));
      if (!out.bstrVal)
        return E_OUTOFMEMORY;
      out.vt = VT_BSTR;
      return S_OK;
    case Type::Dispatch:
      out.vt = VT_DISPATCH;
      // Each Dispatch value makes a new object bound to this generation; number 0 becomes a null
      // dispatch.
      out.pdispVal = value.integer != 0
                         ? new BridgeObject(generation, static_cast<uint32_t>(value.integer), nullptr)
                         : nullptr;
      return S_OK;
    case Type::Error:
      out.vt = VT_ERROR;
      out.scode = static_cast<SCODE>(value.integer);
      return S_OK;
    case Type::Bool:
      out.vt = VT_BOOL;
      out.boolVal = value.integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case Type::I8:
      out.vt = VT_I8;
      out.llVal = value.integer;
      return S_OK;
    case Type::Array: {
      if (value.bounds.empty() || value.bounds.size() > 2)
        return DISP_E_TYPEMISMATCH;
      SAFEARRAYBOUND bounds[2];
      for (size_t d = 0; d < value.bounds.size(); ++d)
        bounds[d] = {value.bounds[d].count, value.bounds[d].lower};
      // Always an array of VARIANTs, whatever types the elements hold.
      SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(value.bounds.size()), bounds);
      if (!array)
        return E_OUTOFMEMORY;
      VARIANT* elements = nullptr;
      // SafeArrayCreate zeroes the data, so unfilled elements are VT_EMPTY and SafeArrayDestroy
      // can clear a partly filled array after a failure.
      SafeArrayAccessData(array, reinterpret_cast<void**>(&elements));
      HRESULT hr = S_OK;
      for (size_t k = 0; k < value.elements.size() && SUCCEEDED(hr); ++k)
        hr = FromWire(value.elements[k], generation, elements[k]);
      SafeArrayUnaccessData(array);
      if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return hr;
      }
      out.vt = VT_ARRAY | VT_VARIANT;
      out.parray = array;
      return S_OK;
    }
    case Type::Bytes: {
      // Byte blocks always come back as one-dimensional with lower bound 0, since the wire carries
      // no bounds for them.
      SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(value.bytes.size()));
      if (!array)
        return E_OUTOFMEMORY;
      void* data = nullptr;
      SafeArrayAccessData(array, &data);
      if (!value.bytes.empty())
        std::memcpy(data, value.bytes.data(), value.bytes.size());
      SafeArrayUnaccessData(array);
      out.vt = VT_ARRAY | VT_UI1;
      out.parray = array;
      return S_OK;
    }
  }
  return DISP_E_BADVARTYPE;
}

HRESULT WriteBack(const Value& value, uint32_t generation, VARIANT& arg) {
  if (arg.vt == (VT_BYREF | VT_VARIANT)) {
    VARIANT* target = arg.pvarVal;
    if (!target)
      return E_INVALIDARG;
    // A target that is itself by reference is followed, and the value is converted into that inner
    // variable's type.
    if (target->vt & VT_BYREF)
      return WriteBack(value, generation, *target);
    VARIANT fresh;
    const HRESULT hr = FromWire(value, generation, fresh);
    if (FAILED(hr))
      return hr;
    // Clears the old contents first, then moves fresh's ownership into the target with a plain
    // copy, so fresh is not cleared.
    VariantClear(target);
    *target = fresh;
    return S_OK;
  }
  // A by-value argument or a null reference has nothing to write into, and that counts as success.
  if (!(arg.vt & VT_BYREF) || !arg.byref)
    return S_OK;
  const VARTYPE type = arg.vt & ~VT_BYREF;
  VARIANT fresh;
  // The new value is built before the variable is touched, so a failure leaves the caller's
  // variable unchanged.
  HRESULT hr = FromWire(value, generation, fresh);
  if (FAILED(hr))
    return hr;
  if (type & VT_ARRAY) {
    // Arrays are not converted: only VT_ARRAY|VT_VARIANT or VT_ARRAY|VT_UI1 can match, so a
    // string-array variable gets DISP_E_TYPEMISMATCH.
    if (fresh.vt != type) {
      VariantClear(&fresh);
      return DISP_E_TYPEMISMATCH;
    }
    // The old array is destroyed and fresh's array moves in without clearing fresh.
    if (*arg.pparray)
      SafeArrayDestroy(*arg.pparray);
    *arg.pparray = fresh.parray;
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  // Converts into the variable's type: an I2 of 5 becomes "5" for a VT_BSTR variable, while an I4
  // of 300 into a VT_UI1 variable fails and leaves the variable as it was.
  hr = VariantChangeTypeEx(&converted, &fresh, LOCALE_INVARIANT, 0, type);
  VariantClear(&fresh);
  if (FAILED(hr))
    return hr;
  switch (type) {
    case VT_BSTR:
      // The old string is freed and converted's string moves into the variable.
      SysFreeString(*arg.pbstrVal);
      *arg.pbstrVal = converted.bstrVal;
      return S_OK;
    case VT_DISPATCH:
      if (*arg.ppdispVal)
        (*arg.ppdispVal)->Release();
      *arg.ppdispVal = converted.pdispVal;
      return S_OK;
    case VT_UNKNOWN:
      if (*arg.ppunkVal)
        (*arg.ppunkVal)->Release();
      *arg.ppunkVal = converted.punkVal;
      return S_OK;
    case VT_DECIMAL:
      *arg.pdecVal = converted.decVal;
      return S_OK;
    default: {
      const size_t size = ScalarSize(type);
      if (size == 0) {
        VariantClear(&converted);
        return DISP_E_TYPEMISMATCH;
      }
      // Copies only the variable's width from the start of the union, e.g. 2 bytes for VT_I2;
      // scalars need no clearing afterwards.
      std::memcpy(arg.byref, &converted.bVal, size);
      return S_OK;
    }
  }
}

}  // namespace bridge
