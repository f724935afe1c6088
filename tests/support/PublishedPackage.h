#pragma once
// Packages as the publisher makes them, for the sync and update tests: the files, a manifest of the
// component, the version and each file's name and SHA-256, and the manifest's detached signature by the
// test PKI's publisher. The pieces are there on their own too, for the packages a test forges.
#include <string>
#include <vector>

#include "tests/support/TestPki.h"
#include "tests/support/ZipBuilder.h"

namespace tvxtest {

// The manifest text of `component` at `version` that lists `files` with their SHA-256.
std::string ManifestOf(const std::string& component, const std::string& version,
                       const std::vector<ZipEntry>& files);
// The detached signature of `text` by `signer` (the publisher when null) with the digest `digest`.
std::string PublisherSignature(const std::string& text, const TestIdentity* signer = nullptr,
                               const std::string& digest = "SHA256");
// The package's items that carry the manifest and its signature.
std::vector<ZipEntry> ManifestEntries(const std::string& manifest, const std::string& signature);
// The zip bytes of a package of `files` with their manifest, signed by the publisher.
std::string SignedPackage(const std::string& component, const std::string& version,
                          std::vector<ZipEntry> files);

// A file item of a package.
ZipEntry PackageFile(const std::string& name, const std::string& data);

}  // namespace tvxtest
