// The automation core used in process, as the utility library uses it: a shared library holding
// only the core, loaded with dlopen, objects made through its exported factory entry point and
// called directly, with no bus and no application object.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/AutomationObject.h"

namespace tvxtest {
namespace {

using namespace automation;

using CreateFn = HRESULT (*)(const char16_t*, AutomationObject**);
using CanUnloadFn = bool (*)();

std::string ProbePath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtvx-automation-probe.so")
      .string();
}

// The libraries a loaded object needs (its DT_NEEDED entries).
std::vector<std::string> NeededBy(void* handle) {
  link_map* map = nullptr;
  std::vector<std::string> needed;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
    return needed;
  const char* strings = nullptr;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag != DT_STRTAB)
      continue;
    // The loader has usually made this address absolute; an offset is relative to the load base.
    ElfW(Addr) address = d->d_un.d_ptr;
    if (address < map->l_addr)
      address += map->l_addr;
    strings = reinterpret_cast<const char*>(address);
  }
  if (!strings)
    return needed;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_NEEDED)
      needed.emplace_back(strings + d->d_un.d_val);
  }
  return needed;
}

class InProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_handle = dlopen(ProbePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_handle, nullptr) << dlerror();
    m_create = reinterpret_cast<CreateFn>(dlsym(m_handle, "TvxProbeCreateObject"));
    m_canUnload = reinterpret_cast<CanUnloadFn>(dlsym(m_handle, "TvxProbeCanUnloadNow"));
    ASSERT_NE(m_create, nullptr);
    ASSERT_NE(m_canUnload, nullptr);
  }
  void TearDown() override {
    if (m_handle)
      dlclose(m_handle);
  }

  // Takes over the reference that the entry point handed out.
  ObjectRef Create(const char16_t* name, HRESULT& hr) {
    AutomationObject* raw = nullptr;
    hr = m_create(name, &raw);
    ObjectRef object(raw);
    if (raw)
      raw->Release();
    return object;
  }

  void* m_handle = nullptr;
  CreateFn m_create = nullptr;
  CanUnloadFn m_canUnload = nullptr;
};

TEST_F(InProcessTest, EntryPointCreatesObjectsThatAreCalledDirectly) {
  for (const char16_t* name : {u"tvx.PROBE", u"{7A1C2E3D-4B5F-4C6D-8E7F-9A0B1C2D3E4F}"}) {
    HRESULT hr = kFail;
    ObjectRef object = Create(name, hr);
    ASSERT_EQ(hr, kOk);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->RefCount(), 1u);
    EXPECT_FALSE(m_canUnload());

    std::vector<DispId> ids;
    ASSERT_EQ(object->GetIDsOfNames({u"swap", u"COUNT"}, ids), kOk);
    Variant a(int32_t{1}), b(u"2");  // a text argument converted to the declared type
    std::vector<Variant> args{Variant::Ref(&a), Variant::Ref(&b)};
    Variant result;
    ErrorInfo error;
    ASSERT_EQ(object->Invoke(ids[0], kMethod, args, result, error), kOk);
    EXPECT_EQ(a, Variant(int32_t{2}));
    EXPECT_EQ(b, Variant(int32_t{1}));
    Variant asNumber;
    ASSERT_EQ(result.ChangeType(VarType::I4, asNumber), kOk);
    EXPECT_EQ(asNumber.I4(), -1);

    std::vector<Variant> put{int32_t{5}};
    EXPECT_EQ(object->Invoke(ids[1], kPropertyPut, put, result, error), kException);
    EXPECT_EQ(error.scode, kSetNotSupported);
    std::vector<Variant> none;
    ASSERT_EQ(object->Invoke(ids[1], kPropertyGet, none, result, error), kOk);
    EXPECT_EQ(result, Variant(int32_t{1}));

    object.reset();  // final release runs inside the library
    EXPECT_TRUE(m_canUnload());
  }
  HRESULT hr = kOk;
  EXPECT_FALSE(Create(u"Tvx.Unknown", hr));
  EXPECT_EQ(hr, kClassNotRegistered);
  AutomationObject* raw = nullptr;
  EXPECT_EQ(m_create(nullptr, &raw), kInvalidArg);
}

// The core must stay usable by a library that has neither the bus nor Qt: the probe is linked
// with only the libraries it uses, so any such use by the core would show up here.
TEST_F(InProcessTest, CoreNeedsNeitherTheBusNorQt) {
  const std::vector<std::string> needed = NeededBy(m_handle);
  ASSERT_FALSE(needed.empty());
  for (const std::string& library : needed) {
    EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
    EXPECT_EQ(library.find("dbus"), std::string::npos) << library;
  }
}

}  // namespace
}  // namespace tvxtest
