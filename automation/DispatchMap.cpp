/*
 * Builds the member table of an automation class and runs calls against it. Find and Resolve scan
 * the entries in order, so the first match by id or name wins. Invoke picks the entry, and
 * PrepareArgs checks the count, converts each argument to its declared type and fills omitted
 * optional ones with ZeroValue before the member runs; by-reference arguments are then copied back
 * and the result converted to the declared type.
 */
#include "automation/DispatchMap.h"

#include "automation/AutomationObject.h"
#include "platform/text/Text.h"

namespace automation {

namespace {

// The zero value of a declared type, given to an omitted optional parameter.
Variant ZeroValue(VarType type) {
  switch (type) {
    case VarType::I2:
      return Variant(int16_t{0});
    case VarType::I4:
      return Variant(int32_t{0});
    case VarType::I8:
      return Variant(int64_t{0});
    case VarType::R4:
      return Variant(0.0f);
    case VarType::R8:
      return Variant(0.0);
    case VarType::Currency:
      return Variant(Currency{});
    case VarType::Date:
      return Variant(Date{});
    case VarType::BStr:
      return Variant(std::u16string());
    case VarType::Bool:
      return Variant(false);
    case VarType::Dispatch:
      return Variant(ObjectRef());
    case VarType::Bytes:
      return Variant(std::vector<uint8_t>());
    default:
      return Variant::Missing();  // an omitted Variant parameter stays recognisably missing
  }
}

HRESULT Convert(const Variant& value, VarType to, size_t index, Variant& out, ErrorInfo& error) {
  const HRESULT hr = value.ChangeType(to, out);
  // Only a failed conversion records the index of the argument.
  if (Failed(hr))
    error.argIndex = static_cast<int32_t>(index);
  return hr;
}

}  // namespace

bool NameEquals(std::u16string_view a, std::u16string_view b) {
  // UTF-16 code units are compared one by one, so names of different length never match.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (plat::AsciiFold(a[i]) != plat::AsciiFold(b[i]))
      return false;
  }
  return true;
}

DispatchMap& DispatchMap::Add(DispatchEntry entry) {
  if (entry.id == kUnknownDispId)
    entry.id = static_cast<DispId>(m_entries.size() + 1);
  m_entries.push_back(std::move(entry));
  return *this;
}

DispatchMap& DispatchMap::Method(std::u16string name, std::vector<ParamSpec> params, VarType result,
                                 DispatchEntry::Call call, size_t optionalCount) {
  DispatchEntry entry;
  entry.name = std::move(name);
  entry.kind = DispatchEntry::Kind::Method;
  entry.params = std::move(params);
  entry.optionalCount = optionalCount;
  entry.result = result;
  entry.call = std::move(call);
  return Add(std::move(entry));
}

DispatchMap& DispatchMap::Property(std::u16string name, VarType type, DispatchEntry::Call get,
                                   DispatchEntry::Put put) {
  DispatchEntry entry;
  entry.name = std::move(name);
  entry.kind = DispatchEntry::Kind::Property;
  entry.result = type;
  entry.call = std::move(get);
  entry.put = std::move(put);
  return Add(std::move(entry));
}

DispId DispatchMap::Resolve(std::u16string_view name) const {
  for (const DispatchEntry& entry : m_entries) {
    if (NameEquals(entry.name, name))
      return entry.id;
  }
  return kUnknownDispId;
}

const DispatchEntry* DispatchMap::Find(DispId id) const {
  for (const DispatchEntry& entry : m_entries) {
    if (entry.id == id)
      return &entry;
  }
  return nullptr;
}

HRESULT DispatchMap::PrepareArgs(const DispatchEntry& entry, std::vector<Variant>& args, size_t count,
                                 std::vector<Variant>& prepared, ErrorInfo& error) const {
  const size_t declared = entry.params.size();
  // Three declared with one optional need two; an optionalCount above the number of parameters
  // needs none.
  const size_t required = declared - std::min(entry.optionalCount, declared);
  // More arguments than declared parameters fail before any conversion.
  if (count > declared)
    return kBadParamCount;
  prepared.clear();
  prepared.reserve(declared);
  for (size_t i = 0; i < declared; ++i) {
    const ParamSpec& param = entry.params[i];
    // A parameter counts as omitted when the caller sent too few arguments or passed one marked
    // missing.
    const bool omitted = i >= count || args[i].IsMissing();
    if (omitted) {
      if (i < required) {
        error.argIndex = static_cast<int32_t>(i);
        // Declared three, one optional, called with one: i = 1 is required, so argIndex 1 and
        // kBadParamCount; an explicit missing value there gives kParamNotOptional.
        return i >= count ? kBadParamCount : kParamNotOptional;
      }
      prepared.push_back(ZeroValue(param.type));
      continue;
    }
    Variant converted;
    const HRESULT hr = Convert(args[i], param.type, i, converted, error);
    if (Failed(hr))
      return hr;
    prepared.push_back(std::move(converted));
  }
  return kOk;
}

HRESULT DispatchMap::Invoke(AutomationObject& self, DispId id, uint16_t flags, std::vector<Variant>& args,
                            Variant& result, ErrorInfo& error) const {
  const DispatchEntry* entry = Find(id);
  if (!entry)
    return kMemberNotFound;
  result = Variant();
  // Put and PutRef both take the property-put path.
  const bool put = (flags & (kPropertyPut | kPropertyPutRef)) != 0;

  if (put) {
    if (entry->kind != DispatchEntry::Kind::Property)
      return kMemberNotFound;
    if (!entry->put) {
      // Read-only property: the caller gets the automation error for an unsupported put.
      error.scode = kSetNotSupported;
      error.source = self.ClassName() + u"::" + entry->name;
      error.description = u"Set not supported (read-only property)";
      return kException;
    }
    // A put carries the new value as its last argument; the ones before it are the property's
    // index arguments.
    if (args.empty())
      return kParamNotOptional;
    std::vector<Variant> indexes(args.begin(), args.end() - 1);
    std::vector<Variant> prepared;
    HRESULT hr = PrepareArgs(*entry, indexes, indexes.size(), prepared, error);
    if (Failed(hr))
      return hr;
    Variant value;
    // The value is converted to the property's type, and a failure reports the last position as
    // argIndex.
    hr = Convert(args.back(), entry->result, args.size() - 1, value, error);
    if (Failed(hr))
      return hr;
    DispatchArgs call(std::move(prepared));
    entry->put(self, call, value);
    return kOk;
  }

  // A method read as a property and a property called as a method both run, as late-bound
  // callers send either flag (or both) for `x = obj.Member`.
  if ((flags & (kMethod | kPropertyGet)) == 0)
    return kMemberNotFound;

  std::vector<Variant> prepared;
  // A get or method call takes every argument as a parameter.
  HRESULT hr = PrepareArgs(*entry, args, args.size(), prepared, error);
  if (Failed(hr))
    return hr;
  DispatchArgs call(std::move(prepared));
  Variant value = entry->call(self, call);

  // Write back the by-reference parameters into the caller's variables.
  for (size_t i = 0; i < entry->params.size() && i < args.size(); ++i) {
    // Write-back happens only where the parameter is declared by reference and the caller passed a
    // reference; call[i] holds the converted value, or what the member assigned through Ref.
    if (entry->params[i].byRef && args[i].IsByRef())
      args[i].Deref() = call[i];
  }
  // A member declared without result leaves result empty whatever its body returned.
  if (entry->result == VarType::Empty)
    return kOk;
  // A failing result conversion returns its own code directly, not kException.
  hr = value.ChangeType(entry->result, result);
  if (Failed(hr)) {
    error.source = self.ClassName() + u"::" + entry->name;
    error.description = u"result has no form of the declared type";
    return hr;
  }
  return kOk;
}

}  // namespace automation
