#include "tests/support/programs/PrescriptionSequence.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "automation/client/NamedCalls.h"
#include "core/records/ResidentScramble.h"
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

}  // namespace

int KeptWordsIn(const std::string& storePath) {
  sqlite3* db = nullptr;
  int kept = 0;
  if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 20000);
    for (const char* table : {"DUR_PRSC", "DUR_PRSC_CANCEL"}) {
      sqlite3_stmt* stmt = nullptr;
      const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW)
        kept += sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  return kept;
}

// ---- RunningLifeProgram -----------------------------------------------------------------------------

RunningLifeProgram::RunningLifeProgram(RunningTarvenix& program, std::string folder, bool realRestart)
    : m_program(program), m_folder(std::move(folder)), m_realRestart(realRestart) {}

bool RunningLifeProgram::Connect() {
  m_session = m_program.Connect();
  return m_session && m_session->CreateObject(u"QuvaDur.Client", m_client) == automation::kOk;
}

automation::HRESULT RunningLifeProgram::Create(std::u16string_view progId, ObjectRef& object) {
  return m_session->CreateObject(progId, object);
}

void RunningLifeProgram::Restart() {
  if (!m_realRestart) {
    quvadur::CallMember(*m_client, u"CancelUnrptResultsMode", {});
    return;
  }
  m_client.reset();
  m_session.reset();
  m_program.Terminate();
  if (m_program.Start())
    Connect();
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
  const std::string lock = m_folder + "/tarvenix-resend.lock";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
      ::close(fd);
    if (free)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
      return "service down";
    case Kind::ServiceUp:
      return "service up";
    case Kind::Restart:
      return "restart program " + std::to_string(program);
  }
  text += " by program " + std::to_string(program);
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

std::vector<LifeStep> LifeSequence::Random(uint64_t seed, int programs, int length) {
  std::mt19937_64 rng(seed);
  auto pick = [&](uint64_t n) {
    return static_cast<int>(rng() % n);
  };
  struct Weighted {
    LifeStep::Kind kind;
    int weight;
  };
  const Weighted kinds[] = {{LifeStep::Kind::Check, 34},       {LifeStep::Kind::Cancel, 14},
                            {LifeStep::Kind::Renumber, 9},     {LifeStep::Kind::Resend, 16},
                            {LifeStep::Kind::ServiceDown, 10}, {LifeStep::Kind::ServiceUp, 10},
                            {LifeStep::Kind::Restart, 7}};
  int total = 0;
  for (const auto& k : kinds)
    total += k.weight;
  std::vector<LifeStep> steps;
  for (int i = 0; i < length; ++i) {
    LifeStep step;
    int roll = pick(static_cast<uint64_t>(total));
    for (const auto& k : kinds) {
      if ((roll -= k.weight) < 0) {
        step.kind = k.kind;
        break;
      }
    }
    // The first program serves most steps; the others, over a bus, one in four.
    step.program = step.kind == LifeStep::Kind::Restart || programs < 2 || pick(4) != 0
                       ? 0
                       : 1 + pick(static_cast<uint64_t>(programs - 1));
    step.prescription = pick(kPrescriptions);
    step.drugs = 1u + static_cast<unsigned>(pick(7));
    const bool call = step.kind == LifeStep::Kind::Check || step.kind == LifeStep::Kind::Cancel ||
                      step.kind == LifeStep::Kind::Renumber || step.kind == LifeStep::Kind::Resend;
    // A resend of another program while the store is held past the wait would end only by its run's
    // bound of seconds; its first program's does the same at once.
    const bool holdable = call && !(step.kind == LifeStep::Kind::Resend && step.program != 0);
    if (holdable && pick(100) < 15) {
      step.hold = pick(2) == 0 ? LifeStep::Hold::Short : LifeStep::Hold::Long;
      step.exclusive = pick(2) == 0;
    }
    steps.push_back(step);
  }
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

std::string LifeSequence::Run(const std::vector<LifeStep>& steps) {
  // Each sequence starts on a folder that has kept nothing yet, the resident number key included, so
  // that it runs alike alone (its seed) and after others.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::remove((m_storePath + suffix).c_str());
    std::remove((plat::FolderOf(m_storePath) + "/tarvenix-withdrawn.db" + suffix).c_str());
  }
  std::remove((plat::FolderOf(m_storePath) + "/" + core::CResidentScramble::kKeyFileName).c_str());
  m_service.Clear();
  m_service.SetDown(false);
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
  auto named = [&](int prescription) {
    return HeldPrescriptions::Prescription{plat::Utf16ToUtf8(Patient(prescription)), m_grants[prescription]};
  };

  std::string transcript;
  int n = 0;
  for (const LifeStep& step : steps) {
    LifeProgram& program = *m_programs.at(static_cast<size_t>(step.program));
    std::unique_ptr<StoreHold> hold;
    if (step.hold != LifeStep::Hold::None) {
      hold = std::make_unique<StoreHold>(m_storePath, step.exclusive);
      if (step.hold == LifeStep::Hold::Short)
        hold->ReleaseAfter(std::chrono::milliseconds(m_waitMs / 4));
    }
    const HeldPrescriptions::Prescription p = named(step.prescription);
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
      case LifeStep::Kind::Resend:
        program.Resend(!m_service.Down());
        break;
      case LifeStep::Kind::ServiceDown:
        m_service.SetDown(true);
        break;
      case LifeStep::Kind::ServiceUp:
        m_service.SetDown(false);
        break;
      case LifeStep::Kind::Restart:
        // A restarted program has none of the objects it served before.
        std::erase_if(m_objects, [&](const auto& entry) { return entry.first.first == &program; });
        program.Restart();
        break;
    }
    hold.reset();
    transcript += "  " + std::to_string(++n) + ". " + step.Describe();
    if (step.kind == LifeStep::Kind::Check || step.kind == LifeStep::Kind::Cancel ||
        step.kind == LifeStep::Kind::Renumber)
      transcript += ": " + std::to_string(answer);
    transcript += "\n";
  }

  // Whatever is kept goes to the service once it is up.
  m_service.SetDown(false);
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
