/*
 * Parses, writes and verifies the tab-separated package manifest described in its header.
 * VerifyManifest is the entry point for received text. It checks the detached signature over the
 * raw bytes first, only then hands the text to ParseManifest, and compares the parsed component
 * last. ParseManifest splits each line with Fields and judges the values with IsLowerHex, IsPlain
 * and IsPackageName. FormatManifest writes the fields in the order ParseManifest reads them back.
 */
#include "net/updates/PackageManifest.h"

#include <set>

#include "net/certificates/CryptoToolkit.h"
#include "net/certificates/TrustAnchors.h"
#include "net/updates/PackageFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Text.h"

namespace net {

namespace {

// True only for exactly `length` characters from 0-9 and a-f; an upper-case hash such as "AB…" is
// refused, so stored hashes can be compared as plain strings.
bool IsLowerHex(std::string_view text, size_t length) {
  if (text.size() != length)
    return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

// Text that comes back different after a round trip through UTF-16 is refused before IsPlainName
// judges the converted form.
bool IsPlain(std::string_view text) {
  const std::u16string wide = plat::Utf8ToUtf16(text);
  return plat::Utf16ToUtf8(wide) == text && plat::IsPlainName(wide);
}

// A name as the package's items are named: parts that are plain names, joined by '/'.
bool IsPackageName(const std::string& name) {
  // SanitizeZipName must leave the name unchanged; then each part between slashes must be plain,
  // so "lib/a.so" is checked as "lib" and "a.so".
  if (name.empty() || SanitizeZipName(name) != name)
    return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    if (!IsPlain(std::string_view(name).substr(start, slash == std::string::npos ? slash : slash - start)))
      return false;
    if (slash == std::string::npos)
      return true;
    start = slash + 1;
  }
}

// Splits at every tab with no trimming: "file\tX\tY" gives three fields, a line without a tab
// gives one, and a trailing tab adds an empty last field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos)
      return fields;
    start = tab + 1;
  }
}

}  // namespace

// Linear search with an exact, case-sensitive comparison; the first matching entry is returned.
const PackageManifest::File* PackageManifest::Find(std::string_view name) const {
  for (const File& f : files) {
    if (f.name == name)
      return &f;
  }
  return nullptr;
}

bool ParseManifest(std::string_view text, PackageManifest& out, std::string& why) {
  // `out` is reset first, but a failure part-way leaves in it whatever the lines before the bad
  // one filled in.
  out = PackageManifest();
  std::set<std::string> seen;
  size_t lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const size_t end = text.find('\n');
    // Every line, the last one included, must end in LF; text ending "version\t1" with no LF is
    // refused rather than taken as complete.
    if (end == std::string_view::npos) {
      why = "manifest line " + std::to_string(lineNo) + " is not ended";
      return false;
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // An empty line yields one empty field, so it fails every line kind below.
    const std::vector<std::string_view> f = Fields(line);
    const std::string where = "manifest line " + std::to_string(lineNo);
    if (lineNo == 1) {
      if (f.size() != 2 || f[0] != "component" || !IsPlain(f[1])) {
        why = where + ": no component";
        return false;
      }
      out.component = f[1];
    } else if (lineNo == 2) {
      if (f.size() != 2 || f[0] != "version" || !IsPlain(f[1])) {
        why = where + ": no version that can be recorded";
        return false;
      }
      out.version = f[1];
    } else {
      if (f.size() != 3 || f[0] != "file" || !IsLowerHex(f[1], 64) || !IsPackageName(std::string(f[2]))) {
        why = where + ": not a file line";
        return false;
      }
      // Duplicates are compared ASCII-lowercased, so "A.so" after "a.so" is refused, while `files`
      // keeps each name as written.
      if (!seen.insert(plat::AsciiLower(f[2])).second) {
        why = where + ": " + std::string(f[2]) + " is listed twice";
        return false;
      }
      out.files.push_back({std::string(f[2]), std::string(f[1])});
    }
  }
  // Empty text leaves lineNo at 0 and a lone component line leaves it at 1, and both fail here; a
  // component and a version with no file lines pass with `files` empty.
  if (lineNo < 2) {
    why = "the manifest names no component and version";
    return false;
  }
  return true;
}

std::string FormatManifest(const PackageManifest& manifest) {
  // No field is checked here; the result reads back through ParseManifest only if every field
  // already keeps its rules.
  std::string text = "component\t" + manifest.component + "\nversion\t" + manifest.version + "\n";
  for (const PackageManifest::File& f : manifest.files)
    text += "file\t" + f.sha256 + "\t" + f.name + "\n";
  return text;
}

bool VerifyManifest(const CryptoToolkit& toolkit, std::string_view text, std::string_view signature,
                    const std::string& publisherPath, std::string_view component, PackageManifest& out,
                    std::string& why, bool& anchorMissing) {
  anchorMissing = false;
  Certificate publisher;
  CryptoStatus st = ReadTrustAnchor(toolkit, publisherPath, kPublisherAnchor, publisher);
  // A missing anchor is reported apart from other failures; any other failed anchor read skips
  // verification and is reported as a signature failure below.
  if (st.code == CryptoStatus::kAnchorMissing) {
    anchorMissing = true;
    why = st.text;
    return false;
  }
  if (st.ok())
    st = toolkit.VerifyDetached(text, signature, publisher);
  if (!st.ok()) {
    why = "the manifest's signature: " + st.text;
    return false;
  }
  // Parsing happens only after the signature has verified, so unsigned text is never interpreted.
  if (!ParseManifest(text, out, why))
    return false;
  // Exact, case-sensitive comparison with the key the caller expects.
  if (out.component != component) {
    why = "the manifest is for " + out.component + ", not " + std::string(component);
    return false;
  }
  return true;
}

}  // namespace net
