/*
 * Runs one component's sync job on a socket thread. A version request (N0700) either gets a status
 * that ends the job or gets a package offer. Chunk requests (N0800) then append each reply body to
 * a locked file in the download folder until the offered size is reached. FinishPackage checks the
 * MD5, the publisher signature and the version floor, then either stages the package for the next
 * start or unpacks, installs and records it in Version.ini. m_nJobState tells OnMessage which
 * reply is expected. Results reach the requester through Complete, which acts once per job,
 * removes the package file and reports through g_syncResult, g_syncErrors and an event or a posted
 * message.
 */
#include "net/updates/DbThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/records/Packet.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/certificates/TrustAnchors.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/updates/ComponentRecord.h"
#include "net/updates/DownloadFolder.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/PendingUpdate.h"
#include "net/updates/SignedPackage.h"
#include "net/updates/VersionOrder.h"
#include "platform/files/Files.h"
#include "platform/files/IniFile.h"
#include "platform/install/ProgramFolder.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

// Per-component outcome read by the windows. Each setter takes its lock, so a reader gets whole
// slots.
CSyncResults g_syncResult;
// Six entries, one per kComponentCount, each starting at -1 until a job of that component
// completes.
std::array<std::atomic<int>, kComponentCount> g_syncErrors = {-1, -1, -1, -1, -1, -1};

namespace {

// A whole decimal number without sign.
bool ReadSize(const std::u16string& text, uint64_t& size) {
  // An empty text is refused. At most 19 digits keeps the value below 10^19, under the uint64_t
  // limit of about 1.8*10^19, so the loop cannot overflow. For example, "40960" gives 40960, while
  // "4e3" or "-1" give false.
  if (text.empty() || text.size() > 19)
    return false;
  size = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9')
      return false;
    size = size * 10 + static_cast<uint64_t>(c - u'0');
  }
  return true;
}

// The server's own code in a failure reply's first field: a number in the int range, else 0.
int ServerCode(const std::string& field) {
  // Ten digits fit a long long without overflow. A value above INT_MAX gives 0, so "3000000000"
  // gives 0, and so does any sign or blank. The caller then uses its own fallback code.
  if (field.empty() || field.size() > 10)
    return 0;
  long long value = 0;
  for (char c : field) {
    if (c < '0' || c > '9')
      return 0;
    value = value * 10 + (c - '0');
  }
  return value > INT_MAX ? 0 : static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------- results

void CSyncResults::Reset() {
  // Default slots: status kSyncNone (-1) and all three texts empty.
  std::lock_guard<std::mutex> g(m_mutex);
  m_slots.fill(SyncResultSlot());
}

SyncResultSlot CSyncResults::Get(int index) const {
  std::lock_guard<std::mutex> g(m_mutex);
  // An index outside 0..5 gets an empty default slot instead of failing. The slot is returned as a
  // copy taken under the lock.
  return index >= 0 && index < kComponentCount ? m_slots[static_cast<size_t>(index)] : SyncResultSlot();
}

void CSyncResults::SetStatus(int index, int status) {
  std::lock_guard<std::mutex> g(m_mutex);
  if (index >= 0 && index < kComponentCount)
    m_slots[static_cast<size_t>(index)].status = status;
}

// Key and current version are set under one lock, so Get never returns one without the other.
void CSyncResults::SetComponent(int index, const std::u16string& key, const std::u16string& currentVersion) {
  std::lock_guard<std::mutex> g(m_mutex);
  if (index >= 0 && index < kComponentCount) {
    m_slots[static_cast<size_t>(index)].key = key;
    m_slots[static_cast<size_t>(index)].currentVersion = currentVersion;
  }
}

void CSyncResults::SetComponentNewVersion(int index, const std::u16string& version) {
  std::lock_guard<std::mutex> g(m_mutex);
  if (index >= 0 && index < kComponentCount)
    m_slots[static_cast<size_t>(index)].newVersion = version;
}

// ---------------------------------------------------------------- the thread

CDbThread::CDbThread(const plat::WorkerKey& key) : CSockThread(key) {
  // The socket reports its data through this static function, which forwards it to the thread that
  // owns the socket.
  m_sock.OnData = &CDbThread::OnSocketData;
}

// plat::Worker has stopped the thread before this runs.
CDbThread::~CDbThread() {
  // Removes any package file a job still held, closing its descriptor first.
  DiscardPackage();
}

void CDbThread::OnSocketData(ISocket::Handle socket, const char* data, size_t length) {
  socket->Owner().OnData(data, length);
}

int CDbThread::Prepare(const SStartDll& start) {
  // The admin code is converted to CP949 once here, and every frame and request row reuses it.
  // Resetting the event keeps a wait on this job from returning at once because of an earlier
  // completion. Prepare always returns 0.
  m_start = start;
  m_strAdminCodeA = plat::Utf16ToCp949(start.adminCode);
  Init(plat::Utf16ToUtf8(start.host), static_cast<int>(start.port), &m_sock);
  m_completeEvent.Reset();
  return 0;
}

// wParam of WM_DB_CHECKVERSION carries the component index. It is stored before CheckVersion
// because the reply handlers, SetStatusText and Complete all index by m_nIndex.
void CDbThread::OnThreadMessage(unsigned id, plat::WParam wParam, plat::LParam) {
  switch (id) {
    case plat::WM_SOCK_CONNECT:
      HandleConnectRequest(true);
      break;
    case plat::WM_DB_CHECKVERSION:
      m_nIndex = static_cast<int>(wParam);
      CheckVersion(m_nIndex);
      break;
    default:
      break;
  }
}

void CDbThread::OnExitInstance() {
  // A job ended mid-download still has its file open and locked. It is closed and removed before
  // the offer is dropped and the base class exits.
  DiscardPackage();  // a download broken off
  m_pDownload.reset();
  CSockThread::OnExitInstance();
}

void CDbThread::Post(unsigned id, plat::WParam wParam, plat::LParam lParam) {
  // Messages go nowhere when the record has no owner. Each message carries m_ticket, which Abandon
  // revokes.
  if (m_start.owner)
    m_start.owner->Post(id, wParam, lParam, m_ticket);
}

std::string CDbThread::LocalAddress() {
  // The zeroed buffer makes the result an empty string when there is no socket.
  char buffer[64] = {};
  if (CExSocket* socket = Socket())
    socket->GetLocalAddressUtf8(buffer, sizeof buffer);
  return buffer;
}

void CDbThread::SendFrame(const char* msgCode, const std::string& body) {
  // Receiving is armed before the frame is sent, so it is in place when the reply comes.
  ArmReceive();
  m_sendHeader.SetMsgCode(msgCode);
  // The admin code is cut to the header's fixed field size.
  m_sendHeader.SetAdminCode(m_strAdminCodeA.substr(0, SocketMessageHeader::kAdminCodeSize));
  m_sendHeader.SetCrypt(false);  // the sync never uses the certificate
  m_sendHeader.SetBodyLength(static_cast<uint32_t>(body.size()));
  CExSocket* socket = Socket();
  // The body is sent only after the whole header went out. A failed send is not reported from
  // here.
  if (socket && socket->SendAll(m_sendHeader.Raw(), SocketMessageHeader::kSize))
    socket->SendAll(body.data(), body.size());
}

void CDbThread::CheckVersion(int index) {
  // While a download is in progress, a further version check is ignored.
  if (m_pDownload)
    return;
  RequestN0700(plat::Utf16ToCp949(g_cfgDur->GetVersion(index)));
}

void CDbThread::RequestN0700(const std::string& version) {
  g_durLogger.Log("CDbThread::RequestN0700() start", nullptr, LOG_DEBUG);
  CPacket packet;
  auto item = std::make_unique<CItemMsg>();
  CStringArrayA row;
  row.Add(m_strAdminCodeA);
  row.Add(LocalAddress());
  row.Add(plat::Utf16ToCp949(m_start.key));
  row.Add(version);
  item->AddRow(row);
  packet.AddItem(std::move(item));
  // The state is set before sending, so OnMessage reads the next reply as the version reply.
  m_nJobState = kVersionSent;
  SendFrame("N0700", packet.Build());
  g_durLogger.Log("CDbThread::RequestN0700() end", nullptr, LOG_DEBUG);
}

void CDbThread::RequestN0800() {
  const SDownloadFile& d = *m_pDownload;
  // Asks for at most 40960 bytes. With size 100000 and received 81920, it asks for 18080. The
  // value is kept because OnFileChunk requires the reply body to be exactly this long.
  m_nRequested = std::min<uint64_t>(d.size - d.received, kChunkSize);
  CPacket packet;
  auto item = std::make_unique<CItemMsg>();
  CStringArrayA row;
  row.Add(m_strAdminCodeA);
  row.Add(LocalAddress());
  row.Add(plat::Utf16ToCp949(d.folder));
  row.Add(plat::Utf16ToCp949(d.fileName));
  row.Add(plat::Utf16ToCp949(d.version));
  // "B" or "C" follows the settings' m_bBroker flag.
  row.Add(g_cfgDur->m_bBroker ? "B" : "C");
  row.Add(plat::Utf16ToCp949(d.hash));
  // Offset and length go as decimal text after the hash.
  row.Add(std::to_string(d.received));
  row.Add(std::to_string(m_nRequested));
  item->AddRow(row);
  packet.AddItem(std::move(item));
  m_nJobState = kChunkSent;
  SendFrame("N0800", packet.Build());
}

// A notice goes to the owner before the reply is handled. With no requester tag it is WM_DB_REPLY,
// and for chunks with "STDPOP" it is WM_DB_ALIVE; otherwise it is WM_DB_PROGRESS. ArmReceive
// afterwards readies the next frame, including in the idle state.
void CDbThread::OnMessage() {
  switch (m_nJobState) {
    case kVersionSent:
      Post(m_strRequester.empty() ? plat::WM_DB_REPLY : plat::WM_DB_PROGRESS);
      OnVersionReply();
      break;
    case kChunkSent:
      Post(m_strRequester.empty()       ? plat::WM_DB_REPLY
           : m_strRequester == "STDPOP" ? plat::WM_DB_ALIVE
                                        : plat::WM_DB_PROGRESS);
      OnFileChunk();
      break;
    case kIdle:
      break;
  }
  ArmReceive();
}

void CDbThread::OnProtocolError() {
  // A reply longer than any the sync can use: the job ends instead of waiting for the time-out.
  if (m_nJobState != kIdle) {
    // Going idle first makes any later reply of the broken job fall into kIdle and be ignored.
    m_nJobState = kIdle;
    DropDownload();
    Complete(core::rc::kProtocolError);
  }
}

// Only the first result of a job sticks. For example, status '0' sets the same-version text, and
// the Complete(0) that follows changes nothing. The status value in g_syncResult is likewise
// written only with that first text.
void CDbThread::SetStatusText(const std::string& result, const std::u16string& version, int status) {
  if (!m_logOne.Result().empty())
    return;
  m_logOne.SetResult(result);
  m_logOne.SetDetail(plat::Utf16ToUtf8(m_start.key) + ":" + plat::Utf16ToUtf8(version));
  g_syncResult.SetStatus(m_nIndex, status);
}

void CDbThread::OnVersionReply() {
  // Idle before parsing, so a reply arriving during this handling is not read as a second version
  // reply.
  m_nJobState = kIdle;
  const char status = ReceiveHeader().GetStatus();
  CPacket reply;
  reply.Parse(Body());
  const CDataMsg* row = nullptr;
  // Row stays null unless the reply holds an item with at least one row. Every use below checks
  // for null.
  if (reply.GetItemCount() > 0 && reply.Items().GetHead()->GetRowCount() > 0)
    row = &reply.Items().GetHead()->GetRow(0);
  // The server's code is read only from a row with at least two fields. A 0 here lets cases '1'
  // and '3' use their own fallback code.
  const int serverCode = row && row->GetSize() >= 2 ? ServerCode(row->GetAt(0)) : 0;
  // Key and current version are recorded for every reply, before its status is looked at.
  g_syncResult.SetComponent(m_nIndex, m_start.key, m_start.version);
  if (m_strRequester == "STDPOP")
    Post(plat::WM_DB_PROGRESS);

  switch (status) {
    // An offer's row holds folder, file name, version, MD5 hash and size text, in that order.
    case '2': {
      if (!row || row->GetSize() < 5) {
        Complete(core::rc::kServerFailure);  // an offer without its five fields
        return;
      }
      SDownloadFile offer;
      offer.folder = plat::Cp949ToUtf16(row->GetAt(0));
      offer.fileName = plat::Cp949ToUtf16(row->GetAt(1));
      offer.version = plat::Cp949ToUtf16(row->GetAt(2));
      offer.hash = plat::Cp949ToUtf16(row->GetAt(3));
      offer.sizeText = plat::Cp949ToUtf16(row->GetAt(4));
      // Each name must be one plain path component, and the size must be a decimal number up to
      // 2^31 = 2147483648 bytes. The hash is not checked here; FinishPackage compares it with the
      // file's MD5.
      if (!plat::IsPlainName(offer.folder) || !plat::IsPlainName(offer.fileName) ||
          !plat::IsPlainName(offer.version) || !ReadSize(offer.sizeText, offer.size) ||
          offer.size > kMaxPackageSize) {
        g_durLogger.Log("[ERR]CDbThread: refused offer " + plat::Utf16ToUtf8(offer.folder) + " " +
                            plat::Utf16ToUtf8(offer.fileName) + " " + plat::Utf16ToUtf8(offer.version) + " " +
                            plat::Utf16ToUtf8(offer.sizeText),
                        nullptr, LOG_ERROR, core::rc::kBadPackageOffer);
        Complete(core::rc::kBadPackageOffer);
        return;
      }
      // The offered version is shown even when preparing its file fails.
      g_syncResult.SetComponentNewVersion(m_nIndex, offer.version);
      if (const int code = PrepareDownloadFile(offer)) {
        Complete(code);
        return;
      }
      if (m_strRequester == "STDPOP")
        Post(plat::WM_DB_ALIVE);
      // The offer is kept only once its file is open. From then on CheckVersion ignores new
      // requests, and OnFileChunk accepts chunks.
      m_pDownload = std::make_unique<SDownloadFile>(offer);
      RequestN0800();
      break;
    }
    // Server failure, same version and service unavailable each set their own text before
    // Complete, whose text is then skipped.
    case '1':
      SetStatusText("실패/처리 실패", m_start.version, kSyncServerFailed);
      Complete(serverCode ? serverCode : core::rc::kServerFailure);
      break;
    case '0':
      SetStatusText("성공/동일 버전", m_start.version, kSyncSameVersion);
      Complete(0);
      break;
    case '3':
      SetStatusText("실패/서버 불가", m_start.version, kSyncServerUnavailable);
      Complete(serverCode ? serverCode : core::rc::kServiceUnavailable);
      break;
    // An unknown status sets no text here, so Complete writes the failure text.
    default:
      Complete(core::rc::kMalformedFailure);
      break;
  }
}

int CDbThread::PrepareDownloadFile(const SDownloadFile& offer) {
  const std::string folder = plat::Utf16ToUtf8(g_cfgDur->m_strDownloadDir) + plat::Utf16ToUtf8(offer.folder);
  const std::string versionFolder = folder + "/" + plat::Utf16ToUtf8(offer.version);
  if (!plat::MakeFolders(folder, 0700) || !plat::MakeFolders(versionFolder, 0700))
    return core::rc::kBadPackageOffer;
  m_strPackagePath = versionFolder + "/" + plat::Utf16ToUtf8(offer.fileName);
  // Whatever is at the path is removed first, and a missing file (ENOENT) is fine. With
  // O_NOFOLLOW, open fails if a symbolic link took its place in between, and O_TRUNC empties a
  // file that did.
  if (::unlink(m_strPackagePath.c_str()) != 0 && errno != ENOENT)
    return core::rc::kBadPackageOffer;
  if (m_fdPackage >= 0)
    ::close(m_fdPackage);
  m_fdPackage = ::open(m_strPackagePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m_fdPackage < 0) {
    // With the path cleared, DiscardPackage later removes nothing that this job did not create.
    m_strPackagePath.clear();
    return core::rc::kNoPackageFile;
  }
  // The lock on the descriptor makes another program's ClearDownloadFolder leave this file alone
  // while the job runs.
  HoldPackageFile(m_fdPackage);
  return 0;
}

void CDbThread::DiscardPackage() {
  // Closing the descriptor also ends the hold on the file. A second call does nothing, because
  // both the descriptor and the path are reset.
  if (m_fdPackage >= 0) {
    ::close(m_fdPackage);
    m_fdPackage = -1;
  }
  if (m_strPackagePath.empty())
    return;
  RemoveDownloadedPackage(plat::Utf16ToUtf8(g_cfgDur->m_strDownloadDir), m_strPackagePath);
  m_strPackagePath.clear();
}

void CDbThread::DropDownload() {
  // Forgets only the offer. The file itself goes when Complete calls DiscardPackage.
  m_pDownload.reset();
}

void CDbThread::OnFileChunk() {
  m_nJobState = kIdle;
  // A chunk reply after the offer was dropped, for example by a protocol error, is ignored.
  if (!m_pDownload)
    return;
  const char status = ReceiveHeader().GetStatus();
  // Status '1' maps to server failure, '3' to service unavailable, and any other non-zero status
  // to a malformed reply.
  if (status != '0') {
    DropDownload();
    Complete(status == '1'   ? core::rc::kServerFailure
             : status == '3' ? core::rc::kServiceUnavailable
                             : core::rc::kMalformedFailure);
    return;
  }
  // A body of any other length ends the job. For example, asking 40960 and getting 40000 ends it,
  // so received always equals the bytes written.
  if (BodyLength() != m_nRequested) {
    DropDownload();
    Complete(core::rc::kServerFailure);
    return;
  }
  const std::string_view chunk = Body();
  size_t done = 0;
  // Short writes continue from where they stopped, and EINTR retries the same write. An error or a
  // zero-byte write ends the job with kNoPackageFile.
  while (done < chunk.size()) {
    const ssize_t n = ::write(m_fdPackage, chunk.data() + done, chunk.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      DropDownload();
      Complete(core::rc::kNoPackageFile);
      return;
    }
    done += static_cast<size_t>(n);
  }
  // The next chunk is asked for until received reaches the offered size. An offer of size 0 never
  // comes here, since RequestN0800 asks for 0 bytes and this check then finishes it.
  m_pDownload->received += chunk.size();
  if (m_pDownload->received < m_pDownload->size)
    RequestN0800();
  else
    FinishPackage();
}

void CDbThread::FinishPackage() {
  m_nJobState = kIdle;
  // The file is closed before hashing, and the hash is computed again from the path.
  if (m_fdPackage >= 0) {
    ::close(m_fdPackage);
    m_fdPackage = -1;
  }
  const SDownloadFile& d = *m_pDownload;
  // The MD5 comparison ignores case. On a mismatch, Complete removes the downloaded file.
  if (!plat::AsciiIEquals(GetFileMd5(m_strPackagePath), plat::Utf16ToUtf8(d.hash))) {
    Complete(core::rc::kBadPackageHash);
    return;
  }
  // The record keeps the size as the server's text, not the parsed number.
  SFileInfo info{d.folder, d.fileName, d.version, d.hash, d.sizeText};

  // Nothing is unpacked before the publisher's signature of the package is checked; its manifest
  // names this component and the offered version, and that version is not older than the installed.
  const auto cfg = g_cfgDur.Get();
  // The section name is what the signed manifest must name for this component.
  const std::string section(CDurCfg::ComponentSection(m_nIndex));
  std::string error;
  const std::unique_ptr<CryptoToolkit> toolkit = CryptoToolkit::Open(error);
  PackageCheck check;
  bool ok = false;
  // If the crypto toolkit cannot be opened, its error becomes the refusal reason and ok stays
  // false.
  if (!toolkit) {
    check.why = error;
  } else if (CheckSignedPackage(*toolkit, m_strPackagePath,
                                TrustAnchorPath(plat::Utf16ToUtf8(cfg->m_strModuleDir), kPublisherAnchor),
                                section, plat::Utf16ToUtf8(d.version), check)) {
    // Not what the step asked with: without the component's file that is the whole-package version.
    const std::u16string floor = VersionFloor(m_nIndex, m_start.version);
    // A package of the same version as the floor passes, because only a strictly older version is
    // refused.
    ok = !VersionLess(d.version, floor);
    if (!ok)
      check.why = "version " + plat::Utf16ToUtf8(d.version) + " is older than the installed " +
                  plat::Utf16ToUtf8(floor);
  }
  if (!ok) {
    // The signature check's own code is used when it set one; otherwise kReplaceFailed.
    const int code = check.code ? check.code : core::rc::kReplaceFailed;
    // A missing Publisher.der was said once where it was looked for.
    if (!check.anchorMissing)
      g_durLogger.Log("[ERR]CDbThread: " + section + " package refused: " + check.why, nullptr, LOG_ERROR,
                      code);
    Complete(code);
    return;
  }

  // For components updated at the next start, the checked package is staged with its record.
  // Complete then removes the download either way.
  if (const PendingComponent* pending = PendingComponentOf(m_nIndex)) {
    const std::string unzip = plat::Utf16ToUtf8(cfg->m_strUnzipDir);
    // The list carries the package: the update that puts the files in place records it in Version.ini.
    if (const int code = StagePendingPackage(*pending, m_strPackagePath, unzip,
                                             plat::Utf16ToUtf8(cfg->m_strModuleDir), check, info, Now())) {
      Complete(code);
      return;
    }
    Complete(0);
    return;
  }
  std::string installed;
  // Install removes its unzip job folder itself, and the package file goes right after.
  const int installCode = Install(check.manifest, installed);
  DiscardPackage();  // before the package's record is written beside it
  if (installCode) {
    Complete(installCode);
    return;
  }
  // DiscardPackage may have removed the emptied version folder, so it is made again for the record
  // beside it. The path uses the section name, and its result is not checked.
  plat::MakeFolders(plat::Utf16ToUtf8(cfg->m_strDownloadDir) + section + "/" + plat::Utf16ToUtf8(d.version),
                    0700);
  // Installed but not in Version.ini: every later sync would install it again, so it is no success. A
  // package recorded there without its FileInfo.ini is.
  if (!RecordInstalledPackage("CDbThread: ", m_nIndex, info, d.version, plat::Utf8ToUtf16(installed))) {
    Complete(core::rc::kReplaceFailed);
    return;
  }
  Complete(0);
}

int CDbThread::Install(const PackageManifest& manifest, std::string& installedName) {
  // Settings are read once through one snapshot for all three folders.
  const auto cfg = g_cfgDur.Get();
  const std::string module = plat::Utf16ToUtf8(cfg->m_strModuleDir);
  const std::string backup = plat::Utf16ToUtf8(cfg->m_strBackupDir);
  // The job's own folder: nothing of the package is left where the updates of the next start look.
  const std::string job =
      plat::Utf16ToUtf8(cfg->m_strUnzipDir) + std::string(CDurCfg::ComponentSection(m_nIndex)) + "/";
  std::error_code ec;
  // Clearing the job folder before unzipping keeps leftovers of an earlier job out. JobFolder's
  // destructor removes it again on every return below.
  std::filesystem::remove_all(job, ec);
  struct JobFolder {
    std::string path;
    ~JobFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } cleanup{job};

  std::vector<std::string> files;
  // Help takes every file of the manifest, and the certificate its default file. The two databases
  // take the configured file name when the settings list reaches this index, else the default
  // name. Any other index is refused.
  switch (m_nIndex) {
    case CDurCfg::kHelp:
      installedName = CDurCfg::DefaultFileName(CDurCfg::kHelp);
      for (const PackageManifest::File& f : manifest.files)
        files.push_back(f.name);
      break;
    case CDurCfg::kCert:
      installedName = CDurCfg::DefaultFileName(CDurCfg::kCert);
      files.push_back(installedName);
      break;
    case CDurCfg::kRefDb:
    case CDurCfg::kMediDb:
      installedName = plat::Utf16ToUtf8(cfg->m_arrFileName.size() > static_cast<size_t>(m_nIndex)
                                            ? cfg->m_arrFileName[static_cast<size_t>(m_nIndex)]
                                            : plat::Utf8ToUtf16(CDurCfg::DefaultFileName(m_nIndex)));
      files.push_back(installedName);
      break;
    default:
      return core::rc::kReplaceFailed;
  }
  // Help needs at least one file, and the others need their single name in the manifest.
  if (files.empty() || (m_nIndex != CDurCfg::kHelp && !manifest.Find(installedName))) {
    g_durLogger.Log("[ERR]CDbThread: the package holds no " + installedName, nullptr, LOG_ERROR,
                    core::rc::kReplaceFailed);
    return core::rc::kReplaceFailed;
  }
  // Manifest files outside the chosen list are logged and not unpacked.
  for (const PackageManifest::File& f : manifest.files) {
    if (std::find(files.begin(), files.end(), f.name) == files.end())
      g_durLogger.Log("CDbThread: not installed: " + f.name, nullptr, LOG_INFO, 0);
  }
  // Only the chosen names are unpacked into the job folder.
  if (!UnzipNamed(m_strPackagePath, job, files))
    return core::rc::kUnzipFailed;

  // Help is installed as a whole folder, with the old one going to the backup folder.
  if (m_nIndex == CDurCfg::kHelp)
    return FolderFromUnzip(job, files, module + installedName, backup + installedName, kDataFileModeMask)
               ? 0
               : core::rc::kReplaceFailed;
  if (m_nIndex == CDurCfg::kCert) {
    // A new server certificate only from the service's own CA.
    std::string error;
    const std::unique_ptr<CryptoToolkit> toolkit = CryptoToolkit::Open(error);
    Certificate anchor, offered;
    // The status starts as a failure carrying the toolkit's error. Each later step runs only if
    // the one before succeeded, so the chain check runs last.
    CryptoStatus st = CryptoStatus::Fail(CryptoStatus::kCryptoError, error);
    if (toolkit &&
        (st = ReadTrustAnchor(*toolkit, TrustAnchorPath(module, kServiceCaAnchor), kServiceCaAnchor, anchor))
            .ok() &&
        (st = toolkit->ReadCert(job + installedName, offered)).ok())
      st = toolkit->ChainsTo(offered, anchor);
    if (!st.ok()) {
      // A missing service CA anchor was already reported where it was looked for, so it is not
      // logged twice.
      if (st.code != CryptoStatus::kAnchorMissing)
        g_durLogger.Log("[ERR]CDbThread: server certificate refused: " + st.text, nullptr, LOG_ERROR,
                        core::rc::kReplaceFailed);
      return core::rc::kReplaceFailed;
    }
  }
  // The unpacked file replaces the module folder's file, and the old one goes to the backup
  // folder.
  return FileFromUnzip(job + installedName, module + installedName, backup + installedName, kDataFileModeMask)
             ? 0
             : core::rc::kReplaceFailed;
}

void CDbThread::Complete(int code) {
  // Guards against a second completion: later calls do nothing, whichever path makes them.
  if (m_bCompleted)
    return;
  m_bCompleted = true;
  // Installed, waiting unpacked for the next start, refused or broken off: the package is not needed.
  DiscardPackage();
  SetResultCode(code);
  // Writes only this component's entry of g_syncErrors.
  if (m_nIndex >= 0 && m_nIndex < kComponentCount)
    g_syncErrors[static_cast<size_t>(m_nIndex)] = code;
  StampEndTime();
  // On success the text shows the downloaded version when there was a download, else the
  // configured current version.
  if (code == 0)
    SetStatusText("완료/최신버전 업데이트",
                  m_pDownload ? m_pDownload->version : g_cfgDur->GetVersion(m_nIndex), kSyncInstalled);
  else
    SetStatusText("실패/업데이트 실패", m_start.version, kSyncFailed);
  // A synchronous requester waits on the event. Otherwise the completion goes by message, with the
  // callback in wParam and the code in lParam.
  if (m_start.synchronous)
    m_completeEvent.Set();
  else
    Post(m_strRequester.empty() ? plat::WM_DUR_COMPLETE : plat::WM_DB_COMPLETE,
         plat::CompletionToWParam(m_start.callback), code);
}

}  // namespace net
