#pragma once
// The infectious-disease look-up "감염병 조회" (dialog 352) of the tray: institution code, resident
// number and doctor's licence (with the licence drop-down), "감염병 조회", and the read-only result box
// that the look-up writes its progress and results into.
//
// Use: construct, set m_strAdminCode and m_arrLicences, DoModal; afterwards KeptLicence() holds the
// padded licence number of the last request that passed the input checks (the tray stores it).
#include <QDialog>

#include "dialogs/lookups/LicenceForm.h"
#include "dialogs/lookups/ParticularDiseaseLookup.h"

class QPlainTextEdit;

namespace dialogs {

class CParticularDiseaseDlg : public LicenceForm, public DiseaseResultBox {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 352;
  static constexpr int kResults = 1072;
  static constexpr int kCheck = 1139;
  static constexpr int kClose = 2;

  explicit CParticularDiseaseDlg(QWidget* parent = nullptr);

  // Button 1139.
  void ParticularDiseaseCheck();
  // Adds `text` at the end of the result box.
  void AppendResult(const std::u16string& text);

  const std::u16string& KeptLicence() const { return m_lookup.KeptLicence(); }

  // DiseaseResultBox
  void Clear() override;
  void Append(const std::u16string& text) override { AppendResult(text); }

 private:
  ParticularDiseaseLookup m_lookup{*this};
  QPlainTextEdit* m_pResults;
};

}  // namespace dialogs
