#pragma once
// A resident program's object as the billing program holds it: a dispatch object whose names and calls
// go through the helper to the program (the same dispatch ids, argument types, values written back,
// results, result codes and error texts as the program gives a native client). Its class's dispatch
// interface is answered as IDispatch, so early-bound callers reach it by IID; like the program's objects
// it hands out no type information (the registered type library describes it). Objects of this library
// passed as arguments travel as the program's own objects.
#include <oaidl.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <string>

#include "wine/dll/ServedClasses.h"

namespace bridge {

// Asked of an object by this library only, to know its own objects among the arguments.
// {B51D9FFD-1E10-43BD-A542-C4BC836DBF50}
inline constexpr GUID IID_IBridgeObject = {
    0xB51D9FFD, 0x1E10, 0x43BD, {0xA5, 0x42, 0xC4, 0xBC, 0x83, 0x6D, 0xBF, 0x50}};

class BridgeObject final : public IDispatch {
 public:
  // The object `number` of the helper's table in the helper of `generation`, holding the one reference
  // the caller receives; `served` is its class (none for an object a call handed out).
  BridgeObject(uint32_t generation, uint32_t number, const ServedClass* served);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  uint32_t generation() const { return m_generation; }
  uint32_t number() const { return m_number; }

 private:
  ~BridgeObject();
  HRESULT Resolve(LPOLESTR* names, UINT count, DISPID* ids);
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
               UINT* argError);

  const uint32_t m_generation;
  const uint32_t m_number;
  const ServedClass* const m_served;
  std::atomic<ULONG> m_refs{1};
  // The names an object of no known class resolved (those of a known class are kept for the class).
  CRITICAL_SECTION m_namesLock;
  std::map<std::wstring, DISPID> m_names;
};

}  // namespace bridge
