#include <gtest/gtest.h>

#include <thread>

#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "tests/automation/support/BusFixture.h"

namespace tvxtest {
namespace {

using namespace automation;
using quvadur::CallMember;
using quvadur::ClientSession;

class ModalCallTest : public BusFixture {};

// A member keeps a nested loop running past the bus library's default reply time-out (25 s):
// the caller still gets its answer, and another client is served inside that loop meanwhile.
TEST_F(ModalCallTest, LongModalMemberAnswersAndOthersAreServedMeanwhile) {
  constexpr int32_t kModalMs = 26000;
  std::atomic<bool> servedDuringModal{false};
  RunClient([&] {
    auto session = ClientSession::Connect(m_serviceName);
    ObjectRef modal;
    ASSERT_EQ(session->CreateObject(u"Tvx.Modal", modal), kOk);
    std::thread other([&] {
      auto second = ClientSession::Connect(m_serviceName);
      ObjectRef sample;
      ASSERT_EQ(second->CreateObject(u"Tvx.Sample", sample), kOk);
      while (ModalObject::inModal == 0)
        std::this_thread::yield();
      Variant sum;
      EXPECT_EQ(CallMember(*sample, u"Add", {int32_t{1}, int32_t{2}}, &sum), kOk);
      servedDuringModal = ModalObject::inModal != 0 && sum == Variant(int32_t{3});
    });
    Variant result;
    ErrorInfo error;
    EXPECT_EQ(CallMember(*modal, u"Wait", {kModalMs}, &result, &error), kOk)
        << std::string(error.description.begin(), error.description.end());
    EXPECT_EQ(result, Variant(kModalMs));
    other.join();
  });
  EXPECT_TRUE(servedDuringModal);
}

}  // namespace
}  // namespace tvxtest
