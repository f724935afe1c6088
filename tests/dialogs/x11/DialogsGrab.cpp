// Opens every look-up and reason dialog a user can open, through the entries the tray, the result
// window and the client object use, on a real X server (the test runs it under xvfb-run) over a
// temporary program folder and the fake service, grabs each from the screen into <folder>:
//   drug-search.png (tray), drug-search-box.png (its box asking for a text), drug-search-popup.png
//   (result window), reason-library.png,
//   medi-choice.png, medi-input.png, medi-history-1.png .. medi-history-3.png, sms-code.png,
//   allergy.png, allergy-edit.png, disease.png
// and fails when a shown text does not fit its control or its cell, or when Tab does not go round a
// dialog's controls.
//   tvx-dialogs-DialogsOnX11 <folder>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/reasons/ReasonTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "dialogs/drugs/DrugInfoDlg.h"
#include "dialogs/drugs/DrugSearch.h"
#include "dialogs/drugs/PopDrugInfoDlg.h"
#include "dialogs/install/LookupWindows.h"
#include "dialogs/install/ReasonLibraryWindows.h"
#include "dialogs/install/TrayLookupWindows.h"
#include "dialogs/lookups/AllergySeftDlg.h"
#include "dialogs/lookups/AllergySeftModDlg.h"
#include "dialogs/lookups/InjectSMS.h"
#include "dialogs/lookups/InjectSeftDlg.h"
#include "dialogs/lookups/InjectSelectDlg.h"
#include "dialogs/lookups/ParticularDiseaseDlg.h"
#include "dialogs/lookups/PersonInjectHistoryInputDlg.h"
#include "dialogs/reasons/ReasonRecordDlg.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"
#include "results/standard/DrugItems.h"
#include "tests/support/fakes/FakeService.h"
#include "tests/support/fixtures/TempHome.h"
#include "tests/support/widgets/OnModal.h"
#include "tests/support/widgets/XcbPlatform.h"
#include "tests/ui/support/RecordingMessageSink.h"
#include "tests/ui/support/WindowGrab.h"
#include "ui/controls/MultilineList.h"

namespace {

using tvxtest::Reply;
using tvxtest::WireTable;

std::vector<std::string> g_problems;

void Fail(const std::string& what) {
  std::fprintf(stderr, "dialogs grab: %s\n", what.c_str());
  g_problems.push_back(what);
}

// The multi-line lists wrap their cells, except the allergy list's dates, which keep one line; every
// other list draws one line per cell.
uitest::CellFit FitOf(const QAbstractItemView& view) {
  uitest::CellFit fit;
  if (qobject_cast<const ui::CMultilineList*>(&view) != nullptr) {
    const bool allergies = qobject_cast<const dialogs::CAllergySeftDlg*>(view.window()) != nullptr;
    fit.padding = 2;
    fit.wraps = [allergies](const QModelIndex& index) {
      return !allergies || index.column() != 1;
    };
    fit.breaksWords = true;
  }
  return fit;
}

void Check(QWidget& window, const std::string& path, QWidget* tabFrom) {
  for (const std::string& problem : uitest::GrabAndCheck(window, path, FitOf, tabFrom))
    Fail(problem);
}

// Runs `act` on the next modal window of type T once it shows; gives up after 20 s of waiting.
template <typename T>
void OnModal(const std::string& what, std::function<void(T&)> act) {
  uitest::OnModal<T>(std::move(act), [what] { Fail(what + " never opened"); });
}

QWidget* Numbered(QWidget& window, int id) {
  return window.findChild<QWidget*>(QString::number(id));
}

void Type(QWidget* edit, const char* utf8) {
  if (auto* line = qobject_cast<QLineEdit*>(edit))
    line->setText(QString::fromUtf8(utf8));
}

void Press(QWidget* button) {
  if (auto* b = qobject_cast<QAbstractButton*>(button))
    b->click();
}

Reply Status(const char* sms, const char* consent) {
  return Reply::Status('0', {WireTable{{sms, consent, "p", "", ""}}});
}

void MakeDrugDatabase() {
  core::CppSQLite3DB db;
  db.open(dialogs::MediDbPath());
  db.execDML("CREATE TABLE tbjbd40(medc_cd TEXT, artcnm TEXT, gnl_nm_cd TEXT)");
  const char* rows[][3] = {
      {"641900010", "타이레놀정500밀리그램(아세트아미노펜)", "100101ATB"},
      {"641900020", "타이레놀이알서방정650밀리그램", "100102ATR"},
      {"641900030", "어린이타이레놀현탁액", "100103ASS"},
  };
  for (const auto& row : rows)
    db.execDML("INSERT INTO tbjbd40 VALUES(?, ?, ?)", {row[0], row[1], row[2]});
}

void MakeReasons(const std::string& db) {
  core::CreateRegisteredReasonTable(db);
  core::CreateRecentReasonTable(db);
  for (const char16_t* text : {u"환자 상태를 확인하고 처방함", u"다른 기관의 처방을 확인함",
                               u"보호자 요청으로 처방 유지\n다음 진료 때 다시 확인"}) {
    int index = 0;
    core::AppendRegisteredReason(text, index, db);
    core::InsertRecentReason(text, db);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Fail("usage: tvx-dialogs-DialogsOnX11 <folder>");
    return 1;
  }
  QApplication app(argc, argv);
  if (const int missing = uitest::XcbMissing("dialogs grab"))
    return missing;
  const std::string out = std::string(argv[1]) + "/";

  // A program folder whose look-ups go to the fake service through the broker.
  tvxtest::TempHome home;
  tvxtest::FakeService service;
  const std::string port = std::to_string(service.Port());
  home.write("tarvenix.ini",
             "[Server]\nHost2=127.0.0.1\nPort2=" + port +
                 "\nTimeOut=5000\nTimeOut_Connect=5000\n[Broker]\nBroker=1\nBRO_Host1=127.0.0."
                 "1\nBRO_Port1=" +
                 port + "\n");
  if (!core::g_cfgDur.Initialize()) {
    Fail("no settings");
    return 1;
  }
  net::InitErrorState();
  net::LoadErrorCodeTable();
  net::g_bUnsentMode = false;
  tvxtest::RecordingMessageSink messages;
  tvxtest::ScopedMessageSink scopedMessages(messages);
  MakeDrugDatabase();
  MakeReasons(core::g_cfgDur->m_strLocalDbPathUtf8);
  dialogs::ReasonLibraryWindows library;
  results::SetReasonLibraryHost(&library);
  dialogs::TrayLookupWindows tray;
  dialogs::LookupWindows lookups;
  const std::string jumin = "8001011234567";
  const std::string admin = "11111111";
  const std::string licence = "123456";

  // The tray's drug search, after a search.
  OnModal<dialogs::CDrugInfoDlg>("the tray's drug search", [&](dialogs::CDrugInfoDlg& dialog) {
    Type(dialog.Control(dialogs::CDrugInfoDlg::kSearchTextId), "타이레놀");
    Press(dialog.Control(dialogs::CDrugInfoDlg::kSearchId));
    Check(dialog, out + "drug-search.png", dialog.Control(dialogs::CDrugInfoDlg::kSearchTextId));
    dialog.reject();
  });
  tray.ShowDrugSearch();

  // The tray's drug search asking for a text, in the system box as the program shows it: its one
  // button reads "확   인" as in every other box.
  OnModal<dialogs::CDrugInfoDlg>("the tray's drug search", [&](dialogs::CDrugInfoDlg& dialog) {
    Type(dialog.Control(dialogs::CDrugInfoDlg::kSearchTextId), "");
    ui::SetMessageSink(nullptr);
    OnModal<QMessageBox>("the drug search's box", [&](QMessageBox& box) {
      Check(box, out + "drug-search-box.png", nullptr);
      const QList<QAbstractButton*> buttons = box.buttons();
      if (buttons.size() != 1 || buttons.front()->text() != QStringLiteral("확   인"))
        Fail("the drug search's box does not have the one button \"확   인\"");
      for (QAbstractButton* button : buttons)
        std::printf("drug search's box: button \"%s\"\n", button->text().toUtf8().constData());
      if (!buttons.empty())
        buttons.front()->click();
    });
    Press(dialog.Control(dialogs::CDrugInfoDlg::kSearchId));
    ui::SetMessageSink(&messages);
    dialog.reject();
  });
  tray.ShowDrugSearch();

  // The result window's drug search over the check's drug pairs, after a search.
  results::g_drugPairs = {
      {results::CDrugItem{u"641900010", u"타이레놀정500밀리그램(아세트아미노펜)", u"100101ATB", u""},
       results::CDrugItem{u"642100020", u"아스피린프로텍트정100밀리그램", u"200201ATE", u""}}};
  QWidget owner;
  if (!results::ReasonLibrary().OpenDrugSearch(&owner) || dialogs::g_pPopDrugInfoDlg == nullptr) {
    Fail("the result window's drug search did not open");
  } else {
    dialogs::CPopDrugInfoDlg& popup = *dialogs::g_pPopDrugInfoDlg;
    Type(popup.Control(dialogs::CPopDrugInfoDlg::kSearchTextId), "타이레놀");
    Press(popup.Control(dialogs::CPopDrugInfoDlg::kSearchId));
    Check(popup, out + "drug-search-popup.png", popup.Control(dialogs::CPopDrugInfoDlg::kSearchTextId));
    popup.reject();
  }

  // The reason library with its registered reasons.
  OnModal<dialogs::CReasonRecordDlg>("the reason library", [&](dialogs::CReasonRecordDlg& dialog) {
    Check(dialog, out + "reason-library.png", dialog.ReasonEdit());
    dialog.reject();
  });
  results::ReasonLibrary().RunReasonLibrary(nullptr);

  // The tray's medication-history form and chooser.
  OnModal<dialogs::CPersonInjectHistoryInputDlg>(
      "the medication-history form", [&](dialogs::CPersonInjectHistoryInputDlg& dialog) {
        Check(dialog, out + "medi-input.png", Numbered(dialog, dialogs::LicenceForm::kResident));
        dialog.reject();
      });
  ui::PatientInput entered;
  tray.RunPersonInjectInput(u"11111111", {u"123456", u"654321"}, entered);
  OnModal<dialogs::CInjectSelectDlg>(
      "the medication-history chooser", [&](dialogs::CInjectSelectDlg& dialog) {
        Check(dialog, out + "medi-choice.png", Numbered(dialog, dialogs::CInjectSelectDlg::kHistory));
        dialog.reject();
      });
  tray.SelectMediHistory(jumin, admin, licence);

  // The medication history, each of its three pages.
  service.Script().OnField("N1400", 3, "5", Status("N", "Y"));
  service.Script().OnField(
      "N1400", 3, "2",
      Reply::Status(
          '2', {WireTable{{"20250110", "641900010", plat::Utf8ToCp949("타이레놀정500밀리그램"), "100101ATB",
                           plat::Utf8ToCp949("아세트아미노펜"), "500mg", "1.5", "3", "7", "", ""},
                          {"20250110", "642100020", plat::Utf8ToCp949("아스피린프로텍트정100밀리그램"),
                           "200201ATE", plat::Utf8ToCp949("아스피린"), "100mg", "1", "1", "30", "", ""},
                          {"20250203", "655500030", plat::Utf8ToCp949("뮤코펙트정"), "300301ATB",
                           plat::Utf8ToCp949("암브록솔염산염"), "30mg", "1", "3", "5", "", ""}},
                WireTable{{plat::Utf8ToCp949("페니실린 계열 항생제 복용 후 두드러기와 호흡곤란이 있었음"),
                           "20250102", plat::Utf8ToCp949("가나다내과의원"), "", ""}},
                WireTable{{plat::Utf8ToCp949("홍삼 농축액 하루 두 번"), "20250103",
                           plat::Utf8ToCp949("다라한의원"), "20250101", "20250131"}}}));
  OnModal<dialogs::CInjectSeftDlg>("the medication history", [&](dialogs::CInjectSeftDlg& dialog) {
    auto* tabs = dialog.findChild<QTabWidget*>(QString::number(dialogs::CInjectSeftDlg::kTabs));
    for (int page = 0; page < 3 && tabs != nullptr; ++page) {
      tabs->setCurrentIndex(page);
      Check(dialog, out + "medi-history-" + std::to_string(page + 1) + ".png",
            page == 0 ? static_cast<QWidget*>(tabs) : nullptr);
    }
    dialog.reject();
  });
  lookups.RunMediHistory(jumin, admin, licence, "N");

  // The code dialog of a patient who has not consented but may confirm by a code.
  service.Script().OnField("R0100", 3, "5", Status("Y", "N"));
  OnModal<dialogs::CInjectSMS>("the code dialog", [&](dialogs::CInjectSMS& dialog) {
    Check(dialog, out + "sms-code.png", Numbered(dialog, dialogs::CInjectSMS::kCodeBox));
    dialog.reject();
  });
  lookups.InquireAllergy(jumin, admin, licence);

  // The allergy entries, and the edit window of "등록".
  service.Script().OnField("R0100", 3, "5", Status("N", "Y"));
  service.Script().OnField(
      "R0100", 3, "1",
      Reply::Status(
          '2', {WireTable{{plat::Utf8ToCp949("페니실린 계열 항생제 복용 후 두드러기와 호흡곤란이 있었음"),
                           "20250102", plat::Utf8ToCp949("가나다내과의원"), "17", "Y"},
                          {plat::Utf8ToCp949("아스피린 과민증"), "20240615", plat::Utf8ToCp949("행복약국"),
                           "18", "N"}}}));
  OnModal<dialogs::CAllergySeftDlg>("the allergy entries", [&](dialogs::CAllergySeftDlg& dialog) {
    Check(dialog, out + "allergy.png", Numbered(dialog, dialogs::CAllergySeftDlg::kRegister));
    OnModal<dialogs::CAllergySeftModDlg>("the allergy edit window", [&](dialogs::CAllergySeftModDlg& edit) {
      Check(edit, out + "allergy-edit.png", Numbered(edit, dialogs::CAllergySeftModDlg::kText));
      edit.reject();
    });
    Press(Numbered(dialog, dialogs::CAllergySeftDlg::kRegister));
    // A registered entry heads the list with today's date as "yyyy.mm.dd", on one line.
    OnModal<dialogs::CAllergySeftModDlg>("the allergy edit window", [&](dialogs::CAllergySeftModDlg& edit) {
      if (auto* text = qobject_cast<QPlainTextEdit*>(Numbered(edit, dialogs::CAllergySeftModDlg::kText)))
        text->setPlainText(QStringLiteral("새우 알러지"));
      Press(Numbered(edit, dialogs::CAllergySeftModDlg::kSave));
    });
    Press(Numbered(dialog, dialogs::CAllergySeftDlg::kRegister));
    Check(dialog, out + "allergy-new-row.png", nullptr);
    dialog.reject();
  });
  lookups.InquireAllergy(jumin, admin, licence);

  // The infectious-disease look-up after a check with two results.
  std::vector<std::string> finding(41);
  finding[0] = "1";
  finding[8] = "9";
  finding[11] = plat::Utf8ToCp949("[감염병] 메르스 의심 국가 방문 이력이 있습니다.");
  finding[12] = plat::Utf8ToCp949("발열과 호흡기 증상이 있으면 보건소에 신고하십시오.");
  service.Script().On("N1500", Reply::Status('2', {WireTable{finding, finding}}));
  OnModal<dialogs::CParticularDiseaseDlg>("the disease look-up", [&](dialogs::CParticularDiseaseDlg& dialog) {
    Type(Numbered(dialog, dialogs::LicenceForm::kResident), "800101-1234567");
    Type(Numbered(dialog, dialogs::LicenceForm::kLicence), "123456");
    Press(Numbered(dialog, dialogs::CParticularDiseaseDlg::kCheck));
    Check(dialog, out + "disease.png", Numbered(dialog, dialogs::LicenceForm::kResident));
    dialog.reject();
  });
  tray.RunParticularDisease(u"11111111", {u"123456"});

  results::SetReasonLibraryHost(nullptr);
  results::g_drugPairs.clear();
  return g_problems.empty() ? 0 : 1;
}
