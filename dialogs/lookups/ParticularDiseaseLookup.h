#pragma once
// The infectious-disease look-up ("N1500") of the tray's form, without its window: the input checks,
// the request and the result lines. Progress and results are lines written to the form's read-only
// result box; only input errors are message boxes. A failed step writes its code and then the code's
// text ("오류코드:%d, %s"); the codes of a failed validation, send or reply also become the last error.
#include <string>

namespace dialogs {

// The form's result box.
class DiseaseResultBox {
 public:
  virtual ~DiseaseResultBox() = default;
  virtual void Clear() = 0;
  // Adds `text` at the end of the box.
  virtual void Append(const std::u16string& text) = 0;
};

class ParticularDiseaseLookup {
 public:
  // An input check refused the request (its box was shown); the result box is unchanged.
  static constexpr int kInputRefused = -1;

  explicit ParticularDiseaseLookup(DiseaseResultBox& box) : m_box(box) {}

  // The form's "감염병 조회" with the typed texts: 0 when the service answered (with or without
  // results), kInputRefused, or the code of the failed step.
  int Check(std::u16string institution, std::u16string resident, std::u16string licence);

  // The licence number of the last request that passed the input checks, padded to 6 with '0's; the
  // tray stores it. Empty until then.
  const std::u16string& KeptLicence() const { return m_strKeptLicence; }

 private:
  void End();
  // A failed step: "***** ParticularDiseaseCheck() " + `step` + the code, then the code's `text` and
  // the closing line; returns the code.
  int Fail(const char* step, int code, const std::string& text);

  DiseaseResultBox& m_box;
  std::u16string m_strKeptLicence;
};

}  // namespace dialogs
