#pragma once
// The component-sync thread: brings one component of the installation up to date from the sync
// server. It asks for the component's version ("N0700"), downloads a newer package in chunks of at
// most 40960 bytes ("N0800") into the download folder, checks its MD5, unzips it and installs it:
// the reference database, the help topics, the server certificate and the drug database at once;
// the program and the companion service by an extraction list that their updates apply at the next
// start (SelfUpdate.h, CompanionUpdate.h).
//
// Nothing a server sends can name a path: folder, file and version names of a reply must each be
// one plain path component (else 16016), and each component installs only its own file names
// (ComponentInstall.h). A job completes exactly once, with a result code; replies it cannot use end
// it instead of leaving it open. The package stays in the download folder only while its job runs
// (DownloadFolder.h).
//
// Life, seen from the requester (on its own thread): construct, Prepare with an SStartDll, SetRequester,
// Resume, Connect, post WM_DB_CHECKVERSION with the component index, wait for the completion (event
// or message) or its own time-out, Stop. The completion posted to the owner window is WM_DUR_COMPLETE
// (no tag) or WM_DB_COMPLETE (tag set) with wParam the start record's callback, lParam the code.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/transport/SockThread.h"
#include "net/updates/PackageManifest.h"
#include "platform/threads/Event.h"
#include "platform/threads/UiPost.h"

namespace net {

// The components, by index: the Version.ini section and the file of each.
inline constexpr int kComponentCount = 6;

// The start record a requester fills for one component job.
struct SStartDll {
  plat::CompletionFn callback = nullptr;  // handed back in the completion message
  std::u16string host;
  unsigned port = 0;
  std::u16string adminCode;              // 8 characters
  bool synchronous = false;              // set: completion by the completion event; clear: by a message
  plat::MessageTarget* owner = nullptr;  // receives the progress and completion messages; may be null
  std::u16string downloadDir;            // carried only; the thread uses the settings' download folder
  std::u16string key;                    // "DURMASTERDB", "TARVENIX", "HELP", "CERT", "ORBALITH", "MEDIDB"
  int index = 0;
  std::u16string version;  // current version, as CDurCfg::GetVersion gives it
};

// The package a version reply offers.
struct SDownloadFile {
  std::u16string folder, fileName, version, hash, sizeText;
  uint64_t size = 0;
  std::u16string spare;
  uint64_t received = 0;
};

// Status values of a component's sync outcome (not codes of the error-code table).
enum SyncStatus {
  kSyncNone = -1,
  kSyncInstalled = 1000,
  kSyncServerFailed = 1001,
  kSyncServerUnavailable = 1002,
  kSyncFailed = 1003,
  kSyncSameVersion = 1004
};

struct SyncResultSlot {
  int status = kSyncNone;
  std::u16string currentVersion;
  std::u16string newVersion;
  std::u16string key;
};

// The last sync outcome per component, written by the sync thread and read by the windows.
class CSyncResults {
 public:
  CSyncResults() { Reset(); }
  // Every status -1, every text empty.
  void Reset();
  SyncResultSlot Get(int index) const;
  // Each ignores an index outside 0 to 5.
  void SetStatus(int index, int status);
  void SetComponent(int index, const std::u16string& key, const std::u16string& currentVersion);
  void SetComponentNewVersion(int index, const std::u16string& version);

 private:
  mutable std::mutex m_mutex;
  std::array<SyncResultSlot, kComponentCount> m_slots;
};

extern CSyncResults g_syncResult;
// The result code of the last sync step per component (0 success, -1 not run in this run); the
// sync thread writes its own entry when it completes, the main frame the others.
extern std::array<std::atomic<int>, kComponentCount> g_syncErrors;

class CDbThread : public CSockThread {
 public:
  static constexpr uint64_t kChunkSize = 40960;
  // The largest package the thread downloads; a bigger offer is refused (16016).
  static constexpr uint64_t kMaxPackageSize = uint64_t{1} << 31;

  explicit CDbThread(const plat::WorkerKey& key);  // made as plat::Worker<CDbThread>
  ~CDbThread() override;

  // Requester, before Resume: keeps a copy of the record, the endpoint, a fresh completion event.
  int Prepare(const SStartDll& start);
  // Requester, after Prepare and before Resume: "" (main frame), "STDDLG" (sync-history window) or
  // "STDPOP" (result pop-up's update check).
  void SetRequester(const std::string& tag) { m_strRequester = tag; }
  // Requester, after the job: nothing the thread posted or posts reaches the owner any more.
  void Abandon() { m_ticket.Revoke(); }

  plat::Event& CompletionEvent() { return m_completeEvent; }
  const SStartDll& StartRecord() const { return m_start; }

 protected:
  void OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) override;
  void OnMessage() override;
  void OnProtocolError() override;
  void OnExitInstance() override;

 private:
  enum JobState {
    kIdle = 0,
    kVersionSent = 1,
    kChunkSent = 2
  };

  void CheckVersion(int index);
  void RequestN0700(const std::string& version);
  void RequestN0800();
  void SendFrame(const char* msgCode, const std::string& body);
  std::string LocalAddress();
  void OnVersionReply();
  void OnFileChunk();
  // 0, or the code the job completes with.
  int PrepareDownloadFile(const SDownloadFile& offer);
  void FinishPackage();
  // Unpacks the checked package's files of this component into the job's own folder and installs them
  // (a component installed at once); 0 or the code of the failure. The job's folder goes either way.
  int Install(const PackageManifest& manifest, std::string& installedName);
  void DropDownload();
  // Closes the package file and removes it (DownloadFolder.h).
  void DiscardPackage();
  void Complete(int code);
  void Post(unsigned id, plat::WParam wParam = 0, plat::LParam lParam = 0);
  void SetStatusText(const std::string& result, const std::u16string& version, int status);

  static void OnSocketData(ISocket::Handle socket, const char* data, size_t length);

  ISocket m_sock;
  SStartDll m_start;
  std::string m_strRequester;
  std::string m_strAdminCodeA;
  plat::Event m_completeEvent;
  const plat::PostTicket m_ticket = plat::PostTicket::Issue();
  JobState m_nJobState = kIdle;
  int m_nIndex = 0;  // from WM_DB_CHECKVERSION
  bool m_bCompleted = false;
  std::unique_ptr<SDownloadFile> m_pDownload;
  std::string m_strPackagePath;
  int m_fdPackage = -1;
  uint64_t m_nRequested = 0;
};

}  // namespace net
