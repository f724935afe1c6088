#pragma once
// The certificate layer's selection window in a program whose windows nobody can see (no display): the
// window does not open, since its modal loop would wait for ever; the choice counts as cancelled and the
// log says why.
#include "net/certificates/CertSelector.h"

namespace shell {

class NoDisplayCertSelector : public net::CertSelector {
 public:
  bool Choose(const std::vector<net::CertCandidate>& found, const net::CertSelectorOptions& options,
              const Unlock& unlock, size_t& chosen) override;
};

}  // namespace shell
