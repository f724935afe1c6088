/*
 * The class object for one served class. Each CreateInstance asks the helper, opened or started
 * through HelperChannel::Open, to create the class by its CLSID string. The returned object number
 * is wrapped in a BridgeObject tagged with that helper's generation. The factory and LockServer
 * both hold module references.
 */
#include "wine/dll/ClassFactory.h"

#include <objbase.h>

#include <vector>

#include "wine/dll/BridgeObject.h"
#include "wine/dll/HelperChannel.h"
#include "wine/dll/ModuleState.h"
#include "wine/dll/NoThrow.h"
#include "wine/wire/BridgeWire.h"

namespace bridge {

ClassFactory::ClassFactory(const ServedClass& served) : m_served(served) {
  AddModuleReference();
}

ClassFactory::~ClassFactory() {
  ReleaseModuleReference();
}

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() {
  return ++m_refs;
}

ULONG ClassFactory::Release() {
  const ULONG left = --m_refs;
  if (left == 0)
    delete this;
  return left;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // The created object cannot be aggregated, so an outer unknown is refused.
  if (outer)
    return CLASS_E_NOAGGREGATION;
  return NoThrow([&] { return Create(riid, object); });
}

HRESULT ClassFactory::Create(REFIID riid, void** object) {
  HelperChannel& channel = HelperChannel::Instance();
  // A braced GUID string takes 38 characters plus the terminator, which fits in 40.
  wchar_t clsid[40];
  StringFromGUID2(m_served.clsid, clsid, 40);
  const std::vector<uint8_t> frame = Frame(Request(CreateRequest{reinterpret_cast<const char16_t*>(clsid)}));
  uint32_t generation = 0;
  std::vector<uint8_t> body;
  HRESULT hr = S_OK;
  // A helper that has ended since the last call (killed, say) is found out by the first request that
  // reaches it; a creation then starts a new one rather than failing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A second try happens only after RPC_E_DISCONNECTED. Exchange closes a socket that failed, so
    // this Open starts a fresh helper under a new generation.
    hr = channel.Open(generation);
    if (FAILED(hr))
      return hr;
    hr = channel.Exchange(generation, frame, body);
    if (hr != RPC_E_DISCONNECTED)
      break;
  }
  CreateReply reply;
  if (SUCCEEDED(hr) && !Parse(body.data(), body.size(), reply))
    hr = RPC_E_DISCONNECTED;
  if (FAILED(hr))
    return hr;
  if (FAILED(reply.hr))
    return reply.hr;
  // The new object starts at one reference. QueryInterface adds the caller's and Release drops the
  // initial one, so if QueryInterface fails the object is deleted and its release is posted to the
  // helper.
  auto* made = new BridgeObject(generation, reply.object, &m_served);
  hr = made->QueryInterface(riid, object);
  made->Release();
  return hr;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  // Locking adds a module reference and unlocking removes one, keeping DllCanUnloadNow answering
  // S_FALSE while locked.
  if (lock)
    AddModuleReference();
  else
    ReleaseModuleReference();
  return S_OK;
}

}  // namespace bridge
