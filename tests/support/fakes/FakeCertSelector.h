#pragma once
// The certificate selection window for tests: the user picks certificates in turn and types a password
// into each, and the window confirms the first one that opens; in the choice-only mode no password is
// asked and the first pick is confirmed as it is. With no pick (or `cancel`) the user cancels. It
// records what it was shown.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/certificates/CertSelector.h"
#include "net/certificates/SecretString.h"

namespace tvxtest {

class FakeCertSelector : public net::CertSelector {
 public:
  // One pick: the certificate at `index` of the list, or the one whose file is `certPath` (no pick
  // when the list has none), with the password typed for it.
  struct Try {
    Try(size_t at, std::string typed) : index(at), password(std::move(typed)) {}
    Try(std::string file, std::string typed) : password(std::move(typed)), certPath(std::move(file)) {}
    size_t index = 0;
    std::string password;
    std::string certPath;
  };

  bool Choose(const std::vector<net::CertCandidate>& found, const net::CertSelectorOptions& options,
              const Unlock& unlock, size_t& chosen) override {
    ++shown;
    lastFound = found;
    lastOptions = options;
    if (whileOpen)
      whileOpen();
    if (cancel)
      return false;
    for (const Try& t : tries) {
      size_t index = t.index;
      if (!t.certPath.empty()) {
        index = found.size();
        for (size_t i = 0; i < found.size(); ++i) {
          if (found[i].certPath == t.certPath)
            index = i;
        }
        if (index == found.size())
          continue;
      }
      if (options.mode == net::CertSelectorOptions::Mode::ChooseOnly) {
        chosen = index;
        return true;
      }
      const bool ok = unlock(index, net::SecretString(t.password));
      answers.push_back(ok);
      if (ok) {
        chosen = index;
        return true;
      }
    }
    return false;
  }

  std::vector<Try> tries;
  bool cancel = false;
  std::function<void()> whileOpen;  // runs while the window is open, before the user acts
  int shown = 0;
  std::vector<bool> answers;  // what `unlock` said to each password typed
  std::vector<net::CertCandidate> lastFound;
  net::CertSelectorOptions lastOptions;
};

}  // namespace tvxtest
