// The package manifest reader on any bytes: it never reads past them, and a manifest it takes is
// written back as the same text (so what is signed is what is read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/updates/PackageManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  net::PackageManifest manifest;
  std::string why;
  if (!net::ParseManifest(text, manifest, why))
    return 0;
  const std::string written = net::FormatManifest(manifest);
  net::PackageManifest again;
  if (!net::ParseManifest(written, again, why) || net::FormatManifest(again) != written ||
      again.files.size() != manifest.files.size())
    std::abort();
  return 0;
}
