#pragma once
// The class object of a served class: each instance it makes is a new object of the resident program,
// made through the helper (which the first instance of the process starts).
#include <unknwn.h>
#include <windows.h>

#include <atomic>

#include "wine/dll/ServedClasses.h"

namespace bridge {

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ServedClass& served);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~ClassFactory();
  HRESULT Create(REFIID riid, void** object);

  const ServedClass& m_served;
  std::atomic<ULONG> m_refs{1};
};

}  // namespace bridge
