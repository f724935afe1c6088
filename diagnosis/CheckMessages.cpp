/*
 * Builds the Korean texts of the diagnosis page: the row labels, the verdicts, and for each result
 * code an explanation followed by numbered remedy steps, joined with CR LF. Most codes are looked
 * up in a table that is built once on first use. The trust-anchor row instead expands its code
 * into findings and explains each one. The notes row reads its code as a problem of the notes
 * file. CheckRowMessage chooses among these three paths by row, and fragments such as the
 * settings-file steps and the firewall commands are shared across messages.
 */
#include "diagnosis/CheckMessages.h"

#include <initializer_list>

#include "diagnosis/ServiceContacts.h"
#include "diagnosis/TrustAnchorCheck.h"
#include "diagnosis/UnsentNotesCheck.h"
#include "platform/install/InstalledLayout.h"
#include "platform/text/Text.h"

namespace diag {
namespace {

// Puts CR LF between lines but not after the last. An empty entry gives a blank line, which sets
// the remedy apart: {"a", "", "b"} gives "a\r\n\r\nb".
std::u16string Lines(std::initializer_list<std::u16string> lines) {
  std::u16string text;
  bool first = true;
  for (const std::u16string& line : lines) {
    if (!first)
      text += u"\r\n";
    first = false;
    text += line;
  }
  return text;
}

// Steps 1, 2 and 4 of the settings-file remedy. Each table entry supplies its own step 3, which
// names the key and the value it expects.
const std::u16string kStep1 =
    u"1. 상단의 [PC환경정보]탭의 [DUR설치폴더]항목에서 [...] 버튼을 클릭하여 DUR 설치폴더를 엽니다.";
const std::u16string kStep2 = u"2. 폴더 내에서 tarvenix.ini 파일을 엽니다.";
const std::u16string kStep4 = u"4. 파일을 저장하고 닫습니다.";

// What opens outgoing TCP connections to `port` in each firewall a Linux desktop has, at once and then
// for good; a firewall is never turned off. (firewalld and nftables let outgoing connections go unless
// a rule of the machine's own stops them; these rules go before such a rule.)
std::u16string FirewallCommands(const std::u16string& port) {
  // One command line for each firewall. The last line tells the user to repeat the firewalld rule
  // with --permanent and to add the nftables rule to /etc/nftables.conf so that it survives a
  // reboot.
  return Lines({u"  ufw: sudo ufw allow out " + port + u"/tcp",
                u"  firewalld: sudo firewall-cmd --direct --add-rule ipv4 filter OUTPUT 0 -p tcp --dport " +
                    port + u" -j ACCEPT",
                u"  nftables: sudo nft insert rule inet filter output tcp dport " + port + u" accept",
                u"  (firewalld는 --permanent를 붙여 한 번 더, "
                u"nftables는 /etc/nftables.conf에도 넣어야 재부팅 후에도 유지됩니다.)"});
}

// Consequence lines: kNoSync is for the sync-server setting rows and kNoCheck is for the
// check-server setting rows.
const std::u16string kNoSync =
    u"이 경우 인터넷 연결에 문제가 없더라도 DUR 점검에 필요한 최신 기준DB를 다운받지 못합니다.";
const std::u16string kNoCheck =
    u"이 경우 인터넷 연결에 문제가 없더라도 DUR 점검이 올바르게 이루어지지 않습니다.";

// The host and port are written into the firewall step, and the commands for each firewall follow
// as further lines of the same message.
std::u16string Unreachable(const std::u16string& first, const std::u16string& host,
                           const std::u16string& port) {
  return Lines({first, u"이 경우 인터넷 연결이 불안한 상태이거나 방화벽으로 인한 차단이 원인일 수 있습니다.",
                u"", u"[대처방법]",
                u"1. 인터넷 연결이 정상이면, PC의 방화벽에서 " + host + u"의 TCP " + port +
                    u" 포트로 나가는 연결을 허용합니다.",
                FirewallCommands(port)});
}

// Port 10001 is written into the text as a literal. The text asks for the broker program's own
// port if it differs, and adds steps for the broker PC's incoming rule.
std::u16string BrokerUnreachable() {
  return Lines(
      {u"브로커 서버로 접속이 불가능합니다.",
       u"이 경우 내부 네트워크 연결이 불안한 상태이거나 방화벽으로 인한 차단이 원인일 수 있습니다.", u"",
       u"[대처방법]",
       u"1. PC의 방화벽에서 브로커PC의 TCP 10001 포트(브로커 프로그램의 사용 포트, 다르면 그 번호)로 "
       u"나가는 연결을 허용합니다.",
       FirewallCommands(u"10001"),
       u"2. 브로커 프로그램이 설치된 PC에서 프로그램이 정상적으로 동작중인지 확인합니다.",
       u"3. 프로그램이 정상 동작중인경우, 브로커PC의 방화벽에서 브로커 프로그램의 사용 포트(기본:10001)로 "
       u"들어오는 연결을 허용합니다."});
}

// Entries are in code order 0 to 9. The hosts come from DUR_SERVER_HOST and SYNC_SERVER_HOST,
// while the expected ports 9201 and 9203 are written into the texts. Codes 6 and 8 share the same
// broker message.
std::array<CheckMessage, 10> BuildTable() {
  const std::u16string durHost = DUR_SERVER_HOST;
  const std::u16string syncHost = SYNC_SERVER_HOST;
  return {{
      {kCheckOk, u"점검 성공"},
      {kDurHostWrong,
       Lines({u"DUR 점검서버의 주소설정이 올바르지 않습니다.", kNoCheck, u"", u"[대처방법]", kStep1, kStep2,
              u"3. '#DUR 점검 호스트 주소' 아래 값이 'Host2=" + durHost +
                  u"'이 맞는지 확인하고 다르다면 올바르게 고칩니다.",
              kStep4})},
      {kDurPortWrong, Lines({u"DUR 점검서버의 Port설정이 올바르지 않습니다.", kNoCheck,
                             u"단, 개발용 테스트 전송인 경우는 9301로 설정되어 있어야 합니다.", u"",
                             u"[대처방법]", kStep1, kStep2,
                             u"3. '#DUR 점검 접속 포트번호' 아래 값이 'Port2=9201'이 맞는지 확인하고 "
                             u"다르다면 올바르게 고칩니다.",
                             kStep4})},
      {kSyncHostWrong,
       Lines({u"DUR 기준DB 동기화 서버 주소가 틀렸습니다.", kNoSync, u"", u"[대처방법]", kStep1, kStep2,
              u"3. '#기준DB동기화 호스트 주소' 아래 값이 'Host1=" + syncHost +
                  u"'이 맞는지 확인하고 다르다면 올바르게 고칩니다.",
              kStep4})},
      {kSyncPortWrong,
       Lines({u"DUR 기준DB 동기화 서버 Port가 틀렸습니다.", kNoSync, u"", u"[대처방법]", kStep1, kStep2,
              u"3. '#기준 DB동기화 접속 포트번호' 아래 값이 'Port1=9203'이 맞는지 확인하고 다르다면 올바르게 "
              u"고칩니다.",
              kStep4})},
      {kDurUnreachable, Unreachable(u"DUR 점검서버로 접속이 불가능합니다.", durHost, DUR_SERVER_PORT)},
      {kDurBrokerUnreachable, BrokerUnreachable()},
      {kSyncUnreachable,
       Unreachable(u"DUR 기준DB 동기화 서버로 접속이 불가능합니다.", syncHost, SYNC_SERVER_PORT)},
      {kSyncBrokerUnreachable, BrokerUnreachable()},
      {kRecentErrors,
       Lines({u"최근 발생한 에러코드가 존재합니다.", u"별도 창에서 확인하여 주시기 바랍니다."})},
  }};
}

// --- The trust anchors ---------------------------------------------------------------------------

const std::u16string kDateStep = u"1. PC의 날짜와 시간이 올바른지 확인하고, 틀리다면 바르게 고칩니다.";
// Step 3 of the remedies that replace an anchor file. kDateStep is step 1 of those for
// validity-period problems.
const std::u16string kFingerprintStep =
    u"3. 설치 안내의 'Set up'에 따라 인증서의 지문이 공개된 값과 같은지 확인합니다.";

// Indexes kTrustAnchorFiles by the anchor's value and widens each byte of the name to one UTF-16
// unit.
std::u16string FileOf(TrustAnchor anchor) {
  const char* name = kTrustAnchorFiles[static_cast<size_t>(anchor)];
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

// What the resident program cannot do without the anchor.
std::u16string WithoutAnchor(TrustAnchor anchor) {
  // The publisher anchor breaks out to the text after the switch, so that text also serves any
  // value outside the listed anchors.
  switch (anchor) {
    case kServiceCaAnchor:
      return u"이 경우 DUR 점검서버의 응답과 새로 받는 서버 인증서를 확인하지 못합니다.";
    case kServerCertAnchor:
      return u"이 경우 DUR 점검을 전송하지 못합니다.";
    case kPublisherAnchor:
      break;
  }
  return u"이 경우 기준DB와 프로그램 업데이트를 설치하지 못합니다.";
}

// The machine's copy (an administrator's, for every user) is read before the install folder's.
const std::u16string kMachineFolder = plat::Utf8ToUtf16(plat::installed::kTrustAnchorFolder);
// Appended to every step that replaces a file, because a file of the same name in the machine
// folder is read first.
const std::u16string kMachineCopy = u" 이 PC의 " + kMachineFolder +
                                    u" 폴더에 같은 이름의 파일이 있으면 그 파일이 먼저 쓰이므로, 관리자가 그 "
                                    u"파일을 바꿉니다.";

// `files` may name one file or a phrase naming two, as the service-CA finding passes.
std::u16string CopyStep(const std::u16string& files) {
  return u"2. 서비스와 배포처에서 받은 " + files +
         u" 파일을 이름 그대로 설치폴더에 복사합니다(같은 이름의 파일은 덮어씁니다)." + kMachineCopy;
}

// Each message is a first line naming the file, the consequence from WithoutAnchor, a blank line,
// and then the remedy. A missing file or one that is not a certificate gets the copy step, while
// validity problems start by checking the PC's clock.
std::u16string FindingText(const AnchorFinding& f) {
  const std::u16string file = FileOf(f.anchor);
  switch (f.problem) {
    case AnchorProblem::kMissing:
      return Lines(
          {u"신뢰 인증서 파일(" + file + u")이 DUR 설치폴더에도 " + kMachineFolder + u" 폴더에도 없습니다.",
           WithoutAnchor(f.anchor), u"", u"[대처방법]", kStep1, CopyStep(file), kFingerprintStep});
    case AnchorProblem::kNotCertificate:
      return Lines(
          {u"신뢰 인증서 파일(" + file + u")이 올바른 인증서가 아닙니다.",
           u"파일이 손상되었거나 다른 파일이 같은 이름으로 저장되어 있습니다. " + WithoutAnchor(f.anchor),
           u"", u"[대처방법]", kStep1, CopyStep(file), kFingerprintStep});
    case AnchorProblem::kExpired:
      return Lines(
          {u"신뢰 인증서(" + file + u")의 유효기간이 지났습니다.", WithoutAnchor(f.anchor), u"",
           u"[대처방법]", kDateStep,
           u"2. 날짜와 시간이 올바르다면, 서비스와 배포처에서 새 " + file +
               u" 파일을 받아 DUR 설치폴더([PC환경정보]탭의 [DUR설치폴더])에 이름 그대로 복사합니다." +
               kMachineCopy});
    case AnchorProblem::kNotYetValid:
      return Lines({u"신뢰 인증서(" + file + u")의 유효기간이 아직 시작되지 않았습니다.",
                    WithoutAnchor(f.anchor), u"", u"[대처방법]", kDateStep,
                    u"2. 날짜와 시간이 올바른데도 이 항목이 실패한다면, 서비스와 배포처에 " + file +
                        u" 파일의 확인을 요청합니다."});
    // This finding names both certificate files itself instead of the finding's anchor, and its
    // remedy recopies both.
    case AnchorProblem::kNotFromServiceCa:
      break;
  }
  return Lines({u"서버 인증서(ViViru.der)가 DUR 서비스 인증기관 인증서(ServiceCA.der)로 확인되지 않습니다.",
                u"이 경우 서비스의 인증서가 아니므로 DUR 점검과 서버의 응답을 올바르게 주고받지 못합니다.",
                u"", u"[대처방법]", kStep1, CopyStep(u"ServiceCA.der와 ViViru.der"), kFingerprintStep});
}

// Findings are separated by one empty line. A code whose findings list is empty yields an empty
// text, not the success text.
std::u16string TrustAnchorMessage(int code) {
  if (code == kCheckOk)
    return CheckMessageText(kCheckOk);
  std::u16string text;
  for (const AnchorFinding& f : TrustAnchorFindings(code)) {
    if (!text.empty())
      text += u"\r\n\r\n";
    text += FindingText(f);
  }
  return text;
}

// --- The notes beside the unsent store ------------------------------------------------------------

const std::u16string kHeldBack =
    u"이 파일을 읽을 수 없는 동안 그 전에 저장된 미전송 자료는 전송되지 않습니다. 새로 저장되는 미전송 "
    u"자료는 "
    u"전송되며, DUR 점검서버 연결이 원활하지 않을 때 취소나 재점검이 실패할 수 있습니다.";
const std::u16string kOwnerStep =
    u"2. 터미널에서 파일을 이 사용자의 것으로 하고 이 사용자만 읽고 쓰게 합니다: sudo chown $USER "
    u"tarvenix-withdrawn.db 다음 chmod 600 tarvenix-withdrawn.db";
// Step 2 for a damaged or cut-short file. It warns that held-back data is sent once the file is
// moved, so cancellations or rechecks made meanwhile must be redone.
const std::u16string kMoveAwayStep =
    u"2. DUR 프로그램을 종료한 뒤 tarvenix-withdrawn.db를 설치폴더 밖으로 옮기고 DUR 콜센터로 문의합니다. "
    u"옮긴 뒤에는 보류된 미전송 자료가 그대로 전송되므로, 그 사이 취소하거나 다시 점검한 처방이 있었다면 "
    u"청구SW에서 다시 취소하거나 점검합니다.";

// kNone, and any code outside the listed problems, falls through to the success text.
std::u16string NotesMessage(int code) {
  const std::u16string file = u"DUR 설치폴더의 미전송자료 철회기록 파일(tarvenix-withdrawn.db)";
  switch (static_cast<NotesProblem>(code)) {
    case NotesProblem::kNone:
      break;
    case NotesProblem::kNotAFile:
      return Lines(
          {file + u" 자리에 파일이 아닌 것(폴더 등)이 있습니다.", kHeldBack, u"", u"[대처방법]", kStep1,
           u"2. 그 자리에 있는 것을 설치폴더 밖으로 옮깁니다. 보류된 미전송 자료는 그 뒤 전송됩니다."});
    case NotesProblem::kNotReadable:
      return Lines(
          {file + u"을 이 사용자가 읽을 수 없습니다.", kHeldBack, u"", u"[대처방법]", kStep1, kOwnerStep});
    case NotesProblem::kOtherOwner:
      return Lines({file + u"이 다른 사용자의 것입니다.",
                    u"이 경우 DUR 프로그램이 이 파일에 기록하지 못해, DUR 점검서버 연결이 원활하지 않을 때 "
                    u"취소나 재점검이 실패할 수 있습니다.",
                    u"", u"[대처방법]", kStep1, kOwnerStep});
    case NotesProblem::kDamaged:
      return Lines({file + u"이 손상되었습니다.", kHeldBack, u"", u"[대처방법]", kStep1, kMoveAwayStep});
    case NotesProblem::kCutShort:
      return Lines(
          {file + u"이 중간에서 잘려 있습니다(손상).", kHeldBack, u"", u"[대처방법]", kStep1, kMoveAwayStep});
  }
  return CheckMessageText(kCheckOk);
}

}  // namespace

// C++ initialises this local static once, even with concurrent callers, and the reference stays
// valid for the rest of the program.
const std::array<CheckMessage, 10>& CheckMessageTable() {
  static const std::array<CheckMessage, 10> table = BuildTable();
  return table;
}

// Only the notes and trust rows read their code in their own way. Every other row, the error-log
// row included, is looked up in the shared table.
std::u16string CheckRowMessage(int row, int code) {
  if (row == kUnsentNotesRow)
    return NotesMessage(code);
  return row == kTrustAnchorRow ? TrustAnchorMessage(code) : CheckMessageText(code);
}

// A linear scan of the ten entries. A code without an entry gives an empty text.
std::u16string CheckMessageText(int code) {
  for (const CheckMessage& m : CheckMessageTable()) {
    if (m.nCode == code)
      return m.strText;
  }
  return {};
}

// One label per row, in row order, so indexes kTrustAnchorRow and kUnsentNotesRow name the last
// two rows.
const std::array<std::u16string, kCheckRows>& CheckRowLabels() {
  static const std::array<std::u16string, kCheckRows> labels = {u"DUR 점검서버 설정",
                                                                u"기준DB 동기화서버 설정",
                                                                u"DUR 점검서버(브로커) 연결여부",
                                                                u"기준DB 서버(브로커) 연결여부",
                                                                u"DUR 오류코드 발생",
                                                                u"DUR 신뢰 인증서 설치여부",
                                                                u"DUR 미전송자료 철회기록"};
  return labels;
}

// Row 4 with code 9 gives "확인필요", while row 2 with code 5 gives "실패". Any nonzero code counts as a
// failure, trust-anchor finding sets included.
std::u16string CheckVerdict(int row, int code) {
  if (code == kCheckOk)
    return u"정상";
  return row == kErrorLogRow ? u"확인필요" : u"실패";
}

}  // namespace diag
