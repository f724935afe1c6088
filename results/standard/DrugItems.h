#pragma once
// The process-wide drug lists of the drug search pop-up: the hits of its last search, and the drug
// pairs of the current check result, which the standard result window fills and the pop-up's upper
// grid lists. Both live on the user-interface thread only and are held by value.
#include <string>
#include <utility>
#include <vector>

namespace results {

// One drug as the search and the result window know it.
struct CDrugItem {
  std::u16string m_strCode;        // medc_cd
  std::u16string m_strName;        // artcnm
  std::u16string m_strIngredient;  // gnl_nm_cd
  std::u16string m_strExtra;       // filled by the result window only; the search leaves it empty
};

// (input drug, taken drug) of one finding.
using CDrugPair = std::pair<CDrugItem, CDrugItem>;

// The hits of the pop-up's last search: emptied by each search and by the pop-up's close box.
extern std::vector<CDrugItem> g_drugItems;
// The drug pairs of the current check result.
extern std::vector<CDrugPair> g_drugPairs;

}  // namespace results
