#pragma once
// The two result windows: the standard one (CVioDlg_2) and the older one (CVioDlg, [Option] OldVio 1).

namespace results {

enum class ResultWindowFlavour {
  kStandard,
  kOlder
};

}  // namespace results
