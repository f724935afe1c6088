#pragma once
// The signed manifest of a package of the sync. Every package carries, beside its files,
// "Package.manifest" and the publisher's detached signature of it, "Package.manifest.p7s" (signer
// certificate for code signing, chaining to "Publisher.der" of the program folder, SHA-256 or a
// stronger digest). What is signed is not only the bytes of the files but what they are: the
// component the package is for, its version, and the name and SHA-256 of each file, so a signed file
// is never taken under another name, for another component or as another version.
//
// The manifest is UTF-8 text, one field per line, fields separated by one TAB, lines ended by LF (a CR
// before the LF is allowed):
//   component <TAB> TARVENIX
//   version   <TAB> 030101
//   file      <TAB> <SHA-256 of the file, 64 hex digits> <TAB> <name>
//   file      ...
// The component and the version come first, once each; one "file" line per file of the package. A
// version is one plain name (no '/', '\\' or control character); a name is the file's path in the
// package, its parts plain and separated by '/'; no name appears twice (ASCII case folded). Anything
// else makes the whole manifest unreadable.
#include <string>
#include <string_view>
#include <vector>

namespace net {

class CryptoToolkit;

inline constexpr const char* kManifestFile = "Package.manifest";
inline constexpr const char* kManifestSignatureFile = "Package.manifest.p7s";
// The largest manifest and signature read from a package.
inline constexpr size_t kMaxManifestBytes = size_t{1} << 20;

struct PackageManifest {
  struct File {
    std::string name;
    std::string sha256;  // lower-case hex
  };
  std::string component;
  std::string version;
  std::vector<File> files;

  // The file of that name (exactly), or null.
  const File* Find(std::string_view name) const;
};

// Reads manifest text; false with the reason in `why`.
bool ParseManifest(std::string_view text, PackageManifest& out, std::string& why);
// The text of a manifest, as the publisher writes it.
std::string FormatManifest(const PackageManifest& manifest);

// Checks the publisher's `signature` of the manifest `text` against the certificate at
// `publisherPath` (see TrustAnchors.h), reads it and checks that it is for `component`. False with
// the reason in `why`; `anchorMissing` is set when Publisher.der is not there (that was logged already).
bool VerifyManifest(const CryptoToolkit& toolkit, std::string_view text, std::string_view signature,
                    const std::string& publisherPath, std::string_view component, PackageManifest& out,
                    std::string& why, bool& anchorMissing);

}  // namespace net
