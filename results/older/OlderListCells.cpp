/*
 * Fills one cell record of the older result list from a finding. It first sets the selection and
 * check flags shared by every column, then the text of the asked column, then a tool tip copied
 * from that text.
 */
#include "results/older/OlderListCells.h"

#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "results/rules/ResultRows.h"
#include "results/window/BracketRun.h"

namespace results {

void FillOlderCellInfo(ui::QuickListItemInfo& info, const check::C점검결과& result, bool excluded,
                       int prscClass) {
  // A selected row's colour also covers its check box.
  info.noSelection = false;
  info.checkBoxNoSelection = false;
  // The checked bit is only ever added here, never cleared, so for a row that is not excluded it
  // stays as the list passed it in.
  if (excluded)
    info.checkState |= ui::kCheckStateChecked;
  // Plain text is the default; only column 3 switches to the two-part mode.
  info.textMode = 0;
  switch (info.subItem) {
    case 1:
      // Only findings marked "I" or "J" get a box, although the checked bit above is set for any
      // excluded row.
      info.hasCheckBox = result.m_strLocalInfo3 == "I" || result.m_strLocalInfo3 == "J";
      info.checkBoxCentered = true;
      break;
    case 2:
      info.text = KindText(result, prscClass);
      break;
    case 3: {
      info.text = plat::Cp949ToUtf16(result.check.EXM_RST_TXT);
      const BracketRun run = SplitBracketRun(info.text);
      if (run.marked) {
        info.firstPart = run.bracket;
        info.secondPart = run.rest;
        // Mode 1 draws firstPart (the bracket) and then secondPart (the rest).
        info.textMode = 1;
      }
      break;
    }
    case 4:
      info.text = plat::Cp949ToUtf16(result.dosage.MDS_NM);
      break;
    case 5:
      info.text = plat::Cp949ToUtf16(result.dpDosage.MDS_NM);
      break;
    case 6:
      // The code stays empty while the reason text is blank; a text without a code shows
      // kTextEntryItem instead.
      if (!IsBlankReason(result.check.RS_TXT))
        info.text = result.check.RS_CD.empty() ? std::u16string(kTextEntryItem)
                                               : plat::Cp949ToUtf16(result.check.RS_CD);
      break;
    case 7:
      info.text = plat::Cp949ToUtf16(result.check.RS_TXT);
      break;
    default:
      break;
  }
  // A text cut at its cell's end reads whole as the cell's tool tip.
  info.tooltip = info.subItem >= 2 ? info.text : std::u16string();
}

}  // namespace results
