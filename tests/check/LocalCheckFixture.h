/*
 * SetUp initialises the global settings, points the global logger at a recording sink, opens the
 * reference database fixture at the configured path and fills a prescribing-request header;
 * TearDown detaches the sink. A test then adds drugs with Add, calls Run, and reads the request
 * back through Findings, Summary and Errors. Findings pile up in m_request and log entries pile up
 * in m_sink across Run calls, so a test that runs the engine again clears them first.
 */
#pragma once
// The set-up of the local check tests: a temporary program folder with its settings, the reference
// database fixture at the settings' path, a recording log sink, and a request built drug by drug.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "check/engine/LocalCheck.h"
#include "check/records/CheckRequest.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"
#include "platform/time/Clock.h"
#include "tests/support/fakes/RecordingLogSink.h"
#include "tests/support/fixtures/ReferenceDbFixture.h"
#include "tests/support/fixtures/TempHome.h"

namespace tvxtest {

class LocalCheckFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings come first because the reference database path on the next lines is read from them.
    ASSERT_TRUE(core::g_cfgDur.Initialize());
    core::g_durLogger.SetSink(m_sink);
    m_ref = std::make_unique<ReferenceDbFixture>(core::g_cfgDur->m_strRefDbPathUtf8);
    m_request.header.PRSC_CPMD_CL_TP_CD = "M";
    m_request.header.patient.PAT_JUMIN_NO = "8005121234567";  // born 1980-05-12, male
    m_request.header.patient.PAT_PW_YN = "N";
    m_request.header.prescription.PRSC_DD = "20200601";
    m_request.header.prescription.PRSC_CPMD_CL_CD = "01";
    m_request.header.prescription.PRSC_GRANT_NO = "2020060100001";
    m_request.header.dispensing.CPMD_DD = "20200602";
  }
  // The logger is global, so without this a later test would keep logging into this test's sink.
  void TearDown() override { core::g_durLogger.SetSink(nullptr); }

  // A medicine line with serial "1", "2", ... in the order added; the name (UTF-8) defaults to
  // "<code> name".
  void Add(const std::string& code, const std::string& ingredient, const std::string& dose = "1.0000",
           const std::string& perDay = "3.000", const std::string& days = "3", const std::string& name = "") {
    auto unit = std::make_unique<core::CMediUnit>();
    // Serials follow the current count: the first drug gets "1" and the third gets "3". After
    // medicines.RemoveAll() the numbering starts again at "1".
    unit->MDS_TP_SNO = std::to_string(m_request.medicines.GetCount() + 1);
    unit->dosage.MDS_CD = code;
    // Stored converted to CP949. With no name given, code "A00000001" gets the name "A00000001
    // name".
    unit->dosage.MDS_NM = plat::Utf8ToCp949(name.empty() ? code + " name" : name);
    unit->dosage.CMPT_CD = ingredient;
    unit->dosage.CMPT_NM = ingredient + " ingredient";
    unit->dosage.FQ1_MDQTY = dose;
    unit->dosage.DD1_MDC_FQ = perDay;
    unit->dosage.TOT_MDC_DD = days;
    m_request.medicines.AddTail(std::move(unit));
  }

  int Run() {
    check::LocalCheckContext context;
    // Each call gets a fresh context. Findings go into m_request.results, which only the test
    // clears.
    return check::LocalCheck::Run(context, m_request, m_clock);
  }

  std::vector<const check::C점검결과*> Findings() const {
    std::vector<const check::C점검결과*> out;
    for (auto pos = m_request.results.list.GetHeadPosition(); pos;)
      out.push_back(m_request.results.list.GetNext(pos));
    return out;
  }
  // "kind serial/counterpart-serial grade message" of every finding, in order.
  std::vector<std::string> Summary() const {
    std::vector<std::string> out;
    for (const auto* f : Findings()) {
      // A pair finding reads like "00 1/2 C 병용금기", and a single-drug finding reads like "02 1 A
      // first row".
      std::string line = f->check.EXM_KND_CD + " " + f->MDS_SNO_TP;
      if (!f->DP_MDS_SNO_TP_CD.empty())
        line += "/" + f->DP_MDS_SNO_TP_CD;
      line += " " + f->check.EXM_RST_GRD + " " + plat::Cp949ToUtf8(f->check.EXM_RST_TXT);
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& e : m_sink->entries) {
      if (e.level == core::LOG_ERROR)
        out.push_back(e.message);
    }
    return out;
  }

  TempHome m_home;
  // A fixed today keeps patient ages deterministic: born 1980-05-12, the patient is 40.
  plat::FakeClock m_clock{{2020, 6, 1, 9, 0, 0, 0, 1}};  // today: 2020-06-01
  std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
  std::unique_ptr<ReferenceDbFixture> m_ref;
  check::C점검요청 m_request;
};

}  // namespace tvxtest
