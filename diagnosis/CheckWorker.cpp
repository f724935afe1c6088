#include "diagnosis/CheckWorker.h"

#include "diagnosis/CheckThreadProc.h"

namespace diag {
namespace {

class PostingSink : public DiagnosisSink {
 public:
  PostingSink(plat::MessageTarget& owner, plat::PostTicket ticket)
      : owner_(owner), ticket_(std::move(ticket)) {}
  void RowDone(int row, int code) override {
    owner_.Post(WM_DIAG_ROW, static_cast<plat::WParam>(row), code, ticket_);
  }
  void InvalidHost(int row) override {
    owner_.Post(WM_DIAG_INVALIDHOST, static_cast<plat::WParam>(row), 0, ticket_);
  }

 private:
  plat::MessageTarget& owner_;
  plat::PostTicket ticket_;
};

}  // namespace

CheckWorker::CheckWorker(const plat::WorkerKey& key, plat::MessageTarget& owner, Connector& connector,
                         ServiceHosts hosts, const plat::Clock& clock)
    : WorkerThread(key), owner_(owner), connector_(connector), hosts_(std::move(hosts)), clock_(clock) {}

bool CheckWorker::Run(const CDiagSettings& settings, plat::PostTicket ticket) {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (job_ || cancelled_.load())
      return false;
    job_ = std::make_unique<Job>(Job{settings, std::move(ticket)});
  }
  Resume();
  if (!PostThreadMessage(WM_DIAG_RUN)) {
    std::lock_guard<std::mutex> g(mu_);
    job_.reset();
    return false;
  }
  return true;
}

bool CheckWorker::IsBusy() const {
  std::lock_guard<std::mutex> g(mu_);
  return job_ != nullptr;
}

void CheckWorker::Cancel() {
  cancelled_ = true;
  connector_.Cancel();
}

void CheckWorker::OnThreadMessage(unsigned id, plat::WParam, plat::LParam) {
  if (id != WM_DIAG_RUN)
    return;
  const Job* job;
  {
    std::lock_guard<std::mutex> g(mu_);
    job = job_.get();
  }
  if (!job)
    return;
  PostingSink sink(owner_, job->ticket);
  CheckThreadProc(job->settings, hosts_, connector_, clock_, sink, cancelled_);
  const plat::PostTicket ticket = job->ticket;
  {
    std::lock_guard<std::mutex> g(mu_);
    job_.reset();
  }
  owner_.Post(WM_DIAG_DONE, 0, 0, ticket);
}

}  // namespace diag
