#pragma once
// Named result codes of the error-code table that the program itself produces or acts on, the one code
// it answers without a table entry, and the server's own codes that it acts on. Their texts are in the
// table (net/errors/ErrorCodeTable.h). Every layer names these codes from here (the lowest layer that
// produces them: the records validate their own values); nothing declares them again.

namespace core::rc {

inline constexpr int kUnknownFailure = 10001;
inline constexpr int kEmptyReason = 11000;        // a reason text to keep that is empty
inline constexpr int kNoEndpoint = 11001;         // no host or port configured
inline constexpr int kSettingsFileError = 11001;  // a settings file cannot keep what was set in it
inline constexpr int kRefDbError = 11002;         // the reference database cannot be read
inline constexpr int kLocalDbError = 11003;       // the local database (unsent checks) cannot be used
inline constexpr int kConnectFailed = 12001;
inline constexpr int kNotLoggedIn = 12002;  // no valid certificate login outside broker mode
inline constexpr int kNoCertModule = 12004;
// A component sync step still runs; also what a check answers before the first sync has brought the
// reference data ("동기화 수행중": the data is on its way, not damaged).
inline constexpr int kStepRunning = 12005;
inline constexpr int kSendRunning = 12006;  // the main frame's background send thread is busy
// The worker could not be made; also: another sync or update check is running, or the program has no
// piece to run the work (no main window).
inline constexpr int kThreadCreateFailed = 12007;
inline constexpr int kThreadResumeFailed = 12008;
inline constexpr int kSignFailed = 12009;
inline constexpr int kOpenFailed = 12010;        // a protected reply could not be opened
inline constexpr int kMalformedFailure = 12011;  // a failure reply without a readable code

// The request's own values (the first failing rule's code).
inline constexpr int kBadResidentNo = 13000;  // not 13 digits
inline constexpr int kBadAdminCode = 13001;   // no institution code, or not 8 characters
inline constexpr int kBadGrantNo = 13002;     // the prescription's grant number
inline constexpr int kBadLicenseNo = 13003;   // the prescriber's licence number
inline constexpr int kBadInsuranceKind = 13004;
inline constexpr int kBadDepartment = 13005;
inline constexpr int kBadMainDisease = 13006;
inline constexpr int kBadPatientName = 13007;
inline constexpr int kBadMedicineCode = 13008;
inline constexpr int kBadMedicineName = 13009;
inline constexpr int kBadIngredientCode = 13010;
inline constexpr int kBadIngredientName = 13011;
inline constexpr int kBadClaimKind = 13012;   // the medicine's insurance claim kind
inline constexpr int kBadReasonCode = 13013;  // a reason code, or a cancellation's reason
inline constexpr int kReasonTooLong = 13014;  // a reason text over 200 bytes
inline constexpr int kBadClassCode = 13015;   // the medicine's classification type
inline constexpr int kBadPrscType = 13016;    // the medicine's prescription type (prscType)
inline constexpr int kMedicineCount = 13017;  // the reported medicines are not the checked ones
inline constexpr int kMissingReason = 13018;  // a finding that needs a reason has none
inline constexpr int kBadPrscKind = 13019;    // prescription or dispensing ("M" / "P", ...)
inline constexpr int kBadPregnancy = 13021;   // the patient's pregnancy mark
inline constexpr int kBadPrescriptionDate = 13022;
inline constexpr int kBadPrescriber = 13024;  // the prescribing institution
inline constexpr int kBadPrescriberPhone = 13025;
inline constexpr int kBadPrescriberFax = 13026;
inline constexpr int kBadDoctorName = 13028;
inline constexpr int kBadSpecialCode = 13029;   // the prescription's special mark
inline constexpr int kBadPrscTypeCode = 13030;  // the prescription's dispensing type code
inline constexpr int kBadPrscNote = 13031;
inline constexpr int kBadInjectionRecord = 13032;
inline constexpr int kBadPrscDays = 13033;  // the prescription's days of use
inline constexpr int kBadDosage = 13034;    // the medicine's directions
inline constexpr int kBadDispensingDate = 13035;
inline constexpr int kBadDispenserCode = 13037;  // the dispensing institution code
inline constexpr int kBadDispenserName = 13038;
inline constexpr int kBadDispenserPhone = 13039;
inline constexpr int kBadPharmacistLicense = 13040;
inline constexpr int kBadPharmacistName = 13041;
inline constexpr int kBadDispensingNote = 13042;
inline constexpr int kBadVendorCode = 13043;        // the billing software vendor's code
inline constexpr int kBadInOutCode = 13044;         // outside (1) / inside (2) / PRN (3, 4)
inline constexpr int kDosageTooLong = 13045;        // directions over 40 bytes
inline constexpr int kBadVendorCertCode = 13046;    // the billing software's certification code
inline constexpr int kReasonNotForFinding = 13047;  // a reason code that no finding of the check takes
inline constexpr int kNoReasonText = 13048;
inline constexpr int kPharmacySaleClaim = 13049;  // a claim code of a medicine sold over the counter
// Classes "03" and "04" with an issuing institution that has no '8' in third place.
inline constexpr int kClass03Issuer = 13050;
inline constexpr int kClass04Issuer = 13051;
inline constexpr int kBadInsurerKind = 13052;   // an insurer kind the service does not take
inline constexpr int kNoAllergyRecord = 13056;  // an allergy or side-effect record without content
inline constexpr int kBadManagementNo = 13057;  // the prescription's or dispensing's management number
inline constexpr int kBadCheckCode = 13063;     // a check (exam) kind that is not what it must be
inline constexpr int kBadReasonText = 13064;    // a reason text holding what may not travel

inline constexpr int kSyncStarted = 16000;    // a component sync run has started (or was queued)
inline constexpr int kUserMayNot = 16001;     // the settings do not let the claim software ask for it
inline constexpr int kServerFailure = 16003;  // the server's own code and text stand in
inline constexpr int kServiceUnavailable = 16004;
inline constexpr int kProtocolError = 16005;
inline constexpr int kTimeout = 16006;
inline constexpr int kNoMedicine = 16009;       // the prescription has no medicine to check
inline constexpr int kNotSentMessage = 16011;   // a message the check path does not handle
inline constexpr int kItemCount = 16012;        // a reply with findings carries other than one table of them
inline constexpr int kMissingObject = 16013;    // an object argument is missing or not this server's
inline constexpr int kEmptyPackage = 16014;     // a package that is no zip or holds no file
inline constexpr int kBadPackageHash = 16015;   // a downloaded package whose MD5 is not the offered one
inline constexpr int kBadPackageOffer = 16016;  // an offer that names no plain path, or is too large
inline constexpr int kNoPackageFile = 16017;    // the downloaded package cannot be written or read
inline constexpr int kAskSupport = 16018;  // "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."
inline constexpr int kReasonRefused = 16019;     // "사유 등록을 할수 없습니다."
inline constexpr int kNotProvided = 16020;       // "지원하지 않는 기능입니다."
inline constexpr int kForbiddenFinding = 16021;  // a finding that no reason can override
inline constexpr int kHelpDamaged = 16022;       // no help topic for the code, or it cannot be opened
inline constexpr int kReasonSent = 16023;
inline constexpr int kLoginRunning = 16024;      // the certificate login window is open already
inline constexpr int kReasonsCancelled = 16025;  // a result window closed without sending its reasons
inline constexpr int kUnzipFailed = 16026;
inline constexpr int kReplaceFailed = 16027;      // a file could not be installed (or was refused)
inline constexpr int kCannotCancel = 16028;       // unsent mode: no cancellation at the service
inline constexpr int kMediHistoryUnsent = 16029;  // unsent mode: no medication history
inline constexpr int kAllergyUnsent = 16030;      // unsent mode: no allergy and side-effect records

// The answer of `Cancel`, which the table does not hold ("정의되지 않은 에러 코드 입니다. 9999").
inline constexpr int kUndefinedCancel = 9999;

// The server's codes for a login it no longer accepts; 32004 also asks for a component sync.
inline constexpr int kLoginRefused = 32001;
inline constexpr int kLoginOutdated = 32004;
// The server's code for a keep-alive it refuses.
inline constexpr int kAliveRefused = 32006;
// The server's code for a cancellation of a prescription it does not hold.
inline constexpr int kNotStoredAtServer = 53002;

}  // namespace core::rc
