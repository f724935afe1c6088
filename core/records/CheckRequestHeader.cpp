/*
 * Fills, stores, loads and serializes the header of a check request. Per-part tables pair each
 * member with its DUR_PRSC column, and StoreColumns and LoadColumns use them. The patient and
 * prescription parts also have separate wire-order arrays for ToRow. C점검일반::FromPrescription fills
 * the parts from the prescription and the settings, and SetMedicineCounts sets the two counts
 * afterwards. StoreToTable and LoadFromTable move the kind, the key and every part to and from one
 * DUR_PRSC row, with the resident number scrambled in the row. ToRow appends the kind and then
 * each part.
 */
#include "core/records/CheckRequestHeader.h"

#include "core/records/DurTables.h"
#include "core/records/MemberColumns.h"
#include "core/records/ResidentScramble.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

namespace core {

namespace {

// A prescription field as the message carries it: CP949.
std::string FieldCp949(const PrescriptionSource& prescription, PrscField field) {
  // HeaderText gives UTF-16 text. Every header member holds CP949 wire bytes, so each field is
  // converted here.
  return plat::Utf16ToCp949(prescription.HeaderText(field));
}

// Takes the array by reference so that N is deduced. Appends members in the array's order, which
// is the wire order and not the column-table order.
template <class Record, size_t N>
void AppendMembers(const Record& record, std::string Record::*const (&members)[N], CStringArrayA& row) {
  for (auto member : members)
    row.Add(record.*member);
}

// A member and the DUR_PRSC column it is stored in.
template <class Record>
using PrscColumn = MemberColumn<Record, prsc::Column>;

// Pairs a member with the prsc constant of the same name, so a member cannot be matched to a
// differently named column. The macro is undefined after the tables.
#define PRSC_COLUMN(Record, name) \
  PrscColumn<Record> {            \
    &Record::name, prsc::name     \
  }

// PAT_SERIAL is stored and loaded through this table, but it is absent from kPatientWire, so it is
// never sent.
constexpr PrscColumn<C환자정보> kPatientColumns[] = {
    PRSC_COLUMN(C환자정보, PAT_JUMIN_NO), PRSC_COLUMN(C환자정보, PAT_NM),
    PRSC_COLUMN(C환자정보, PAT_TELNO),    PRSC_COLUMN(C환자정보, PAT_INSUP_TP_CD),
    PRSC_COLUMN(C환자정보, PAT_PW_YN),    PRSC_COLUMN(C환자정보, PAT_SERIAL)};

// Used for store and load only. The wire order differs and comes from kPrescriptionWire.
constexpr PrscColumn<C처방전정보> kPrescriptionColumns[] = {
    PRSC_COLUMN(C처방전정보, PRSC_DD),           PRSC_COLUMN(C처방전정보, PRSC_HMS),
    PRSC_COLUMN(C처방전정보, PRSC_ADM_SYM),      PRSC_COLUMN(C처방전정보, PRSC_ADM_NM),
    PRSC_COLUMN(C처방전정보, PRSC_ADM_TELNO),    PRSC_COLUMN(C처방전정보, PRSC_ADM_FAX_NO),
    PRSC_COLUMN(C처방전정보, PRSC_LCS_CL_TP_CD), PRSC_COLUMN(C처방전정보, PRSC_DR_LCS_NO),
    PRSC_COLUMN(C처방전정보, PRSC_MEDP_NM),      PRSC_COLUMN(C처방전정보, PRSC_GRANT_NO),
    PRSC_COLUMN(C처방전정보, PRSC_SPC_SYM),      PRSC_COLUMN(C처방전정보, PRSC_DGSBJT_CD),
    PRSC_COLUMN(C처방전정보, PRSC_MSICK_CD),     PRSC_COLUMN(C처방전정보, PRSC_CPMD_CL_CD),
    PRSC_COLUMN(C처방전정보, PRSC_CPMD_REF_ITM), PRSC_COLUMN(C처방전정보, PRSC_IJCTM_PRSC_DESC),
    PRSC_COLUMN(C처방전정보, PRSC_USE_DDCNT),    PRSC_COLUMN(C처방전정보, PRSC_USG),
    PRSC_COLUMN(C처방전정보, PRSC_MDS_CNT)};

// Also serves as the wire order: ToRow walks this table, so reordering its entries reorders the
// sent fields. The same holds for kManagementColumns.
constexpr PrscColumn<C조제전정보> kDispensingColumns[] = {
    PRSC_COLUMN(C조제전정보, CPMD_DD),        PRSC_COLUMN(C조제전정보, CPMD_HMS),
    PRSC_COLUMN(C조제전정보, CPMD_ADM_SYM),   PRSC_COLUMN(C조제전정보, CPMD_ADM_NM),
    PRSC_COLUMN(C조제전정보, CPMD_ADM_TELNO), PRSC_COLUMN(C조제전정보, CPMD_PHMC_LCS_NO),
    PRSC_COLUMN(C조제전정보, CPMD_PHMC_NM),   PRSC_COLUMN(C조제전정보, CPMD_ETC_TXT),
    PRSC_COLUMN(C조제전정보, CPMD_MDS_CNT)};

constexpr PrscColumn<C관리정보> kManagementColumns[] = {
    PRSC_COLUMN(C관리정보, COMPO_MOD_VER),    PRSC_COLUMN(C관리정보, STD_DB_VER),
    PRSC_COLUMN(C관리정보, DMD_SW_ENTP_CD),   PRSC_COLUMN(C관리정보, SND_MEU_TP_CD),
    PRSC_COLUMN(C관리정보, RE_SND_IN_EXM_CD), PRSC_COLUMN(C관리정보, REQ_EXM_STEP_TP_CD),
    PRSC_COLUMN(C관리정보, REQ_EXM_TP_CD)};

#undef PRSC_COLUMN

// Wire orders. The patient sends its first five members, the prescription moves the grant number up
// to the fourth place, dispensing and management send their column members in order.
constexpr std::string C환자정보::*kPatientWire[] = {&C환자정보::PAT_JUMIN_NO, &C환자정보::PAT_NM,
                                                    &C환자정보::PAT_TELNO, &C환자정보::PAT_INSUP_TP_CD,
                                                    &C환자정보::PAT_PW_YN};

// The same 19 members as kPrescriptionColumns, but with PRSC_GRANT_NO moved up to fourth place.
constexpr std::string C처방전정보::*kPrescriptionWire[] = {
    &C처방전정보::PRSC_DD,           &C처방전정보::PRSC_HMS,
    &C처방전정보::PRSC_ADM_SYM,      &C처방전정보::PRSC_GRANT_NO,
    &C처방전정보::PRSC_ADM_NM,       &C처방전정보::PRSC_ADM_TELNO,
    &C처방전정보::PRSC_ADM_FAX_NO,   &C처방전정보::PRSC_LCS_CL_TP_CD,
    &C처방전정보::PRSC_DR_LCS_NO,    &C처방전정보::PRSC_MEDP_NM,
    &C처방전정보::PRSC_SPC_SYM,      &C처방전정보::PRSC_DGSBJT_CD,
    &C처방전정보::PRSC_MSICK_CD,     &C처방전정보::PRSC_CPMD_CL_CD,
    &C처방전정보::PRSC_CPMD_REF_ITM, &C처방전정보::PRSC_IJCTM_PRSC_DESC,
    &C처방전정보::PRSC_USE_DDCNT,    &C처방전정보::PRSC_USG,
    &C처방전정보::PRSC_MDS_CNT};

}  // namespace

void C환자정보::ToRow(CStringArrayA& row) const {
  AppendMembers(*this, kPatientWire, row);
}

// Copies the six columns first, then scrambles the number already written into the row, in place.
// The scramble's result is the return value.
bool C환자정보::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kPatientColumns, row);
  return ScrambleStoredJuminNo(row[prsc::PAT_JUMIN_NO]);
}

bool C환자정보::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kPatientColumns, row);
  // The member is loaded in its stored form and then unscrambled in place.
  return UnscrambleStoredJuminNo(PAT_JUMIN_NO);
}

void C처방전정보::ToRow(CStringArrayA& row) const {
  AppendMembers(*this, kPrescriptionWire, row);
}

void C처방전정보::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kPrescriptionColumns, row);
}

void C처방전정보::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kPrescriptionColumns, row);
}

// No separate wire array here: the column table's order is what goes on the wire.
void C조제전정보::ToRow(CStringArrayA& row) const {
  for (const auto& c : kDispensingColumns)
    row.Add(this->*c.member);
}

void C조제전정보::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kDispensingColumns, row);
}

void C조제전정보::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kDispensingColumns, row);
}

void C관리정보::ToRow(CStringArrayA& row) const {
  for (const auto& c : kManagementColumns)
    row.Add(this->*c.member);
}

void C관리정보::StoreToTable(CDurRow& row) const {
  StoreColumns(*this, kManagementColumns, row);
}

void C관리정보::LoadFromTable(const CDurRow& row) {
  LoadColumns(*this, kManagementColumns, row);
}

int C점검일반::FromPrescription(const PrescriptionSource& src) {
  // Every setting read below goes through the one object returned here.
  const auto cfg = g_cfgDur.Get();

  // Read first, because dispensing_side below depends on the kind.
  PRSC_CPMD_CL_TP_CD = FieldCp949(src, PrscField::AdminType);

  patient.PAT_JUMIN_NO = FieldCp949(src, PrscField::JuminNo);
  patient.PAT_NM = FieldCp949(src, PrscField::PatNm);
  // The telephone number stays at the claim software; the field tells the server which result
  // window the user has chosen.
  patient.PAT_TELNO = cfg->m_bStandardResultWindow ? "Y" : "N";
  patient.PAT_INSUP_TP_CD = FieldCp949(src, PrscField::InsurerType);
  patient.PAT_PW_YN = FieldCp949(src, PrscField::PregWmnYN);

  prescription.PRSC_DD = FieldCp949(src, PrscField::PrscPresDt);
  prescription.PRSC_HMS = FieldCp949(src, PrscField::PrscPresTm);
  prescription.PRSC_ADM_SYM = FieldCp949(src, PrscField::MprscIssueAdmin);
  prescription.PRSC_ADM_NM = FieldCp949(src, PrscField::PrscAdminName);
  prescription.PRSC_ADM_TELNO = FieldCp949(src, PrscField::PrscTel);
  prescription.PRSC_ADM_FAX_NO = FieldCp949(src, PrscField::PrscFax);
  prescription.PRSC_LCS_CL_TP_CD = FieldCp949(src, PrscField::PrscLicType);
  prescription.PRSC_DR_LCS_NO = FieldCp949(src, PrscField::DrLicNo);
  prescription.PRSC_MEDP_NM = FieldCp949(src, PrscField::PrscName);
  prescription.PRSC_GRANT_NO = FieldCp949(src, PrscField::MprscGrantNo);
  prescription.PRSC_SPC_SYM = FieldCp949(src, PrscField::PrscMdFee);
  prescription.PRSC_DGSBJT_CD = FieldCp949(src, PrscField::Dsbjt);
  prescription.PRSC_MSICK_CD = FieldCp949(src, PrscField::MainSick);
  prescription.PRSC_CPMD_CL_CD = FieldCp949(src, PrscField::PrscClCode);
  prescription.PRSC_CPMD_REF_ITM = FieldCp949(src, PrscField::PrscRef);
  prescription.PRSC_IJCTM_PRSC_DESC = FieldCp949(src, PrscField::PrscIjCtm);
  prescription.PRSC_USE_DDCNT = FieldCp949(src, PrscField::PrscPeriod);
  prescription.PRSC_USG = FieldCp949(src, PrscField::PrscUsage);

  // Only a kind of exactly "P" fills the dispensing texts. For any other kind, empty included, all
  // eight stay empty. CPMD_MDS_CNT is not set here.
  const bool dispensing_side = PRSC_CPMD_CL_TP_CD == "P";
  auto dispensingText = [&](PrscField field) {
    return dispensing_side ? FieldCp949(src, field) : std::string();
  };
  dispensing.CPMD_DD = dispensingText(PrscField::MakerDate);
  dispensing.CPMD_HMS = dispensingText(PrscField::MakerTime);
  dispensing.CPMD_ADM_SYM = dispensingText(PrscField::MakerIssueAdmin);
  dispensing.CPMD_ADM_NM = dispensingText(PrscField::MakerAdminName);
  dispensing.CPMD_ADM_TELNO = dispensingText(PrscField::MakerTel);
  dispensing.CPMD_PHMC_LCS_NO = dispensingText(PrscField::MakerLic);
  dispensing.CPMD_PHMC_NM = dispensingText(PrscField::MakerName);
  dispensing.CPMD_ETC_TXT = dispensingText(PrscField::MakerUsage);

  management.COMPO_MOD_VER = plat::Utf16ToCp949(cfg->m_strComVersion);
  management.STD_DB_VER = plat::Utf16ToCp949(cfg->m_strRefDbVersion);
  // The two fields are joined with no separator between them.
  management.DMD_SW_ENTP_CD =
      FieldCp949(src, PrscField::AppIssueAdmin) + FieldCp949(src, PrscField::AppIssueCode);
  // "B" when the broker setting is on, otherwise "C".
  management.SND_MEU_TP_CD = cfg->m_bBroker ? "B" : "C";
  // Cleared on every fill, so a value left from an earlier use never travels.
  management.RE_SND_IN_EXM_CD.clear();
  management.REQ_EXM_STEP_TP_CD = "2";
  management.REQ_EXM_TP_CD = FieldCp949(src, PrscField::PrscYN);
  // Always 0; the header is filled whatever the prescription holds.
  return 0;
}

void C점검일반::SetMedicineCounts(int count) {
  // Example: a count of 3 gives "3".
  prescription.PRSC_MDS_CNT = plat::FormatC("%d", count);
  // Example: kind "M" with count 3 gives PRSC_MDS_CNT "3" and CPMD_MDS_CNT "0". Any other kind,
  // "P" or otherwise, gives "3" for both.
  dispensing.CPMD_MDS_CNT = PRSC_CPMD_CL_TP_CD == "M" ? std::string("0") : prescription.PRSC_MDS_CNT;
}

bool C점검일반::StoreToTable(CDurRow& row) const {
  // The kind and the key are plain copies; only the patient's resident number is transformed on
  // the way into the row.
  row[prsc::PRSC_CPMD_CL_TP_CD] = PRSC_CPMD_CL_TP_CD;
  row[prsc::PRSC_KEY] = PRSC_KEY;
  // The patient's result is kept, but the other parts are stored even when the scramble fails.
  const bool stored = patient.StoreToTable(row);
  prescription.StoreToTable(row);
  dispensing.StoreToTable(row);
  management.StoreToTable(row);
  return stored;
}

bool C점검일반::LoadFromTable(const CDurRow& row) {
  PRSC_CPMD_CL_TP_CD = row[prsc::PRSC_CPMD_CL_TP_CD];
  PRSC_KEY = row[prsc::PRSC_KEY];
  // As in StoreToTable, every part is loaded whatever the unscramble returns.
  const bool loaded = patient.LoadFromTable(row);
  prescription.LoadFromTable(row);
  dispensing.LoadFromTable(row);
  management.LoadFromTable(row);
  return loaded;
}

// One kind field, then 5 + 19 + 9 + 7 part fields, 41 in all.
void C점검일반::ToRow(CStringArrayA& row) const {
  row.Add(PRSC_CPMD_CL_TP_CD);
  patient.ToRow(row);
  prescription.ToRow(row);
  dispensing.ToRow(row);
  management.ToRow(row);
}

}  // namespace core
