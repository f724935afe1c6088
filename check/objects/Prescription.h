#pragma once
// The automation object "QuvaDur.Prescription" (interface IQUVAPrescription) through which the claim
// software hands a prescription over: 39 header texts and a list of medicines walked with a cursor.
// The check path reads it through core::PrescriptionSource and validates it first (Validate).
//
// The medicine cursor is the medicine list's own cursor. Removing a medicine moves a cursor that
// stood on it to the following medicine, and a removed current medicine leaves no current medicine,
// so neither ever refers to a freed medicine.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/Guid.h"
#include "automation/TypeLibrary.h"
#include "core/records/PrescribedMedicine.h"
#include "core/records/PrescriptionSource.h"

namespace check {

class CPrescription : public automation::AutomationObject, public core::PrescriptionSource {
 public:
  static constexpr int kHeaderCount = static_cast<int>(core::PrscField::Count);
  // What the string properties of the current medicine read while there is none.
  static constexpr const char16_t* kNoMedicineText = u"현재 약품항목이 NULL 입니다.";

  CPrescription();
  ~CPrescription() override;

  static const char16_t* ProgId() { return u"QuvaDur.Prescription"; }
  static automation::Guid Clsid();
  static automation::Guid Iid();
  static const automation::DispatchMap& Map();
  // The interface as the type library describes it (its spellings where they differ from the map's).
  static automation::InterfaceDescription Describe();
  static void RegisterIn(automation::ClassRegistry& registry);

  std::u16string ClassName() const override { return u"CPrescription"; }
  // Its header texts and its medicines.
  uint64_t HeldBytes() const override;

  // core::PrescriptionSource
  std::u16string HeaderText(core::PrscField field) const override;
  void RewindMedicine() override;
  core::C처방약품* StepMedicine() override;

  // The property put: stores the value trimmed of white space on both sides.
  void SetHeaderText(core::PrscField field, std::u16string_view value);

  // The members of the interface, also called directly by the program and the tests. Codes are those
  // of the error-code table; AddMedicine, RemoveMedicine and ClearMedicine record their outcome for
  // LastErrorMsg.
  int AddMedicine(int32_t prscType, std::u16string_view medcCD, std::u16string_view medcNM,
                  std::u16string_view gnlNMCD, std::u16string_view gnlNM, float ddMqtyFreq, float ddExecFreq,
                  int32_t mdcnExecFreq, std::u16string_view insudmdtype, std::u16string_view ioHsp,
                  std::u16string_view prscUsg);
  int RemoveMedicine(int32_t prscType, std::u16string_view medcCD, std::u16string_view medcNM,
                     std::u16string_view gnlNMCD, std::u16string_view gnlNM, float ddMqtyFreq,
                     float ddExecFreq, int32_t mdcnExecFreq);
  bool NextMedicine();
  int ClearMedicine();
  int CountMedicine() const { return m_medicines.GetCount(); }
  const core::C처방약품* CurrentMedicine() const { return m_current; }

  // Checks the header and the medicines before anything is built from the prescription: the code of
  // the first rule that fails, or 0. Cuts a patient name longer than 20 characters and moves the
  // medicine cursor.
  int Validate();

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }
  void OnFinalRelease() override;

 private:
  std::u16string& Header(core::PrscField field) { return m_header[static_cast<int>(field)]; }
  const std::u16string& Header(core::PrscField field) const { return m_header[static_cast<int>(field)]; }

  std::array<std::u16string, kHeaderCount> m_header;
  core::C처방약품목록 m_medicines;
  core::C처방약품* m_current = nullptr;
};

}  // namespace check
