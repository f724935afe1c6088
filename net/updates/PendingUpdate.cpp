/*
 * Stages the signed packages of the program and the companion in the unzip folder, then checks
 * them again at the next start. On the sync side, StagePendingPackage clears what an earlier
 * package left, unpacks the signed files and keeps the manifest and its signature beside them. It
 * writes the extraction list last, so a list on disk means the rest is complete. At start,
 * ClearUnzipLeftovers removes whatever no manifest-backed list accounts for. MayInstallPending
 * re-verifies the manifest through ReadPendingManifest and matches each listed file to its signed
 * SHA-256, and RetirePendingList disposes of a used list.
 */
#include "net/updates/PendingUpdate.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/certificates/TrustAnchors.h"
#include "net/programfiles/ComponentInstall.h"
#include "net/programfiles/GlobalManager.h"
#include "net/updates/PackageFiles.h"
#include "net/updates/SignedPackage.h"
#include "net/updates/VersionOrder.h"
#include "platform/files/Files.h"
#include "platform/files/VersionNote.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

namespace {

constexpr const char* kManifestSuffix = ".manifest";

// The only components whose files wait for a start; PendingComponentOf returns null for any other
// index.
const PendingComponent kPending[] = {{CDurCfg::kProgram, "TARVENIX", kComExtractFile},
                                     {CDurCfg::kOrbalith, "ORBALITH", kOrbalithExtractFile}};

// Every name a package of the component may bring.
std::vector<std::string> ComponentFiles(const PendingComponent& component) {
  // The program gets every name in kProgramFiles; any other pending component gets the companion
  // executable alone.
  if (component.index == CDurCfg::kProgram)
    return std::vector<std::string>(kProgramFiles.begin(), kProgramFiles.end());
  return {kCompanionExecutable};
}

// Every name an earlier package of the component may have left waiting.
std::vector<std::string> PendingNames(const PendingComponent& component) {
  // Adds the list, manifest and manifest-signature names to the component files, so clearing these
  // names removes a whole earlier staging.
  std::vector<std::string> names = ComponentFiles(component);
  names.push_back(component.listFile);
  names.push_back(component.key + std::string(kManifestSuffix));
  names.push_back(component.key + std::string(kManifestSuffix) + kSignatureSuffix);
  return names;
}

// Nothing of an earlier package of the component waits any more.
void ClearPending(const PendingComponent& component, const std::string& unzipDir) {
  // Paths are formed by plain concatenation, so unzipDir must end in a separator; unlink failures,
  // including a name that is absent, are ignored.
  for (const std::string& name : PendingNames(component))
    ::unlink((unzipDir + name).c_str());
}

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void RemoveLeftover(const std::string& unzipDir, const std::string& name) {
  // Logs only a removal that actually happened, so absent names produce no log line.
  if (::unlink((unzipDir + name).c_str()) == 0)
    g_durLogger.Log("ClearUnzipLeftovers() : removed backup/unzip/" + name, nullptr, LOG_INFO);
}

}  // namespace

void ClearUnzipLeftovers(const std::string& unzipDir) {
  std::set<std::string> kept;
  for (const PendingComponent& component : kPending) {
    const std::string list = unzipDir + component.listFile;
    std::vector<std::string> waiting;
    // A list counts as waiting only with its manifest beside it. Its names are then spared, and
    // the manifest's signature is protected from the suffix sweep below.
    if (plat::FileExists(list) && plat::FileExists(PendingManifestPath(unzipDir, component))) {
      ReadExtractList(list, waiting);
      kept.insert(component.key + std::string(kManifestSuffix) + kSignatureSuffix);
    } else if (plat::FileExists(list)) {
      // A list of the unsigned sync: it and whatever it names go.
      for (const std::string& name : PendingNames(component))
        RemoveLeftover(unzipDir, name);
    }
    // The component's files that no waiting list names: what a refused or retired package left.
    for (const std::string& name : ComponentFiles(component)) {
      // Exact, case-sensitive match against the waiting names; when no list waits, every component
      // file is removed.
      if (std::find(waiting.begin(), waiting.end(), name) == waiting.end())
        RemoveLeftover(unzipDir, name);
    }
  }
  RemoveLeftover(unzipDir, "m.db");
  std::error_code ec;
  // If unzipDir cannot be opened, ec is set and the loop runs no iteration instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(unzipDir, ec)) {
    const std::string name = entry.path().filename().string();
    // Any name ending in the signature suffix goes unless it is a manifest signature kept in the
    // loop above.
    if (EndsWith(name, kSignatureSuffix) && kept.count(name) == 0)
      RemoveLeftover(unzipDir, name);
  }
}

const PendingComponent* PendingComponentOf(int index) {
  for (const PendingComponent& c : kPending) {
    if (c.index == index)
      return &c;
  }
  return nullptr;
}

bool IsFileOfComponent(const PendingComponent& component, const std::string& name) {
  // The program defers to IsProgramFile; the companion accepts only an exact, case-sensitive match
  // of its executable name.
  return component.index == CDurCfg::kProgram ? IsProgramFile(name) : name == kCompanionExecutable;
}

std::string PendingManifestPath(const std::string& unzipDir, const PendingComponent& component) {
  return unzipDir + component.key + kManifestSuffix;
}

void RetirePendingList(const CGlobalManager& files, const PendingComponent& component) {
  // The list is kept under a time-stamped name, and removing the manifest and its signature means
  // it never counts as waiting again.
  files.RenameWithTimestamp(files.GetUnzipDir(), component.listFile);
  const std::string manifest = PendingManifestPath(FolderText(files.GetUnzipDir()), component);
  ::unlink(manifest.c_str());
  ::unlink((manifest + kSignatureSuffix).c_str());
}

bool HasOlderExecutable(const std::vector<std::string>& names, const std::string& newDir,
                        const std::string& currentDir, std::string& why) {
  for (const std::string& name : names) {
    const auto fresh = plat::ReadVersionNote(newDir + name);
    const auto current = plat::ReadVersionNote(currentDir + name);
    // Compared only when both notes can be read; a file lacking a note on either side passes, and
    // an equal version passes too.
    if (fresh && current && fresh->version < current->version) {
      why = name + " " + fresh->VersionText() + " is older than the installed " + current->VersionText();
      return true;
    }
  }
  return false;
}

std::vector<std::string> PendingFilesOf(const PendingComponent& component, const PackageManifest& manifest) {
  // A package may bring its own extraction list and signatures of single files as packages once did;
  // neither is installed: the list is written from the signed files, which the manifest signs.
  std::vector<std::string> names;
  for (const PackageManifest::File& f : manifest.files) {
    // The list name is matched case-insensitively and the signature suffix case-sensitively; the
    // manifest's order is kept.
    if (!plat::AsciiIEquals(f.name, component.listFile) && !EndsWith(f.name, kSignatureSuffix))
      names.push_back(f.name);
  }
  return names;
}

int StagePendingPackage(const PendingComponent& component, const std::string& zipPath,
                        const std::string& unzipDir, const std::string& moduleDir, const PackageCheck& check,
                        const core::SFileInfo& package, const plat::LocalTime& now) {
  const std::vector<std::string> names = PendingFilesOf(component, check.manifest);
  // Each refusal logs, clears all pending names and returns its code. Every name is checked as a
  // component file before unpacking, so the cleared names cover anything the unzip could have
  // written.
  auto refuse = [&](int code, const std::string& why) {
    g_durLogger.Log("[ERR]CDbThread: package refused: " + why, nullptr, LOG_ERROR, code);
    ClearPending(component, unzipDir);
    return code;
  };
  // A manifest listing only an extraction list or single-file signatures leaves nothing and is
  // refused.
  if (names.empty())
    return refuse(core::rc::kReplaceFailed, "nothing to install");
  for (const std::string& name : names) {
    if (!IsFileOfComponent(component, name))
      return refuse(core::rc::kReplaceFailed, name + " is not a file of this component");
  }
  // Clearing before unpacking keeps files of an earlier package from mixing with this one's.
  ClearPending(component, unzipDir);
  if (!UnzipNamed(zipPath, unzipDir, names))
    return refuse(core::rc::kUnzipFailed, "the package's files could not be unpacked");
  std::string why;
  // The unpacked files are compared with the installed ones in moduleDir; both folders must end in
  // a separator.
  if (HasOlderExecutable(names, unzipDir, moduleDir, why))
    return refuse(core::rc::kReplaceFailed, why);
  const std::string manifest = PendingManifestPath(unzipDir, component);
  // The manifest and its signature go down before the list, so a list never appears without them.
  if (!plat::WriteFileAtomically(manifest, check.manifestText, 0600) ||
      !plat::WriteFileAtomically(manifest + kSignatureSuffix, check.signature, 0600))
    return refuse(core::rc::kReplaceFailed, "the manifest cannot be kept with the list");
  // The list last, whole, with the package it came from: until it is there nothing waits.
  if (!WriteExtractList(unzipDir + component.listFile, names, now, &package))
    return refuse(core::rc::kReplaceFailed, "the extraction list cannot be written");
  // Zero only once the unpacked files, the manifest, its signature and the list are all on disk.
  return 0;
}

bool ReadPendingManifest(const CryptoToolkit& toolkit, const PendingComponent& component,
                         const std::string& unzipDir, const std::string& moduleDir, PackageManifest& manifest,
                         std::string& why, bool& anchorMissing) {
  anchorMissing = false;
  const std::string manifestPath = PendingManifestPath(unzipDir, component);
  const auto text = plat::ReadWholeFile(manifestPath);
  const auto signature = plat::ReadWholeFile(manifestPath + kSignatureSuffix);
  // Either file missing fails before VerifyManifest is called.
  if (!text || !signature) {
    why = "no signed manifest beside the list";
    return false;
  }
  return VerifyManifest(toolkit, *text, *signature, TrustAnchorPath(moduleDir, kPublisherAnchor),
                        component.key, manifest, why, anchorMissing);
}

bool MayInstallPending(const CryptoToolkit& toolkit, const PendingComponent& component,
                       const std::vector<std::string>& names, const std::string& unzipDir,
                       const std::string& moduleDir, std::u16string_view installedVersion,
                       PackageManifest& manifest, std::vector<StagedFile>& staged, std::string& why,
                       bool& anchorMissing) {
  anchorMissing = false;
  // `staged` is emptied here and on every later failure, so the caller gets either every file or
  // none.
  staged.clear();
  std::set<std::string> seen;
  // The duplicate and membership checks run before any manifest is read or file opened.
  for (const std::string& name : names) {
    // A name listed twice would rename the file it already renamed and lose the backup.
    if (!seen.insert(plat::AsciiLower(name)).second) {
      why = name + " is listed twice";
      return false;
    }
    if (!IsFileOfComponent(component, name)) {
      why = name + " is not a file of " + component.key;
      return false;
    }
  }
  // The kept manifest is verified before any listed file is opened.
  if (!ReadPendingManifest(toolkit, component, unzipDir, moduleDir, manifest, why, anchorMissing))
    return false;
  // A list that names fewer files than the package brings would install part of it as the whole (one
  // cut while it was written, say); one that names more, files nobody signed for it.
  std::vector<std::string> listed = names, signedFiles = PendingFilesOf(component, manifest);
  // Both sides are lowercased and sorted, so order and case do not matter: list {"B","a"} and
  // signed {"a","b"} both become {"a","b"}.
  for (std::vector<std::string>* set : {&listed, &signedFiles}) {
    for (std::string& name : *set)
      name = plat::AsciiLower(name);
    std::sort(set->begin(), set->end());
  }
  if (listed != signedFiles) {
    why = "the list does not name the files the manifest signs";
    return false;
  }
  // Only a strictly older version is refused; an equal version may install again.
  if (VersionLess(plat::Utf8ToUtf16(manifest.version), installedVersion)) {
    why =
        "version " + manifest.version + " is older than the installed " + plat::Utf16ToUtf8(installedVersion);
    return false;
  }
  for (const std::string& name : names) {
    // A listed name without its new file would only lose the current one; a link would install
    // whatever it points to.
    std::string wrong;
    std::optional<StagedFile> file = StagedFile::Open(unzipDir + name, wrong);
    if (!file) {
      why = name + " " + wrong;
      staged.clear();
      return false;
    }
    // Find compares exactly, so a listed name must also match the manifest's spelling; a case-only
    // difference passes the set comparison above but is refused here.
    const PackageManifest::File* signedFile = manifest.Find(name);
    if (!signedFile || file->Sha256() != signedFile->sha256) {
      why = name + " is not the file the manifest signs";
      staged.clear();
      return false;
    }
    // Files are moved in the list's order, so staged[i] belongs to names[i].
    staged.push_back(std::move(*file));
  }
  return true;
}

}  // namespace net
