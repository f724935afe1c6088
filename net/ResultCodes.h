#pragma once
// Named result codes of the error-code table that the transport itself produces or acts on, and the
// server's own codes that it acts on. Their texts are in the table (ErrorCodeTable.h).

namespace net::rc {

inline constexpr int kUnknownFailure = 10001;
inline constexpr int kNoEndpoint = 11001;  // no host or port configured
inline constexpr int kConnectFailed = 12001;
inline constexpr int kNotLoggedIn = 12002;         // no valid certificate login outside broker mode
inline constexpr int kThreadCreateFailed = 12007;  // also: another sync or update check is running
inline constexpr int kThreadResumeFailed = 12008;
inline constexpr int kNoCertModule = 12004;
inline constexpr int kSendRunning = 12006;  // the main frame's background send thread is busy
inline constexpr int kSignFailed = 12009;
inline constexpr int kOpenFailed = 12010;        // a protected reply could not be opened
inline constexpr int kMalformedFailure = 12011;  // a failure reply without a readable code
inline constexpr int kBadAdminCode = 13001;      // no institution code, or not 8 characters
inline constexpr int kServerFailure = 16003;     // the server's own code and text stand in
inline constexpr int kServiceUnavailable = 16004;
inline constexpr int kProtocolError = 16005;
inline constexpr int kTimeout = 16006;
inline constexpr int kReasonSent = 16023;

// The server's codes for a login it no longer accepts; 32004 also asks for a component sync.
inline constexpr int kLoginRefused = 32001;
inline constexpr int kLoginOutdated = 32004;

}  // namespace net::rc
