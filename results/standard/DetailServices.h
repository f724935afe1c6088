#pragma once
// The pages and windows that the detail grid's "부가서비스" list offers beside a finding, and what
// opens each: the drug search pop-up, the medication-history command of the tray, or a page of the
// service portal by its menu id.
#include <array>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace results {

struct DetailService {
  enum class Kind {
    kDrugSearch,
    kMedicationHistory,
    kPortalPage
  };
  const char16_t* name;
  Kind kind;
  const char* menuId;  // kPortalPage only
};

// In the list's order; the first is shown when a row is shown.
extern const std::array<DetailService, 18> kDetailServices;

// The service of a list text, or null for any other text.
const DetailService* FindDetailService(std::u16string_view name);

// What the service button opens. The window is given one (the program's, or a fake in tests).
class ServiceOpener {
 public:
  virtual ~ServiceOpener() = default;
  // The drug search pop-up, modeless, owned by `parent` (it closes with the result window); while one
  // is open, nothing happens.
  virtual void OpenDrugSearch(QWidget* parent) = 0;
  // The tray's personal medication-history command.
  virtual void OpenMedicationHistory() = 0;
  // A page of the service portal in the web browser.
  virtual void OpenPortalPage(const std::string& menuId) = 0;
};

// The program's services: the drug search of the installed reason library, the tray's
// medication-history command (installed by the program with SetMedicationHistoryCommand; without one
// the service is logged as not available), and the portal pages through the shell.
class ProgramServiceOpener : public ServiceOpener {
 public:
  void OpenDrugSearch(QWidget* parent) override;
  void OpenMedicationHistory() override;
  void OpenPortalPage(const std::string& menuId) override;
};

// Installs the tray's personal medication-history command (an empty function removes it).
void SetMedicationHistoryCommand(std::function<void()> command);

// Runs the service of a list text on `opener`; false when the text names no service.
bool RunDetailService(std::u16string_view name, ServiceOpener& opener, QWidget* parent);

}  // namespace results
