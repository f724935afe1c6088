#pragma once
// The medication-history look-up ("N1400") without its window: the consent steps, the normal and the
// emergency look-up, and the three lists of the reply (medication, allergy and side effects, herbal
// medicines). The window (CInjectSeftDlg) owns one session per run and shows its lists; tests drive a
// session with a fake MediHistoryUi.
//
// Results: 0 (also when the user closes the window or page), -1 when the user declined, else a code of
// the error table. A failed input check or request is shown as "오류코드:%d, %s"; unsent mode answers
// 16029 silently.
#include <memory>
#include <string>

#include "core/records/Packet.h"
#include "core/records/VioInfo.h"
#include "dialogs/lookups/ConsentFlow.h"
#include "dialogs/lookups/LookupRequests.h"

namespace dialogs {

class MediHistoryUi : public ConsentUi {
 public:
  // The medication-history window itself, modal, showing the session's lists.
  virtual void ShowHistory() = 0;
};

class MediHistorySession : public ConsentFlow {
 public:
  // The patient, institution and prescriber (wire text) go into the record unchanged.
  MediHistorySession(const std::string& juminNo, const std::string& adminCode, const std::string& licenseNo,
                     MediHistoryUi& ui);

  // "Y" for an emergency look-up, else "N" (the start); set before Run with the same flag.
  void SetEmergency(const std::u16string& flag) { m_strEmergency = flag; }
  const std::u16string& Emergency() const { return m_strEmergency; }

  // Inquire, then the page of the service (channel "C") or the window; 0 or Inquire's code.
  int Run(const std::u16string& flag);
  // "N": the consent steps and the normal look-up ("2"); any other flag: the user confirms the legal
  // ground of an emergency look-up ("3"), -1 when not.
  int Inquire(const std::u16string& flag);
  int SendRequest(const std::string& type, const std::u16string& param) override;
  // The record's rules; a failure is logged, shown and returned.
  int ValidateInput();

  const C투약이력& Record() const { return m_record; }
  // The lists of the last three-table reply; null until one came.
  const core::CInjectInfoList* Medication() const { return m_pMedication.get(); }
  const core::CAllergySeftInfoList* Allergies() const { return m_pAllergies.get(); }
  const core::CAllergySeftInfoList* Herbals() const { return m_pHerbals.get(); }

 protected:
  void Identifiers(std::string& juminNo, std::string& adminCode, std::string& licenseNo) const override;

 private:
  // The three tables of a look-up's reply into new lists; 16005 (nothing replaced) for a short row.
  int ReadLists(const core::CPacket& reply);

  MediHistoryUi& m_historyUi;
  C투약이력 m_record;
  std::u16string m_strEmergency = u"N";
  std::unique_ptr<core::CInjectInfoList> m_pMedication;
  std::unique_ptr<core::CAllergySeftInfoList> m_pAllergies;
  std::unique_ptr<core::CAllergySeftInfoList> m_pHerbals;
};

}  // namespace dialogs
