/*
 * Builds packages the way the publisher makes them. ManifestOf lists each file's name with its
 * lowercase hex SHA-256, and PublisherSignature signs that text detached with the test PKI.
 * ManifestEntries wraps the manifest and signature as package items, and SignedPackage chains
 * these steps and zips the result.
 */
#include "tests/support/PublishedPackage.h"

#include <stdexcept>

#include "net/certificates/Encodings.h"
#include "net/updates/PackageManifest.h"

namespace tvxtest {

std::string ManifestOf(const std::string& component, const std::string& version,
                       const std::vector<ZipEntry>& files) {
  net::PackageManifest manifest;
  manifest.component = component;
  manifest.version = version;
  for (const ZipEntry& f : files) {
    const auto digest = net::CryptoToolkit::Sha256(f.data);
    manifest.files.push_back({f.name, net::HexLower(digest.data(), digest.size())});
  }
  return net::FormatManifest(manifest);
}

std::string PublisherSignature(const std::string& text, const TestIdentity* signer,
                               const std::string& digest) {
  const TestPki& pki = TestPki::Get();
  const TestIdentity& who = signer ? *signer : pki.publisher;
  std::string signature;
  // A signing failure throws, so a caller never gets an empty signature back.
  if (!pki.Toolkit().SignDetached(text, who.cert, who.key, signature, digest).ok())
    throw std::runtime_error("cannot sign a manifest with " + digest);
  return signature;
}

std::vector<ZipEntry> ManifestEntries(const std::string& manifest, const std::string& signature) {
  // The manifest item comes first, then its signature.
  return {PackageFile(net::kManifestFile, manifest), PackageFile(net::kManifestSignatureFile, signature)};
}

std::string SignedPackage(const std::string& component, const std::string& version,
                          std::vector<ZipEntry> files) {
  // The manifest is made from the payload files before its own two entries are appended, so it
  // never lists itself or its signature.
  const std::string manifest = ManifestOf(component, version, files);
  for (ZipEntry& e : ManifestEntries(manifest, PublisherSignature(manifest)))
    files.push_back(std::move(e));
  return MakeZip(files);
}

ZipEntry PackageFile(const std::string& name, const std::string& data) {
  ZipEntry e;
  e.name = name;
  e.data = data;
  return e;
}

}  // namespace tvxtest
