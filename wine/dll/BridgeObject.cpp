/*
 * Stands for one numbered object held by the helper. Name lookups and calls are turned into
 * request frames and exchanged over the process's single HelperChannel. Replies are parsed back
 * into dispatch ids, results, exception details and values written back into the caller's
 * arguments. Single-name lookups are cached, either for the class or under m_namesLock for this
 * object. Every request carries the generation the object was made under, so once that helper is
 * gone its calls answer RPC_E_DISCONNECTED.
 */
#include "wine/dll/BridgeObject.h"

#include <oleauto.h>

#include <vector>

#include "wine/dll/HelperChannel.h"
#include "wine/dll/ModuleState.h"
#include "wine/dll/NameCache.h"
#include "wine/dll/NoThrow.h"
#include "wine/dll/SectionLock.h"
#include "wine/dll/VariantWire.h"
#include "wine/wire/BridgeWire.h"

namespace bridge {

namespace {

// Arguments past what the wire carries are refused before they go, as the client library refuses
// arguments past what the bus carries.
constexpr HRESULT kTooLarge = E_INVALIDARG;

// An empty text gives a null BSTR, not an allocated empty one; passing the length keeps any
// embedded nulls.
BSTR NewText(const std::u16string& text) {
  return text.empty() ? nullptr
                      : SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                          static_cast<UINT>(text.size()));
}

}  // namespace

BridgeObject::BridgeObject(uint32_t generation, uint32_t number, const ServedClass* served)
    : m_generation(generation), m_number(number), m_served(served) {
  InitializeCriticalSection(&m_namesLock);
  // Each living object holds a module reference, which the destructor gives back, so
  // DllCanUnloadNow answers S_FALSE while any object remains.
  AddModuleReference();
}

BridgeObject::~BridgeObject() {
  DeleteCriticalSection(&m_namesLock);
  ReleaseModuleReference();
}

HRESULT BridgeObject::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // The class's own dispatch IID is answered with the same IDispatch pointer. An object handed out
  // by a call has no m_served, so it answers only the first three IIDs.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID_IBridgeObject) || (m_served && IsEqualIID(riid, m_served->iid))) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG BridgeObject::AddRef() {
  return ++m_refs;
}

ULONG BridgeObject::Release() {
  const ULONG left = --m_refs;
  if (left == 0) {
    // The program's object goes when the helper drops it; nobody waits for that. Without the memory to
    // say so, it goes when the helper ends.
    NoThrow([this] {
      // The release is posted, not exchanged: nothing waits for the helper, and the object is
      // deleted right after.
      HelperChannel::Instance().Post(m_generation, Frame(Request(ReleaseRequest{m_number})));
      return S_OK;
    });
    delete this;
  }
  return left;
}

HRESULT BridgeObject::GetTypeInfoCount(UINT* count) {
  if (!count)
    return E_INVALIDARG;
  *count = 0;
  // A count of zero tells callers to ask for no type information; GetTypeInfo refuses every index
  // to match.
  return S_OK;
}

HRESULT BridgeObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info)
    *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT BridgeObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL))
    return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids)
    return E_INVALIDARG;
  return NoThrow([&] { return Resolve(names, count, ids); });
}

HRESULT BridgeObject::Resolve(LPOLESTR* names, UINT count, DISPID* ids) {
  // One name is looked up where it was kept: the class's names, or this object's own.
  std::wstring key;
  // Only a single name is looked up in a cache. A member name with named-argument names (count
  // above 1) always goes to the helper and is never kept.
  if (count == 1) {
    key = NameKey(names[0]);
    if (m_served && FindClassName(*m_served, key, ids[0]))
      return S_OK;
    if (!m_served) {
      SectionLock lock(m_namesLock);
      auto it = m_names.find(key);
      if (it != m_names.end()) {
        ids[0] = it->second;
        return S_OK;
      }
    }
  }
  NamesRequest request{m_number, {}};
  for (UINT i = 0; i < count; ++i) {
    // A null name is sent as an empty string so the helper still receives count entries.
    const wchar_t* name = names[i] ? names[i] : L"";
    request.names.emplace_back(reinterpret_cast<const char16_t*>(name));
  }
  std::vector<uint8_t> body;
  HRESULT hr = HelperChannel::Instance().Exchange(m_generation, Frame(Request(std::move(request))), body);
  NamesReply reply;
  // A body that does not parse is treated as if the helper had gone.
  if (SUCCEEDED(hr) && !Parse(body.data(), body.size(), reply))
    hr = RPC_E_DISCONNECTED;
  // Every id is written even on failure. For example, with count 3 and a reply of 2 ids, ids[2]
  // becomes DISPID_UNKNOWN and the call returns E_UNEXPECTED.
  for (UINT i = 0; i < count; ++i)
    ids[i] = SUCCEEDED(hr) && i < reply.ids.size() ? reply.ids[i] : DISPID_UNKNOWN;
  if (FAILED(hr))
    return hr;
  if (reply.ids.size() != count)
    return E_UNEXPECTED;
  // Only a successful single-name answer is cached, under the key made from the name before the
  // lookup.
  if (count == 1 && SUCCEEDED(reply.hr)) {
    if (m_served) {
      KeepClassName(*m_served, key, ids[0]);
    } else {
      SectionLock lock(m_namesLock);
      m_names[key] = ids[0];
    }
  }
  return reply.hr;
}

HRESULT BridgeObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT* argError) {
  if (!IsEqualIID(riid, IID_NULL))
    return DISP_E_UNKNOWNINTERFACE;
  DISPPARAMS none{};
  // A missing DISPPARAMS is treated as a call with no arguments.
  if (!params)
    params = &none;
  return NoThrow([&] { return Call(id, flags, params, result, exception, argError); });
}

HRESULT BridgeObject::Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           UINT* argError) {
  if (params->cArgs > 0 && !params->rgvarg)
    return E_INVALIDARG;
  // Named arguments: only the value of a property put, which comes last among the parameters.
  const UINT named = params->cNamedArgs;
  // The only named argument accepted is one DISPID_PROPERTYPUT; any other name, or two named
  // arguments, gives DISP_E_NONAMEDARGS.
  if (named > params->cArgs || named > 1 ||
      (named == 1 && (!params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
    return DISP_E_NONAMEDARGS;
  const UINT positional = params->cArgs - named;
  std::vector<VARIANT*> args;  // in declaration order
  // rgvarg holds arguments last-first, so they are reversed here. Example: cArgs 3, named 1 gives
  // positional 2, so args becomes rgvarg[2], rgvarg[1], and then the put value rgvarg[0].
  for (UINT i = 0; i < positional; ++i)
    args.push_back(&params->rgvarg[params->cArgs - 1 - i]);
  if (named == 1)
    args.push_back(&params->rgvarg[0]);
  // Maps a declared index back to its rgvarg slot for argError. In the example above, 0→2, 1→1,
  // and the put value (2)→0.
  auto position = [&](size_t declared) -> UINT {
    return declared < positional ? params->cArgs - 1 - static_cast<UINT>(declared) : 0;
  };

  InvokeRequest request{m_number, id, flags, {}};
  request.args.resize(args.size());
  ValueBudget budget;
  // The argument count is charged first; the same budget is handed to ToWire for every value, and
  // an exhausted budget is refused as kTooLarge.
  if (!budget.Take(args.size()))
    return kTooLarge;
  for (size_t i = 0; i < args.size(); ++i) {
    const HRESULT hr = ToWire(*args[i], m_generation, budget, request.args[i]);
    if (FAILED(hr)) {
      if (argError)
        *argError = position(i);
      return hr;
    }
  }
  const std::vector<uint8_t> frame = Frame(Request(std::move(request)));
  // The frame's first 4 bytes are its length header, so only the body is held to kMaxFrameBytes.
  if (frame.size() - 4 > kMaxFrameBytes)
    return kTooLarge;
  std::vector<uint8_t> body;
  HRESULT hr = HelperChannel::Instance().Exchange(m_generation, frame, body);
  InvokeReply reply;
  if (SUCCEEDED(hr) && !Parse(body.data(), body.size(), reply))
    hr = RPC_E_DISCONNECTED;
  if (FAILED(hr))
    return hr;
  if (FAILED(reply.hr)) {
    // Error texts are filled only for DISP_E_EXCEPTION and only when the caller passed an
    // EXCEPINFO.
    if (reply.hr == DISP_E_EXCEPTION && exception) {
      *exception = EXCEPINFO{};
      exception->scode = reply.failure.scode;
      exception->bstrSource = NewText(reply.failure.source);
      exception->bstrDescription = NewText(reply.failure.description);
    }
    // The helper's argIndex counts in declaration order; a negative or out-of-range index leaves
    // argError untouched.
    if (reply.failure.argIndex >= 0 && static_cast<size_t>(reply.failure.argIndex) < args.size() && argError)
      *argError = position(static_cast<size_t>(reply.failure.argIndex));
    return reply.hr;
  }
  if (result) {
    // If the result cannot be converted, the call returns before any values are written back.
    hr = FromWire(reply.result, m_generation, *result);
    if (FAILED(hr))
      return hr;
  }
  for (const auto& [index, value] : reply.written) {
    // Values are copied back only into declared arguments; indices past args are ignored.
    if (index < args.size())
      WriteBack(value, m_generation, *args[index]);
  }
  return reply.hr;
}

}  // namespace bridge
