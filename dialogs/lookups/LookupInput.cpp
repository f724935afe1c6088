/*
 * Implements the checks and the licence padding of the hand-entry forms. CheckLookupInput writes
 * the trimmed texts back through its references, so the caller holds the cleaned values even after
 * a refusal.
 */
#include "dialogs/lookups/LookupInput.h"

#include <algorithm>

#include "core/text/WhiteSpace.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

namespace {

constexpr size_t kInstitutionLength = 8;
constexpr size_t kResidentLength = 13;
constexpr size_t kLicenceMax = 6;

// Shows the text in an OK box and yields false, so each check refuses in one statement.
bool Refuse(const char16_t* text) {
  ui::ShowMessageBox(text, ui::MB_OK);
  return false;
}

}  // namespace

const LookupInputTexts kDiseaseInputTexts = {
    u"요양기관코드가 존재하지 않습니다.\n요양기관코드를 입력하세요.",
    u"요양기관코드의 길이가 맞지 않습니다.\n요양기관코드를 다시 확인해 주십시오.",
    u"의사 면호번호의 길이가 맞지 않습니다.\n의사면호번호는 6자리 이하로 입력하세요.",
};

const LookupInputTexts kHistoryInputTexts = {
    u"처방기관코드가 존재하지 않습니다.\n처방기관코드를 입력하세요.",
    u"처방기관코드의 길이가 맞지 않습니다.\n처방기관코드를 다시 확인해 주십시오.",
    u"의사면호번호의 길이가 맞지 않습니다.\n의사면호번호는 6자리 이하로 입력하세요.",
};

bool CheckLookupInput(std::u16string& institution, std::u16string& resident, std::u16string& licence,
                      const LookupInputTexts& texts) {
  // Trimming comes first, so a code with surrounding spaces still passes the length check.
  institution = core::TrimWide(institution);
  resident = core::TrimWide(resident);
  licence = core::TrimWide(licence);
  if (institution.empty())
    return Refuse(texts.institutionEmpty);
  if (institution.size() != kInstitutionLength)
    return Refuse(texts.institutionLength);
  if (resident.empty())
    return Refuse(u"환자 주민번호가 존재하지 않습니다.\n환자 주민번호를 입력하세요.");
  // Hyphens go after the empty test: a resident number of only "-" passes it and then fails the
  // length check with size 0.
  std::erase(resident, u'-');
  if (resident.size() != kResidentLength)
    return Refuse(u"환자 주민번호의 길이가 맞지 않습니다.\n환자 주민번호를 다시 확인해 주십시오.");
  if (licence.empty())
    return Refuse(u"의사 면허번호가 존재하지 않습니다.\n의사 면허번호를 입력하세요.");
  // Only the upper bound is checked here; PadLicence fills shorter numbers up to 6.
  if (licence.size() > kLicenceMax)
    return Refuse(texts.licenceLength);
  return true;
}

std::u16string PadLicence(std::u16string_view licence) {
  std::u16string padded(licence);
  // Example: "123" gets three '0's in front and becomes "000123"; "1234567" is returned unchanged.
  if (padded.size() < kLicenceMax)
    padded.insert(0, kLicenceMax - padded.size(), u'0');
  return padded;
}

}  // namespace dialogs
