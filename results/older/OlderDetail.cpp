/*
 * Builds the older window's detail pane from one finding as an ordered list of (control id, text)
 * pairs, converting the record's CP949 fields to UTF-16. It also records where the message's
 * bracketed part lies so the window can mark it. Text looks a field up by id for whoever needs one
 * value.
 */
#include "results/older/OlderDetail.h"

#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/window/BracketRun.h"
#include "results/window/DetailFormat.h"

namespace results {

// A linear search over the eighteen fields that returns the first match.
std::u16string OlderDetail::Text(int id) const {
  for (const Field& field : fields) {
    if (field.id == id)
      return field.text;
  }
  return {};
}

OlderDetail MakeOlderDetail(const check::C점검결과& result) {
  OlderDetail detail;
  // add appends in call order, and that order is the order the pane fills its fields.
  const auto add = [&detail](int id, std::u16string text) {
    detail.fields.push_back({id, std::move(text)});
  };
  const core::C상대처방정보& other = result.counterpart;

  add(kDetailDrugName, plat::Cp949ToUtf16(result.dosage.MDS_NM));
  add(kDetailOtherDrugName, plat::Cp949ToUtf16(result.dpDosage.MDS_NM));
  add(kDetailIngredient, plat::Cp949ToUtf16(result.dosage.CMPT_NM));
  add(kDetailOtherIngredient, plat::Cp949ToUtf16(result.dpDosage.CMPT_NM));

  std::u16string message = plat::Cp949ToUtf16(result.check.EXM_RST_TXT);
  const BracketRun run = SplitBracketRun(message);
  if (run.marked) {
    // The mark starts at the first "[" of the whole message and is as long as the run's bracket
    // text. For example, "AB[CD]E" gives markFrom 2 and markLength 4 when the bracket is "[CD]".
    detail.markFrom = static_cast<int>(message.find(u'['));
    detail.markLength = static_cast<int>(run.bracket.size());
  }
  // The message is moved only after the mark has been measured from it.
  add(kDetailMessage, std::move(message));

  // A dose that is no positive number shows neither the dose nor the days.
  const float dose = DailyDose(result.dpDosage.FQ1_MDQTY, result.dpDosage.DD1_MDC_FQ);
  // Zero, a negative value or NaN all fail this test, so both the dose and days fields stay empty.
  const bool dosed = dose > 0;
  add(kDetailDailyDose, dosed ? DoseText(dose) : std::u16string());
  add(kDetailTotalDays, dosed ? plat::Cp949ToUtf16(result.dpDosage.TOT_MDC_DD) : std::u16string());

  // These dates come from the counterpart prescription: the prescribing side first, then the
  // dispensing side.
  add(kDetailPrescribedOn, FormatDate(other.DP_PRSC_DD));
  add(kDetailDispensedOn, FormatDate(other.DP_CPMD_DD));
  add(kDetailNotice, plat::Cp949ToUtf16(result.check.SEFT_INFM));
  add(kDetailPrescriber, plat::Cp949ToUtf16(other.DP_PRSC_ADM_NM));
  add(kDetailPrescriberTel, plat::Cp949ToUtf16(other.DP_PRSC_ADM_TELNO));
  add(kDetailDoctor, plat::Cp949ToUtf16(other.DP_PRSC_DR_NM));
  // The "전송시각" fields join each side's date with its time of day.
  add(kDetailPrescribedAt, FormatDateTime(other.DP_PRSC_DD, other.DP_PRSC_HMS));
  add(kDetailDispenser, plat::Cp949ToUtf16(other.DP_CPMD_ADM_NM));
  add(kDetailDispenserTel, plat::Cp949ToUtf16(other.DP_CPMD_ADM_TELNO));
  add(kDetailPharmacist, plat::Cp949ToUtf16(other.DP_CPMD_PHMC_NM));
  add(kDetailDispensedAt, FormatDateTime(other.DP_CPMD_DD, other.DP_CPMD_HMS));
  return detail;
}

}  // namespace results
