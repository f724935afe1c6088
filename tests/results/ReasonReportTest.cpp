// What a result window's reasons become on the wire: a billing program's check through the client
// library and the bus, against the fake service, shows the program's real result windows (offscreen,
// chosen by [Option] OldVio as the program chooses them); the user's part is scripted in the open
// window, and the reason report ("N0300") is read as the service received it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "results/older/OlderResultWindowHost.h"
#include "results/older/ReasonEdit.h"
#include "results/older/VioDlg.h"
#include "results/standard/StdResultWindowHost.h"
#include "results/standard/VioDlg2.h"
#include "tests/check/ClientTestSupport.h"
#include "tests/results/support/ResultGridTyping.h"
#include "tests/results/support/ResultWindowFixture.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WidgetApp.h"

namespace {

using tvxtest::EchoFindings;
using tvxtest::Reply;

// The wire fields of a finding in a check or reason report.
constexpr size_t kGradeField = 10;
constexpr size_t kReasonCodeField = 13;
constexpr size_t kReasonTextField = 14;

class ReasonReportTest : public tvxtest::WithWidgetApp, public tvxtest::ClientBusTest {
 protected:
  void SetUp() override {
    tvxtest::ClientBusTest::SetUp();
    resultstest::MakeReasonCodes(core::g_cfgDur->m_strRefDbPathUtf8);
    for (results::ResultWindowServices* s :
         {static_cast<results::ResultWindowServices*>(&m_stdServices), &m_olderServices}) {
      s->timers = &m_timers;
      s->prompt = &m_prompt;
      s->clock = &m_clock;
    }
    m_stdServices.gridTimers = &m_gridTimers;
    m_service.Script().On("N0100", EchoFindings());
    m_service.Script().On("N0300", Reply::Status('0'));
  }
  void TearDown() override {
    check::SetResultWindowHost(nullptr);
    tvxtest::ClientBusTest::TearDown();
  }

  // A check whose one finding (the local pair rule) has `grade`, shown in the standard or the older
  // window, where `act` plays the user; the check's answer.
  int CheckWithWindow(bool older, const std::string& grade, const std::function<void(QWidget&)>& act) {
    Reconfigure(std::string("Standard_Result_Window=1\nOldVio=") + (older ? "1" : "0") + "\n");
    m_ref->Exec("DELETE FROM TB_PAIR");
    PairRule(grade);
    results::StdResultWindowHost standard(m_stdServices);
    results::OlderResultWindowHost olderHost(m_olderServices);
    results::ResultWindowsByOldVio windows(standard, olderHost);
    check::SetResultWindowHost(&windows);
    // The window opens inside the bus call; a timer of this thread finds it there.
    bool acted = false;
    QTimer finder;
    QObject::connect(&finder, &QTimer::timeout, [&] {
      QWidget* window = older ? static_cast<QWidget*>(results::g_pCurVioDlg)
                              : static_cast<QWidget*>(results::g_pCurVioDlg2);
      if (acted || window == nullptr || !window->isVisible())
        return;
      acted = true;
      act(*window);
    });
    finder.start(20);
    int code = -1;
    RunClient([&] {
      Objects o = Connect();
      code = Code(o.client, u"Check", {o.prescription, o.results});
    });
    check::SetResultWindowHost(&m_windows);
    EXPECT_TRUE(acted) << "no result window opened";
    return code;
  }

  // Blanks for a reason, then button 1; a window that stays open is cancelled after noting it.
  void TypeBlanksAndConfirm(bool older, QWidget& shown, bool& stayedOpen) {
    if (older) {
      auto& window = static_cast<results::CVioDlg&>(shown);
      QComboBox* combo = window.CodeCombo();
      combo->setCurrentIndex(combo->count() - 1);  // "Text입력"
      emit combo->activated(combo->count() - 1);
      window.ReasonEdit()->setFocus();
      QTest::keyClicks(window.ReasonEdit(), QStringLiteral("   "));
      QTest::mouseClick(window.Control(results::CVioDlg::kOkId), Qt::LeftButton);
      stayedOpen = results::g_pCurVioDlg == &window;
    } else {
      auto& window = static_cast<results::CVioDlg_2&>(shown);
      m_timers.Advance(100);  // the first tick loads the rows; the worker builds their reason codes
      ASSERT_TRUE(tvxtest::RunUntil([&] { return !window.TopGrid()->WorkerRunning(); }, 20000));
      ASSERT_TRUE(resultstest::TypeReason(window, 0, u"   "));
      QTest::mouseClick(window.Control(results::CVioDlg_2::kOkId), Qt::LeftButton);
      stayedOpen = results::g_pCurVioDlg2 == &window;
    }
    if (stayedOpen)
      static_cast<QDialog&>(shown).reject();
  }

  tvxtest::RecordingMessageSink m_messages;
  tvxtest::ScopedMessageSink m_scopedMessages{m_messages};
  resultstest::ScriptedPrompt m_prompt;
  plat::FakeTimerSet m_timers;
  plat::FakeTimerSet m_gridTimers;
  plat::FakeClock m_clock;
  results::CVioDlg_2::Services m_stdServices;
  results::CVioDlg::Services m_olderServices;
};

// Blanks typed as the reason of a grade-"D" finding are no reason: the report carries the finding as
// "A" without code or text, never as "B" with code "T" and the blanks. For a grade-"B" finding they
// are refused: the window asks for a reason and, cancelled, reports nothing.
TEST_F(ReasonReportTest, BlanksForAReasonNeverReachTheWire) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older window" : "standard window");
    for (const char* grade : {"D", "B"}) {
      SCOPED_TRACE(grade);
      const size_t before = m_service.Script().Count();
      m_messages.shown.clear();
      bool stayedOpen = false;
      const int code = CheckWithWindow(
          older, grade, [&](QWidget& window) { TypeBlanksAndConfirm(older, window, stayedOpen); });
      const auto all = m_service.Script().Received();
      const std::vector<tvxtest::ReceivedMessage> received(all.begin() + static_cast<long>(before),
                                                           all.end());
      std::vector<std::string> codes;
      for (const auto& message : received)
        codes.push_back(message.msgCode);
      if (std::string(grade) == "B") {
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::u16string>{u"사유 입력이 안된 점검항목이 있습니다."});
        EXPECT_EQ(code, 16025);
        EXPECT_EQ(codes, std::vector<std::string>{"N0100"});
        continue;
      }
      EXPECT_FALSE(stayedOpen);
      EXPECT_EQ(code, 16023);
      ASSERT_EQ(codes, (std::vector<std::string>{"N0100", "N0300"}));
      ASSERT_GE(received[1].tables.size(), 3u);
      ASSERT_EQ(received[1].tables[2].size(), 1u);
      const std::vector<std::string>& finding = received[1].tables[2][0];
      EXPECT_EQ(finding.at(kGradeField), "A");
      EXPECT_EQ(finding.at(kReasonCodeField), "");
      EXPECT_EQ(finding.at(kReasonTextField), "");
    }
  }
}

}  // namespace
