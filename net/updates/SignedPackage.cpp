/*
 * Decides whether a downloaded zip may be unpacked, reading it only through ZipItems and never
 * writing. CheckSignedPackage walks the zip directory twice. The first pass rejects refused names
 * and duplicates and finds the manifest and its signature, which are then read into the caller's
 * PackageCheck and verified. The second pass hashes every other file item with SHA-256 and matches
 * it against the manifest. Each refusal goes through Refuse, so a false result carries a code and
 * a reason in the same record.
 */
#include "net/updates/SignedPackage.h"

#include <openssl/evp.h>

#include <memory>
#include <set>

#include "core/codes/ResultCodes.h"
#include "net/certificates/CryptoToolkit.h"
#include "net/certificates/Encodings.h"
#include "net/updates/ZipItems.h"
#include "platform/text/Text.h"

namespace net {

namespace {

using DigestCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The whole data of a small item; false when it is larger than `maxBytes` or cannot be read.
bool ReadSmall(ZipItems& zip, size_t index, size_t maxBytes, std::string& out) {
  // Cleared first so that an item over the cap leaves `out` empty; a read that fails partway may
  // still leave part of the data in it.
  out.clear();
  // The declared size is checked before any byte is read, so a manifest declared larger than the
  // cap costs no reading at all.
  if (zip.Items()[index].size > maxBytes)
    return false;
  return zip.Read(index, [&](std::string_view block) {
    out.append(block);
    return true;
  });
}

// The SHA-256 of an item's data as lower-case hex; empty when it cannot be read.
std::string ItemSha256(ZipItems& zip, size_t index) {
  // The unique_ptr frees the context on every return path, including the early ones.
  DigestCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return {};
  const bool read = zip.Read(index, [&](std::string_view block) {
    return EVP_DigestUpdate(ctx.get(), block.data(), block.size()) == 1;
  });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  // A SHA-256 digest is 32 bytes, so any other length is taken as a failure.
  if (!read || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 32)
    return {};
  // The 32 bytes become a 64-character lower-case hex text, which is the form compared against the
  // manifest's sha256.
  return HexLower(digest, length);
}

// Always returns false, so each caller can write `return Refuse(...)` in one line.
bool Refuse(PackageCheck& check, int code, std::string why) {
  check.code = code;
  check.why = std::move(why);
  return false;
}

}  // namespace

bool CheckSignedPackage(const CryptoToolkit& toolkit, const std::string& zipPath,
                        const std::string& publisherPath, std::string_view component,
                        std::string_view version, PackageCheck& check, const UnzipLimits& limits) {
  // Reset first so that nothing from an earlier check (a manifest, a reason, the anchor flag)
  // survives into this one.
  check = PackageCheck();
  ZipItems zip(zipPath, limits);
  if (!zip.IsOpen())
    return Refuse(check, core::rc::kEmptyPackage, "not a zip package");
  if (!zip.Complete())
    return Refuse(check, core::rc::kUnzipFailed,
                  zip.OverLimits() ? "the package is over the size limits" : "a damaged zip directory");
  if (zip.Items().empty())
    return Refuse(check, core::rc::kEmptyPackage, "the package holds no item");

  // Every item once, each one the extraction would take; where the manifest and its signature are.
  const std::vector<ZipItem>& items = zip.Items();
  std::set<std::string> seen;
  size_t manifestAt = items.size(), signatureAt = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const ZipItem& item = items[i];
    if (item.name.empty())
      return Refuse(check, core::rc::kUnzipFailed,
                    "an item the extraction refuses (a path out of the folder, a link, a bad name)");
    // The key is the lower-cased name, with "/" appended for folders. "Lib.dll" and "lib.dll"
    // collide and are refused, while a folder "lib" and a file "lib" get the keys "lib/" and "lib"
    // and both pass.
    if (!seen.insert(plat::AsciiLower(item.name) + (item.folder ? "/" : "")).second)
      return Refuse(check, core::rc::kUnzipFailed, item.name + " is in the package twice");
    if (item.folder)
      continue;
    // The two special names are matched exactly, case included, after the case-insensitive
    // duplicate check.
    if (item.name == kManifestFile)
      manifestAt = i;
    else if (item.name == kManifestSignatureFile)
      signatureAt = i;
  }
  // items.size() is the "not found" mark set before the loop.
  if (manifestAt == items.size() || signatureAt == items.size())
    return Refuse(check, core::rc::kReplaceFailed, "no signed manifest");
  if (!ReadSmall(zip, manifestAt, kMaxManifestBytes, check.manifestText) ||
      !ReadSmall(zip, signatureAt, kMaxManifestBytes, check.signature))
    return Refuse(check, core::rc::kReplaceFailed, "the manifest or its signature cannot be read");
  if (!VerifyManifest(toolkit, check.manifestText, check.signature, publisherPath, component, check.manifest,
                      check.why, check.anchorMissing))
    return Refuse(check, core::rc::kReplaceFailed, check.why);
  // An exact text comparison, not VersionLess, so "1.0" and "1.00" count as different versions.
  if (check.manifest.version != version)
    return Refuse(check, core::rc::kReplaceFailed,
                  "the manifest is for version " + check.manifest.version + ", the server offered " +
                      std::string(version));

  // Exactly the listed files, each with its listed digest.
  size_t listed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const ZipItem& item = items[i];
    // Skipping the manifest and signature indexes means these two items need no entry of their own
    // in the manifest.
    if (item.folder || i == manifestAt || i == signatureAt)
      continue;
    const PackageManifest::File* file = check.manifest.Find(item.name);
    if (!file)
      return Refuse(check, core::rc::kReplaceFailed, item.name + " is not in the manifest");
    if (ItemSha256(zip, i) != file->sha256)
      return Refuse(check, core::rc::kReplaceFailed,
                    item.name + " does not match its SHA-256 in the manifest");
    ++listed;
  }
  // A manifest entry that no item matched leaves `listed` short of the manifest's file count. The
  // first pass refused duplicate names, so one name cannot be counted twice.
  if (listed != check.manifest.files.size())
    return Refuse(check, core::rc::kReplaceFailed, "a file of the manifest is missing from the package");
  return true;
}

}  // namespace net
