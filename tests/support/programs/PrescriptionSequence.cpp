#include "tests/support/programs/PrescriptionSequence.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "automation/client/NamedCalls.h"
#include "core/records/ResidentScramble.h"
#include "core/store/WithdrawnChecks.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"

namespace tvxtest {

namespace {

using automation::ObjectRef;
using automation::Variant;
using Word = HeldPrescriptions::Held;

constexpr int kPrescriptions = 3;
constexpr const char16_t* kPatients[] = {u"8005121234567", u"8005122345678"};
struct Drug {
  const char16_t* code;
  const char16_t* ingredient;
};
constexpr Drug kDrugs[] = {
    {u"641900010", u"111001ATB"}, {u"642100020", u"222001ATB"}, {u"643300030", u"333001ATB"}};
constexpr const char16_t* kDate = u"20261212";
constexpr const char16_t* kInstitution = u"11111111";

std::u16string Patient(int prescription) {
  return kPatients[prescription % 2];
}

std::string Grant(int n) {
  return plat::FormatC("20261212%05d", n);
}

std::vector<std::string> DrugCodes(unsigned drugs) {
  std::vector<std::string> codes;
  for (unsigned i = 0; i < 3; ++i) {
    if (drugs & (1u << i))
      codes.push_back(plat::Utf16ToUtf8(kDrugs[i].code));
  }
  return codes;
}

int Answer(automation::HRESULT hr, const Variant& out) {
  return hr == automation::kOk && out.type() == automation::VarType::I4 ? out.I4() : -1;
}

}  // namespace

// Another process's hold of the program's database: "BEGIN EXCLUSIVE" lets nobody read or write it,
// "BEGIN IMMEDIATE" nobody write it.
class StoreHold {
 public:
  StoreHold(const std::string& path, bool exclusive) {
    // The program's database is its owner's only, also when the hold is the first to make it.
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
      ::close(fd);
    if (sqlite3_open(path.c_str(), &m_db) == SQLITE_OK) {
      sqlite3_busy_timeout(m_db, 20000);
      sqlite3_exec(m_db, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
  }
  ~StoreHold() {
    if (m_releaser.joinable())
      m_releaser.join();
    Release();
  }
  void ReleaseAfter(std::chrono::milliseconds after) {
    m_releaser = std::thread([this, after] {
      std::this_thread::sleep_for(after);
      Release();
    });
  }

 private:
  void Release() {
    std::lock_guard lock(m_mutex);
    if (m_db == nullptr)
      return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
  }

  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  std::thread m_releaser;
};

int KeptWordsIn(const std::string& storePath, const std::string& grantNo) {
  sqlite3* db = nullptr;
  int kept = 0;
  if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 20000);
    for (const char* table : {"DUR_PRSC", "DUR_PRSC_CANCEL"}) {
      sqlite3_stmt* stmt = nullptr;
      const std::string sql =
          std::string("SELECT COUNT(*) FROM ") + table + " WHERE ?1 = '' OR PRSC_GRANT_NO = ?1";
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_bind_text(stmt, 1, grantNo.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW)
        kept += sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  return kept;
}

namespace {

// Whether the folder's record of what is on its way to the service (core/store/WordsOnTheirWay.h: one
// line a mark, "W" for a kept word handed by a resend, then its digest and its bound on the machine's
// monotonic clock) still holds a kept word on its way.
bool WordOnItsWayIn(const std::string& storePath) {
  const std::optional<std::string> record =
      plat::ReadWholeFile(plat::FolderOf(storePath) + "/tarvenix-onway.lock");
  if (!record)
    return false;
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const long long now = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  std::istringstream lines(*record);
  std::string kind, digest;
  long long bound = 0;
  std::string rest;
  while (lines >> kind && kind != "end" && lines >> digest >> bound && std::getline(lines, rest)) {
    if (kind == "W" && bound > now)
      return true;
  }
  return false;
}

// The marks of kept words on their way in the folder's record, as "<run> <id>" (its fifth and sixth
// fields).
std::vector<std::string> WordsOnTheirWayIn(const std::string& storePath) {
  std::vector<std::string> words;
  std::istringstream lines(
      plat::ReadWholeFile(plat::FolderOf(storePath) + "/tarvenix-onway.lock").value_or(std::string()));
  std::string line;
  while (std::getline(lines, line) && line != "end") {
    std::istringstream fields(line);
    std::string kind, digest, bound, boot, run, id;
    if (fields >> kind >> digest >> bound >> boot >> run >> id && kind == "W")
      words.push_back(run + " " + id);
  }
  return words;
}

// Ends the marks `words` (WordsOnTheirWayIn) as their bound would: their bound becomes now. Under the
// record's lock, as the programs change it.
void EndNow(const std::string& storePath, const std::vector<std::string>& words) {
  const std::string path = plat::FolderOf(storePath) + "/tarvenix-onway.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return;
  if (::flock(fd, LOCK_EX) == 0) {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::string now = std::to_string(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
    std::string text, changed;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string kind, digest, bound, boot, run, id;
      if (fields >> kind >> digest >> bound >> boot >> run >> id && kind == "W" &&
          std::find(words.begin(), words.end(), run + " " + id) != words.end())
        line = kind + " " + digest + " " + now + " " + boot + " " + run + " " + id;
      changed += line + "\n";
    }
    if (::pwrite(fd, changed.data(), changed.size(), 0) == static_cast<ssize_t>(changed.size()))
        [[maybe_unused]]
      const int cut = ::ftruncate(fd, static_cast<off_t>(changed.size()));
  }
  ::close(fd);
}

// Waits (bounded) until no kept word is on its way in the folder: one a killed program's resend handed
// stays so until its bound.
void AwaitNoWordOnItsWay(const std::string& storePath) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (WordOnItsWayIn(storePath) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

// ---- RunningLifeProgram -----------------------------------------------------------------------------

RunningLifeProgram::RunningLifeProgram(RunningTarvenix& program, std::string folder, bool realRestart)
    : m_program(program), m_folder(std::move(folder)), m_realRestart(realRestart) {}

bool RunningLifeProgram::Connect() {
  m_session = m_program.Connect();
  return m_session && m_session->CreateObject(u"QuvaDur.Client", m_client) == automation::kOk;
}

automation::HRESULT RunningLifeProgram::Create(std::u16string_view progId, ObjectRef& object) {
  // A program that did not start again serves nothing.
  if (!m_session)
    return automation::kFail;
  return m_session->CreateObject(progId, object);
}

void RunningLifeProgram::Restart(bool institution) {
  if (!m_realRestart) {
    quvadur::CallMember(*m_client, u"CancelUnrptResultsMode", {});
    return;
  }
  m_client.reset();
  m_session.reset();
  m_program.Terminate();
  m_program.SetIni("Sched.ini", "SyncDB", "AdminCode", institution ? "11111111" : "");
  if (m_program.Start())
    Connect();
}

bool RunningLifeProgram::ResendLockFree() const {
  const std::string lock = m_folder + "/tarvenix-resend.lock";
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0)
    ::close(fd);
  return free;
}

bool RunningLifeProgram::BeginResend() {
  Variant out;
  return KeptWordsIn(m_folder + "/tarvenix.db") > 0 &&
         Answer(quvadur::CallMember(*m_client, u"SendUnreportedResults", {}, &out), out) == 0;
}

bool RunningLifeProgram::ResendRuns() {
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !ResendLockFree();
}

void RunningLifeProgram::Kill() {
  m_client.reset();
  m_session.reset();
  m_program.Signal(SIGKILL);
  m_program.WaitForExit();
  if (m_program.Start())
    Connect();
}

bool RunningLifeProgram::BeginResendAside() {
  // A session of its own, on a thread of its own: the sessions of the sequence belong to its thread.
  Variant out;
  return KeptWordsIn(m_folder + "/tarvenix.db") > 0 &&
         m_program.CallClientMember(u"SendUnreportedResults", {}, &out, 30000) &&
         out.type() == automation::VarType::I4 && out.I4() == 0;
}

void RunningLifeProgram::Resend(bool serviceUp) {
  // A run with nothing to send, or whose keep-alive the service does not answer, ends only by the
  // run's own bound of seconds; it would change nothing.
  if (!serviceUp || KeptWordsIn(m_folder + "/tarvenix.db") == 0)
    return;
  Variant out;
  if (Answer(quvadur::CallMember(*m_client, u"SendUnreportedResults", {}, &out), out) != 0)
    return;
  // The run holds the folder's resend lock until it ends.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until && ResendRuns()) {
  }
}

// ---- LifeStep ----------------------------------------------------------------------------------------

std::string LifeStep::Describe() const {
  std::string text;
  switch (kind) {
    case Kind::Check:
      text = "check P" + std::to_string(prescription) + " (";
      for (const auto& code : DrugCodes(drugs))
        text += code + (code == DrugCodes(drugs).back() ? "" : " ");
      text += ")";
      break;
    case Kind::Cancel:
      text = "cancel P" + std::to_string(prescription);
      break;
    case Kind::Renumber:
      text = "renumber P" + std::to_string(prescription);
      break;
    case Kind::Resend:
      text = "resend";
      break;
    case Kind::ServiceDown:
      return refused ? "service unreachable" : "service down";
    case Kind::ServiceUp:
      return "service up";
    case Kind::Restart:
      return "restart program " + std::to_string(program) +
             (institution ? "" : " without an institution code");
    case Kind::NotesUnreadable:
    case Kind::KeyUnusable: {
      static const char* const kSpoils[] = {"held by another process", "damaged", "a folder", "cut",
                                            "missing"};
      return std::string(kind == Kind::NotesUnreadable ? "notes file " : "resident number key ") +
             kSpoils[static_cast<int>(spoil)];
    }
    case Kind::NotesBack:
      return "notes file readable again";
    case Kind::KeyBack:
      return "resident number key back";
    case Kind::Kill:
      return "program " + std::to_string(program) + " killed while its resend's word is on its way (taken " +
             std::to_string(lagMs) + " ms late), and started again";
  }
  text += " by program " + std::to_string(program);
  const std::string resender =
      resendBy < 0 || resendBy == program ? std::string("its") : "program " + std::to_string(resendBy) + "'s";
  if (lagMs > 0)
    text +=
        ", while " + resender + " resend's word is on its way (taken " + std::to_string(lagMs) + " ms late)";
  if (answerLagMs > 0)
    text += ", answered " + std::to_string(answerLagMs) + " ms late while " + resender + " resend begins";
  if (hold != Hold::None)
    text += std::string(", tarvenix.db held ") + (exclusive ? "whole" : "for writing") +
            (hold == Hold::Short ? " within the wait" : " past the wait");
  return text;
}

// ---- LifeSequence ------------------------------------------------------------------------------------

LifeSequence::LifeSequence(std::vector<LifeProgram*> programs, HeldPrescriptions& service,
                           std::string storePath, int waitMs)
    : m_programs(std::move(programs)),
      m_service(service),
      m_storePath(std::move(storePath)),
      m_waitMs(waitMs) {}

LifeSequence::~LifeSequence() {
  WaitForKilledWords();
  NotesBack();
  KeyBack();
}

void LifeSequence::EndKilledWordsOnceTaken() {
  WaitForKilledWords();
  m_ending = std::thread([this, words = WordsOnTheirWayIn(m_storePath)] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_service.LaggedWordTaken() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EndNow(m_storePath, words);
  });
}

void LifeSequence::WaitForKilledWords() {
  if (m_ending.joinable())
    m_ending.join();
}

std::vector<LifeStep> LifeSequence::Random(uint64_t seed, int programs, int length) {
  std::mt19937_64 rng(seed);
  auto pick = [&](uint64_t n) {
    return static_cast<int>(rng() % n);
  };
  using K = LifeStep::Kind;
  auto step = [&](K kind) {
    LifeStep made;
    made.kind = kind;
    // The first program serves most steps; the others, over a bus, one in four.
    made.program = kind == K::Restart || programs < 2 || pick(4) != 0
                       ? 0
                       : 1 + pick(static_cast<uint64_t>(programs - 1));
    made.prescription = pick(kPrescriptions);
    made.drugs = 1u + static_cast<unsigned>(pick(7));
    made.refused = kind == K::ServiceDown && pick(3) == 0;
    made.institution = kind != K::Restart || pick(4) != 0;
    return made;
  };
  // The plain life around the faults: calls, resends, outages (which make the kept words) and restarts.
  struct Weighted {
    K kind;
    int weight;
  };
  const Weighted kinds[] = {{K::Check, 34},       {K::Cancel, 14},    {K::Renumber, 9}, {K::Resend, 16},
                            {K::ServiceDown, 10}, {K::ServiceUp, 10}, {K::Restart, 4}};
  int total = 0;
  for (const auto& k : kinds)
    total += k.weight;
  auto plain = [&](int count) {
    std::vector<LifeStep> steps;
    for (int i = 0; i < count; ++i) {
      int roll = pick(static_cast<uint64_t>(total));
      for (const auto& k : kinds) {
        if ((roll -= k.weight) < 0) {
          steps.push_back(step(k.kind));
          break;
        }
      }
    }
    return steps;
  };

  // The pair of faults: by the seed, every pair once in each run of 21 seeds.
  enum Fault {
    kNotes,
    kKey,
    kStoreHeld,
    kServiceLate,
    kServiceDown,
    kRestartOrKill,
    kSecondProgram,
    kFaults
  };
  int pairIndex = static_cast<int>(seed % (kFaults * (kFaults - 1) / 2));
  int first = 0;
  while (pairIndex >= kFaults - 1 - first)
    pairIndex -= kFaults - 1 - first++;
  const int second = first + 1 + pairIndex;
  const auto has = [&](Fault fault) {
    return first == fault || second == fault;
  };
  const int other = programs < 2 ? 0 : 1;

  std::vector<LifeStep> steps = plain(length / 2);
  // The call both faults are at work around, about a prescription that most often has a word kept.
  LifeStep call = step(pick(5) < 3 ? K::Check : pick(2) == 0 ? K::Cancel : K::Renumber);
  if (pick(4) != 0) {
    LifeStep kept = step(K::Check);
    kept.prescription = call.prescription;
    steps.push_back(step(K::ServiceDown));
    steps.back().refused = false;
    steps.push_back(kept);
    steps.push_back(step(K::ServiceUp));
    // The billing program ends unsent mode, so that the call goes to the service.
    LifeStep online = step(K::Restart);
    online.program = pick(2) == 0 ? 0 : other;
    steps.push_back(online);
  }
  std::vector<LifeStep> after;
  if (has(kNotes)) {
    steps.push_back(Spoiled(K::NotesUnreadable, static_cast<LifeStep::Spoil>(pick(3))));
    if (pick(2) == 0)
      after.push_back(step(K::NotesBack));
  }
  if (has(kKey)) {
    steps.push_back(Spoiled(K::KeyUnusable, static_cast<LifeStep::Spoil>(2 + pick(3))));
    if (pick(2) == 0)
      after.push_back(step(K::KeyBack));
  }
  // A kill while the resend's word of the call's prescription is on its way, of either program; or a
  // plain restart. The killed program's word is then the word taken late, and the second program the
  // one that calls. A start of the real program while the notes file is held waits for the notes
  // before it serves: only the first program is killed then.
  const bool kill = has(kRestartOrKill) && pick(3) != 0;
  if (kill) {
    const int killed = has(kNotes)           ? 0
                       : has(kSecondProgram) ? (call.program == 0 ? other : 0)
                       : pick(2) == 0        ? 0
                                             : other;
    steps.push_back(KilledDuringResend(killed, 100 + pick(300)));
    steps.back().prescription = call.prescription;
  } else if (has(kRestartOrKill)) {
    steps.push_back(step(K::Restart));
  }
  if (has(kServiceDown)) {
    steps.push_back(step(K::ServiceDown));
    after.push_back(step(K::ServiceUp));
  }
  if (has(kStoreHeld)) {
    // While the notes cannot be read, an event that the held store cannot take cannot be noted either:
    // the call answers 11003 after the service took it, a limit of the model, so the store is then held
    // only within the wait. A resend cannot start while the store is held whole (it would change
    // nothing), so it is held only within the wait while a resend's word is on its way too.
    const bool resending = kill || has(kServiceLate) || has(kSecondProgram);
    call.hold = has(kNotes) || resending || pick(2) == 0 ? LifeStep::Hold::Short : LifeStep::Hold::Long;
    call.exclusive = pick(2) == 0;
  }
  if (has(kSecondProgram) && !kill) {
    // Two programs on one folder: the call comes while the other program's resend has a word on its way,
    // or the other program's resend begins while the call's answer is under way.
    call.program = pick(2) == 0 ? 0 : other;
    const int resender = call.program == 0 ? other : 0;
    if (has(kServiceLate) || call.program != 0 || pick(2) == 0)
      call = OvertakingOf(call, resender, 40 + pick(200));
    else
      call = AnsweredLate(call, resender, 100 + pick(200));
  } else if (has(kServiceLate) && !kill) {
    call = Overtaking(call, 40 + pick(200));
  }
  steps.push_back(call);
  steps.insert(steps.end(), after.begin(), after.end());
  if (pick(2) == 0)
    steps.push_back(step(K::Resend));
  const std::vector<LifeStep> rest = plain(length - length / 2);
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

int LifeSequence::CheckVersion(LifeProgram& program, int prescription, unsigned drugs) {
  // The billing program keeps its objects of a prescription between checks (over a bus, each of their
  // calls is an exchange of its own): a check again changes the drugs, a renumbering the grant number.
  Objects& o = m_objects[{&program, prescription}];
  if (!o.client && (program.Create(u"QuvaDur.Client", o.client) != automation::kOk ||
                    program.Create(u"QuvaDur.Prescription", o.prescription) != automation::kOk ||
                    program.Create(u"QuvaDur.ResultSet", o.results) != automation::kOk)) {
    o = Objects();
    return -1;
  }
  if (o.grant.empty()) {
    for (const auto& [name, text] : kSampleHeader)
      quvadur::PutProperty(*o.prescription, name, Variant(text));
    quvadur::PutProperty(*o.prescription, u"JuminNo", Variant(Patient(prescription)));
  }
  if (o.grant != m_grants[prescription]) {
    o.grant = m_grants[prescription];
    quvadur::PutProperty(*o.prescription, u"MprscGrantNo", Variant(plat::Utf8ToUtf16(o.grant)));
  }
  quvadur::CallMember(*o.prescription, u"ClearMedicine", {});
  for (unsigned i = 0; i < 3; ++i) {
    if (drugs & (1u << i))
      quvadur::CallMember(*o.prescription, u"AddMedicine",
                          {int32_t{3}, kDrugs[i].code, u"약", kDrugs[i].ingredient, u"성분", 1.0f, 3.0f,
                           int32_t{3}, u"A", u"1", u""});
  }
  Variant out;
  return Answer(quvadur::CallMember(*o.client, u"Check", {Variant(o.prescription), Variant(o.results)}, &out),
                out);
}

ObjectRef LifeSequence::Client(LifeProgram& program) {
  Objects& o = m_objects[{&program, -1}];
  if (!o.client && program.Create(u"QuvaDur.Client", o.client) != automation::kOk)
    o.client.reset();
  return o.client;
}

HeldPrescriptions::Prescription LifeSequence::PrescriptionNamed(int prescription) const {
  return {plat::Utf16ToUtf8(Patient(prescription)), m_grants.at(static_cast<size_t>(prescription))};
}

int LifeSequence::Call(const LifeStep& step, LifeProgram& program,
                       std::map<HeldPrescriptions::Prescription, Word>& words) {
  const HeldPrescriptions::Prescription p = PrescriptionNamed(step.prescription);
  const std::u16string jumin = plat::Utf8ToUtf16(p.first);
  const std::u16string grant = plat::Utf8ToUtf16(p.second);
  Variant out;
  int answer = 0;
  switch (step.kind) {
    case LifeStep::Kind::Check:
      answer = CheckVersion(program, step.prescription, step.drugs);
      if (answer == 0)
        words[p] = {Word::Kind::Version, DrugCodes(step.drugs)};
      break;
    case LifeStep::Kind::Cancel:
      answer =
          Answer(quvadur::CallMember(*Client(program), u"MprscCancel",
                                     {u"M", jumin, kDate, kInstitution, grant, u"M1", u"취소", u""}, &out),
                 out);
      if (answer == 0)
        words[p] = {Word::Kind::Cancelled, {}};
      break;
    case LifeStep::Kind::Renumber: {
      const std::string renumbered = Grant(m_nextGrant++);
      answer = Answer(
          quvadur::CallMember(*Client(program), u"MprscGrantNoUpdate",
                              {jumin, kDate, kInstitution, grant, plat::Utf8ToUtf16(renumbered)}, &out),
          out);
      if (answer == 0) {
        words[{p.first, renumbered}] = words[p];
        words[p] = Word();
        m_grants[step.prescription] = renumbered;
      }
      break;
    }
    default:
      break;
  }
  return answer;
}

namespace {

std::string NotesPathBeside(const std::string& storePath) {
  return plat::FolderOf(storePath) + "/tarvenix-withdrawn.db";
}

std::string KeyPathBeside(const std::string& storePath) {
  return plat::FolderOf(storePath) + "/" + core::CResidentScramble::kKeyFileName;
}

// Puts `path` aside (when it is there) so that it can be given back.
void PutAside(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored)) &&
      !std::filesystem::exists(path + ".aside", ignored))
    std::filesystem::rename(path, path + ".aside", ignored);
}

// Gives back what PutAside put aside, in place of whatever is at `path` now; with nothing aside, only
// removes that.
void GiveBack(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::exists(path + ".aside", ignored)) {
    std::filesystem::remove_all(path, ignored);
    std::filesystem::rename(path + ".aside", path, ignored);
  }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

void LifeSequence::SpoilNotes(LifeStep::Spoil spoil) {
  const std::string path = NotesPathBeside(m_storePath);
  NotesBack();
  // What is spoiled is a notes file as the programs made it (with its identity and a note of a word sent
  // that nothing keeps), not one made later.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored))
    core::WriteNote(m_storePath, core::Note::Sent("999999"), 1000);
  switch (spoil) {
    case LifeStep::Spoil::Busy:
      m_notesHold = std::make_unique<StoreHold>(path, true);
      break;
    case LifeStep::Spoil::Damaged:
      PutAside(path);
      WriteBytes(path, std::string(2048, 'x'));
      break;
    default:
      PutAside(path);
      std::filesystem::create_directory(path);
      break;
  }
}

void LifeSequence::NotesBack() {
  const std::string path = NotesPathBeside(m_storePath);
  std::error_code ignored;
  if (m_notesHold) {
    m_notesHold.reset();
    // A hold of a file that was not there leaves it empty: it goes again.
    if (std::filesystem::file_size(path, ignored) == 0)
      std::filesystem::remove(path, ignored);
  }
  if (std::filesystem::is_directory(path, ignored) || std::filesystem::exists(path + ".aside", ignored)) {
    std::filesystem::remove_all(path, ignored);
    GiveBack(path);
  } else if (std::filesystem::exists(path, ignored) && std::filesystem::file_size(path, ignored) == 2048) {
    // Damaged without a file of its own to give back: a file that was not there is gone again.
    std::filesystem::remove(path, ignored);
  }
}

void LifeSequence::SpoilKey(LifeStep::Spoil spoil) {
  const std::string path = KeyPathBeside(m_storePath);
  KeyBack();
  PutAside(path);
  if (spoil == LifeStep::Spoil::Cut) {
    std::string bytes;
    if (FILE* f = std::fopen((path + ".aside").c_str(), "rb")) {
      char buffer[5] = {};
      bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
      std::fclose(f);
    }
    WriteBytes(path, bytes.empty() ? std::string("12345") : bytes);
  } else if (spoil == LifeStep::Spoil::Folder) {
    std::filesystem::create_directory(path);
  }
}

void LifeSequence::KeyBack() {
  const std::string path = KeyPathBeside(m_storePath);
  std::error_code ignored;
  // A key made meanwhile (a folder that had kept nothing) stays: the one aside named nothing kept since.
  if (core::CResidentScramble::Probe(path) == core::CResidentScramble::KeyState::Present)
    std::filesystem::remove(path + ".aside", ignored);
  else
    GiveBack(path);
}

void LifeSequence::SetServiceDown(bool down, bool refused) {
  m_service.SetDown(down && !refused);
  if (m_listener)
    m_listener->SetRefusing(down && refused);
}

std::string LifeSequence::Run(const std::vector<LifeStep>& steps) {
  // Each sequence starts on a folder that has kept nothing yet, the resident number key included, so
  // that it runs alike alone (its seed) and after others.
  NotesBack();
  KeyBack();
  // What a killed program's resend had on its way is taken by the service before this sequence begins.
  AwaitNoWordOnItsWay(m_storePath);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::remove((m_storePath + suffix).c_str());
    std::remove((NotesPathBeside(m_storePath) + suffix).c_str());
  }
  std::remove(KeyPathBeside(m_storePath).c_str());
  m_service.Clear();
  SetServiceDown(false, false);
  m_service.LagNextWord(0);
  m_service.LagNextAnswer(0);
  for (LifeProgram* program : m_programs)
    program->Restart();
  if (m_prepare)
    m_prepare(m_storePath);
  m_objects.clear();
  m_grants.clear();
  for (int i = 1; i <= kPrescriptions; ++i)
    m_grants.push_back(Grant(i));
  m_nextGrant = 100;

  // The reference: the billing program's last word answered 0, by (resident number, grant number).
  std::map<HeldPrescriptions::Prescription, Word> words;

  std::string transcript;
  int n = 0;
  for (const LifeStep& step : steps) {
    LifeProgram& program = *m_programs.at(static_cast<size_t>(step.program));
    // The service's lags are armed one at a time.
    if (step.kind == LifeStep::Kind::Kill || step.lagMs > 0 || step.answerLagMs > 0)
      WaitForKilledWords();
    std::unique_ptr<StoreHold> hold;
    if (step.hold != LifeStep::Hold::None) {
      hold = std::make_unique<StoreHold>(m_storePath, step.exclusive);
      if (step.hold == LifeStep::Hold::Short)
        hold->ReleaseAfter(std::chrono::milliseconds(m_waitMs / 4));
    }
    int answer = 0;
    switch (step.kind) {
      case LifeStep::Kind::Check:
      case LifeStep::Kind::Cancel:
      case LifeStep::Kind::Renumber: {
        LifeProgram& sender =
            step.resendBy >= 0 ? *m_programs.at(static_cast<size_t>(step.resendBy)) : program;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        if (step.answerLagMs > 0) {
          // The call's message is taken and its answer held back; meanwhile the other program's resend
          // begins, from another thread.
          m_service.LagNextAnswer(step.answerLagMs);
          bool began = false;
          std::atomic<bool> answered{false};
          std::thread aside([&] {
            // A call that sends nothing (kept in unsent mode, refused before) has nothing under way.
            while (!m_service.LaggedAnswerTaken() && !answered && std::chrono::steady_clock::now() < until)
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            began = m_service.LaggedAnswerTaken() && !answered && sender.BeginResendAside();
          });
          answer = Call(step, program, words);
          answered = true;
          aside.join();
          while (began && std::chrono::steady_clock::now() < until && sender.ResendRuns()) {
          }
          m_service.LagNextAnswer(0);
          break;
        }
        if (step.lagMs <= 0) {
          answer = Call(step, program, words);
          break;
        }
        // The resend hands over the word of the call's prescription, which the service holds a while;
        // the call comes meanwhile. Without such a word the call comes alone.
        m_service.LagNextWord(step.lagMs, PrescriptionNamed(step.prescription));
        bool runs = KeptWordsIn(m_storePath, m_grants[step.prescription]) > 0 && sender.BeginResend();
        while (runs && !m_service.LaggedWordArrived() && std::chrono::steady_clock::now() < until)
          runs = sender.ResendRuns();
        answer = Call(step, program, words);
        while (runs && std::chrono::steady_clock::now() < until)
          runs = sender.ResendRuns();
        m_service.LagNextWord(0);
        break;
      }
      case LifeStep::Kind::Kill: {
        m_service.LagNextWord(step.lagMs, PrescriptionNamed(step.prescription));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool runs = KeptWordsIn(m_storePath, m_grants[step.prescription]) > 0 && program.BeginResend();
        while (runs && !m_service.LaggedWordArrived() && std::chrono::steady_clock::now() < until)
          runs = program.ResendRuns();
        std::erase_if(m_objects, [&](const auto& entry) { return entry.first.first == &program; });
        if (runs && m_endKilledWordsWhenTaken)
          EndKilledWordsOnceTaken();
        program.Kill();
        break;
      }
      case LifeStep::Kind::Resend:
        program.Resend(!m_service.Down());
        break;
      case LifeStep::Kind::ServiceDown:
        SetServiceDown(true, step.refused);
        break;
      case LifeStep::Kind::ServiceUp:
        SetServiceDown(false, false);
        break;
      case LifeStep::Kind::Restart:
        // A restarted program has none of the objects it served before.
        std::erase_if(m_objects, [&](const auto& entry) { return entry.first.first == &program; });
        program.Restart(step.institution);
        break;
      case LifeStep::Kind::NotesUnreadable:
        SpoilNotes(step.spoil);
        break;
      case LifeStep::Kind::NotesBack:
        NotesBack();
        break;
      case LifeStep::Kind::KeyUnusable:
        SpoilKey(step.spoil);
        break;
      case LifeStep::Kind::KeyBack:
        KeyBack();
        break;
    }
    hold.reset();
    transcript += "  " + std::to_string(++n) + ". " + step.Describe();
    if (step.kind == LifeStep::Kind::Check || step.kind == LifeStep::Kind::Cancel ||
        step.kind == LifeStep::Kind::Renumber)
      transcript += ": " + std::to_string(answer);
    transcript += "\n";
  }

  // Whatever is kept goes to the service once it is up, its files readable again.
  NotesBack();
  KeyBack();
  SetServiceDown(false, false);
  WaitForKilledWords();
  // A word the service takes late (a killed program's) is taken before the end is looked at.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (m_service.LaggedWordArrived() && !m_service.LaggedWordTaken() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  AwaitNoWordOnItsWay(m_storePath);
  for (int round = 0; round < 2 && KeptWordsIn(m_storePath) > 0; ++round)
    m_programs.front()->Resend(true);

  std::string differences;
  if (const int kept = KeptWordsIn(m_storePath); kept > 0)
    differences += "  " + std::to_string(kept) + " kept words were never sent\n";
  std::map<HeldPrescriptions::Prescription, Word> held = m_service.All();
  for (const auto& [prescription, word] : words)
    held.try_emplace(prescription);
  for (const auto& [prescription, got] : held) {
    const Word& last = words[prescription];
    // A cancellation and nothing at all are the same end at the service: no version stands.
    const bool same = last.kind == Word::Kind::Version ? got == last : got.kind != Word::Kind::Version;
    if (!same)
      differences += "  " + prescription.first + " " + prescription.second +
                     ": the last word answered 0 is " + last.Describe() + ", the service holds " +
                     got.Describe() + "\n";
  }
  return differences.empty() ? std::string() : transcript + "differences:\n" + differences;
}

}  // namespace tvxtest
