#pragma once
// Named result codes of the error-code table that the program itself produces or acts on, the one code
// it answers without a table entry, and the server's own codes that it acts on. Their texts are in the
// table (ErrorCodeTable.h). Every layer names these codes from here; nothing declares them again.

namespace net::rc {

inline constexpr int kUnknownFailure = 10001;
inline constexpr int kEmptyReason = 11000;   // a reason text to keep that is empty
inline constexpr int kNoEndpoint = 11001;    // no host or port configured
inline constexpr int kRefDbError = 11002;    // the reference database cannot be read
inline constexpr int kLocalDbError = 11003;  // the local database (unsent checks) cannot be used
inline constexpr int kConnectFailed = 12001;
inline constexpr int kNotLoggedIn = 12002;  // no valid certificate login outside broker mode
inline constexpr int kNoCertModule = 12004;
inline constexpr int kStepRunning = 12005;  // a component sync step still runs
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
inline constexpr int kMedicineCount = 13017;  // the reported medicines are not the checked ones
inline constexpr int kMissingReason = 13018;  // a finding that needs a reason has none
inline constexpr int kBadPrescriptionDate = 13022;
inline constexpr int kBadDispensingDate = 13035;
// Classes "03" and "04" with an issuing institution that has no '8' in third place.
inline constexpr int kClass03Issuer = 13050;
inline constexpr int kClass04Issuer = 13051;

inline constexpr int kSyncStarted = 16000;    // a component sync run has started (or was queued)
inline constexpr int kUserMayNot = 16001;     // the settings do not let the claim software ask for it
inline constexpr int kServerFailure = 16003;  // the server's own code and text stand in
inline constexpr int kServiceUnavailable = 16004;
inline constexpr int kProtocolError = 16005;
inline constexpr int kTimeout = 16006;
inline constexpr int kNoMedicine = 16009;        // the prescription has no medicine to check
inline constexpr int kNotSentMessage = 16011;    // a message the check path does not handle
inline constexpr int kItemCount = 16012;         // a reply with findings carries other than one table of them
inline constexpr int kMissingObject = 16013;     // an object argument is missing or not this server's
inline constexpr int kEmptyPackage = 16014;      // a package that is no zip or holds no file
inline constexpr int kBadPackageHash = 16015;    // a downloaded package whose MD5 is not the offered one
inline constexpr int kBadPackageOffer = 16016;   // an offer that names no plain path, or is too large
inline constexpr int kNoPackageFile = 16017;     // the downloaded package cannot be written or read
inline constexpr int kNotProvided = 16020;       // "지원하지 않는 기능입니다."
inline constexpr int kForbiddenFinding = 16021;  // a finding that no reason can override
inline constexpr int kHelpDamaged = 16022;       // no help topic for the code, or it cannot be opened
inline constexpr int kReasonSent = 16023;
inline constexpr int kLoginRunning = 16024;      // the certificate login window is open already
inline constexpr int kReasonsCancelled = 16025;  // the standard result window's reasons were cancelled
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

}  // namespace net::rc
