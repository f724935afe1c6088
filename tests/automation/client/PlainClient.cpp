// A billing program as billing programs are written: a plain main() that links only the client
// library, with no application object and no event loop of its own. It creates a sample object,
// calls it the usual ways and prints what came back, one line per step.
//   tvx-automation-plainclient SERVICE
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"

using namespace automation;

namespace {

int Fail(const char* step, HRESULT hr) {
  std::printf("%s failed %s\n", step, HrText(hr).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  auto session = quvadur::ClientSession::Connect(QString::fromUtf8(argv[1]));
  ObjectRef object;
  HRESULT hr = session->CreateObject(u"Tvx.Sample", object);
  if (Failed(hr))
    return Fail("create", hr);

  Variant sum;
  hr = quvadur::CallMember(*object, u"Add", {int32_t{40}, int32_t{2}}, &sum);
  if (Failed(hr))
    return Fail("call", hr);
  std::printf("add %d\n", sum.I4());

  hr = quvadur::PutProperty(*object, u"Name", Variant(u"plain"));
  if (Failed(hr))
    return Fail("put", hr);
  Variant name;
  hr = quvadur::GetProperty(*object, u"Name", name);
  if (Failed(hr))
    return Fail("get", hr);
  std::printf("name %s\n", std::string(name.BStr().begin(), name.BStr().end()).c_str());

  Variant doubled(int32_t{21});
  hr = quvadur::CallMember(*object, u"Twice", {Variant::Ref(&doubled)});
  if (Failed(hr))
    return Fail("byref", hr);
  std::printf("byref %d\n", doubled.I4());

  ErrorInfo error;
  hr = quvadur::PutProperty(*object, u"Calls", Variant(int32_t{1}), &error);
  std::printf("readonly %s %s\n", HrText(hr).c_str(), HrText(error.scode).c_str());

  // A member that keeps a nested loop running in the server, as a modal window does.
  ObjectRef modal;
  hr = session->CreateObject(u"Tvx.Modal", modal);
  if (Failed(hr))
    return Fail("create modal", hr);
  Variant waited;
  hr = quvadur::CallMember(*modal, u"Wait", {int32_t{300}}, &waited);
  if (Failed(hr))
    return Fail("modal", hr);
  std::printf("modal %d\n", waited.I4());

  // Nothing above needed an application object.
  std::printf("application %s\n", QCoreApplication::instance() ? "created" : "none");
  return 0;
}
