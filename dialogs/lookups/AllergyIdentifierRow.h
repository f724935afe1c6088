#pragma once
// The patient's identifiers both allergy windows show across their top: "수진자생년월일" (the first six
// digits of the resident number), "처방의사면허번호" and "처방기관기호", each a label and a value.
#include <QGridLayout>

class QLabel;
class QWidget;

namespace dialogs {

class C알러지;

// The three labels and values as children of `owner`, numbered as the allergy dialogs number them;
// the values go into `values` (birth date, licence, institution).
QGridLayout* MakeAllergyIdentifierRow(QWidget* owner, QLabel* (&values)[3]);
// The identifiers of `record` into the values.
void ShowAllergyIdentifiers(QLabel* const (&values)[3], const C알러지& record);

}  // namespace dialogs
