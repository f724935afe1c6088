/*
 * Runs queued diagnoses on the worker thread. Run stores one Job under m_mu and posts WM_DIAG_RUN
 * to the thread. OnThreadMessage then runs CheckThreadProc with a PostingSink that forwards each
 * row's result to the owner under the job's ticket. The Job stays set for the whole run, so IsBusy
 * and a second Run both see it; it is cleared after the run returns, just before WM_DIAG_DONE.
 * Cancel sets the shared atomic flag that the run reads, and stops the connector.
 */
#include "diagnosis/CheckWorker.h"

#include "diagnosis/CheckThreadProc.h"

namespace diag {
namespace {

// Turns each sink callback into a post to the owner window, stamped with the job's ticket, so
// revoking that ticket silences every later post of the run.
class PostingSink : public DiagnosisSink {
 public:
  PostingSink(plat::MessageTarget& owner, plat::PostTicket ticket)
      : m_owner(owner), m_ticket(std::move(ticket)) {}
  void RowDone(int row, int code) override {
    m_owner.Post(WM_DIAG_ROW, static_cast<plat::WParam>(row), code, m_ticket);
  }
  void InvalidHost(int row) override {
    m_owner.Post(WM_DIAG_INVALIDHOST, static_cast<plat::WParam>(row), 0, m_ticket);
  }

 private:
  plat::MessageTarget& m_owner;
  plat::PostTicket m_ticket;
};

}  // namespace

CheckWorker::CheckWorker(const plat::WorkerKey& key, plat::MessageTarget& owner, Connector& connector,
                         ServiceHosts hosts, const plat::Clock& clock)
    : WorkerThread(key), m_owner(owner), m_connector(connector), m_hosts(std::move(hosts)), m_clock(clock) {}

bool CheckWorker::Run(const CDiagSettings& settings, plat::PostTicket ticket) {
  {
    std::lock_guard<std::mutex> g(m_mu);
    // No code here resets m_cancelled, so after Cancel every Run returns false.
    if (m_job || m_cancelled.load())
      return false;
    m_job = std::make_unique<Job>(Job{settings, std::move(ticket)});
  }
  Resume();
  // When the post fails, the job is dropped so that IsBusy reads false again and a later Run can
  // queue.
  if (!PostThreadMessage(WM_DIAG_RUN)) {
    std::lock_guard<std::mutex> g(m_mu);
    m_job.reset();
    return false;
  }
  return true;
}

bool CheckWorker::IsBusy() const {
  std::lock_guard<std::mutex> g(m_mu);
  return m_job != nullptr;
}

void CheckWorker::Cancel() {
  m_cancelled = true;
  m_connector.Cancel();
}

void CheckWorker::OnThreadMessage(unsigned id, plat::WParam, plat::LParam) {
  if (id != WM_DIAG_RUN)
    return;
  const Job* job;
  {
    std::lock_guard<std::mutex> g(m_mu);
    job = m_job.get();
  }
  if (!job)
    return;
  PostingSink sink(m_owner, job->ticket);
  CheckThreadProc(job->settings, m_hosts, m_connector, m_clock, sink, m_cancelled);
  // The ticket is copied before the reset because job points into m_job.
  const plat::PostTicket ticket = job->ticket;
  {
    std::lock_guard<std::mutex> g(m_mu);
    m_job.reset();
  }
  m_owner.Post(WM_DIAG_DONE, 0, 0, ticket);
}

}  // namespace diag
