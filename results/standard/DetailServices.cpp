/*
 * Maps each text of the services list to what opens it, and runs it through a ServiceOpener. The
 * program's opener sends the drug search to the installed reason library and the
 * medication-history request to a function installed at run time. Portal pages go to the shell by
 * menu id. Lookups compare the whole text, so a name that is not in the table runs nothing.
 */
#include "results/standard/DetailServices.h"

#include "core/logs/DurLogger.h"
#include "net/program/ShellServices.h"
#include "results/standard/ReasonLibraryHost.h"

namespace results {

using Kind = DetailService::Kind;

// The entries are in the list's order, and the first is what a shown row's list starts on. Only
// portal pages carry a menu id.
const std::array<DetailService, 18> kDetailServices = {{
    {u"DUR 약품조회", Kind::kDrugSearch, ""},
    {u"각종급여기준정보", Kind::kPortalPage, "MP00000075"},
    {u"심사기준", Kind::kPortalPage, "MP00000141"},
    {u"개인투약 이력조회", Kind::kMedicationHistory, ""},
    {u"DUR자료실", Kind::kPortalPage, "MP00000192"},
    {u"DUR공지사항", Kind::kPortalPage, "MP00000171"},
    {u"DUR교육", Kind::kPortalPage, "MP00000203"},
    {u"비급여의약품", Kind::kPortalPage, "MP00000236"},
    {u"병용연령금기의약품", Kind::kPortalPage, "MP00000232"},
    {u"임부금기의약품", Kind::kPortalPage, "MP00000233"},
    {u"비용효과적인함량의약품", Kind::kPortalPage, "MP00000234"},
    {u"안전성 서한", Kind::kPortalPage, "MP00000235"},
    {u"사용(급여)중지의약품(속보등)", Kind::kPortalPage, "MP00000733"},
    {u"효능군중복의약품", Kind::kPortalPage, "MP00000237"},
    {u"용량주의/투여기간주의의약품", Kind::kPortalPage, "MP00001058"},
    {u"분할주의의약품", Kind::kPortalPage, "MP10000037"},
    {u"노인주의의약품", Kind::kPortalPage, "MP10000036"},
    {u"약국판매의약품", Kind::kPortalPage, "MP00000644"},
}};

const DetailService* FindDetailService(std::u16string_view name) {
  // A linear scan where the first exact match wins.
  for (const DetailService& service : kDetailServices) {
    if (name == service.name)
      return &service;
  }
  return nullptr;
}

namespace {

// Installed and read on the user-interface thread only.
std::function<void()>& MedicationHistoryCommand() {
  // A function-local static, created on first use, so it exists before any install or read.
  static std::function<void()> command;
  return command;
}

}  // namespace

void SetMedicationHistoryCommand(std::function<void()> command) {
  MedicationHistoryCommand() = std::move(command);
}

void ProgramServiceOpener::OpenDrugSearch(QWidget* parent) {
  ReasonLibrary().OpenDrugSearch(parent);
}

void ProgramServiceOpener::OpenMedicationHistory() {
  // An empty function counts as not installed, so a removed command is logged instead of being
  // called.
  if (const std::function<void()>& command = MedicationHistoryCommand())
    command();
  else
    core::g_durLogger.Log("개인투약 이력조회: the medication-history command is not available", nullptr,
                          core::LOG_ERROR);
}

void ProgramServiceOpener::OpenPortalPage(const std::string& menuId) {
  net::Shell().OpenPortalPage(menuId);
}

bool RunDetailService(std::u16string_view name, ServiceOpener& opener, QWidget* parent) {
  const DetailService* service = FindDetailService(name);
  if (service == nullptr)
    return false;
  switch (service->kind) {
    case Kind::kDrugSearch:
      opener.OpenDrugSearch(parent);
      break;
    case Kind::kMedicationHistory:
      opener.OpenMedicationHistory();
      break;
    case Kind::kPortalPage:
      opener.OpenPortalPage(service->menuId);
      break;
  }
  // Returns true once the name matched, whatever the opener then did.
  return true;
}

}  // namespace results
