#pragma once
// The executable components (the program, "TARVENIX", and the companion service, "ORBALITH") are not
// put in place by the sync: their files wait in the unzip folder for the next start, listed in the
// component's extraction list ("ComExtract.ini", "OrbalithExtract.ini") together with the signed
// manifest they came with ("<KEY>.manifest" and "<KEY>.manifest.p7s"). Nothing else ever waits there:
// the other components unpack into a folder of their own job and remove it.
//
// At the next start nothing is taken on the word of the unzip folder: the list is installed only when
// the manifest kept with it still verifies, names every listed file with the SHA-256 the file has, and
// is for that component and not older than what is installed; and no listed executable may carry an
// older version note than the file it replaces (the updates compare them, HasOlderExecutable).
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/DurCfg.h"
#include "net/programfiles/StagedFile.h"
#include "net/updates/PackageManifest.h"
#include "platform/time/Clock.h"

namespace net {

class CGlobalManager;
class CryptoToolkit;
struct PackageCheck;

struct PendingComponent {
  int index;             // CDurCfg::kProgram or CDurCfg::kOrbalith
  const char* key;       // its Version.ini section and manifest component
  const char* listFile;  // its extraction list
};
// The pending component of an index, or null for the components installed at once.
const PendingComponent* PendingComponentOf(int index);

// The files of the program's own package; "orbalith" for the companion's.
bool IsFileOfComponent(const PendingComponent& component, const std::string& name);

// The manifest kept beside the list of `component` in `unzipDir`, and its signature.
std::string PendingManifestPath(const std::string& unzipDir, const PendingComponent& component);

// The files a signed package of `component` installs: those its manifest signs but for an extraction
// list and signatures of single files, which packages once brought.
std::vector<std::string> PendingFilesOf(const PendingComponent& component, const PackageManifest& manifest);

// Sync side, after CheckSignedPackage passed: whatever an earlier package of the component left waiting
// goes, the package's files are unpacked into `unzipDir`, the manifest and its signature are kept beside
// them, and last the list (written at `now`, in one step) names the files and `package`. 0, or 16026 (a
// file could not be unpacked) or 16027 (a file that is not the component's, or older than the installed
// one, or what the sync keeps could not be written) with the reason logged; then nothing is left waiting.
int StagePendingPackage(const PendingComponent& component, const std::string& zipPath,
                        const std::string& unzipDir, const std::string& moduleDir, const PackageCheck& check,
                        const core::SFileInfo& package, const plat::LocalTime& now);

// The manifest kept beside the list of `component` in `unzipDir`, read and verified as the package's
// was (VerifyManifest, by the publisher's certificate of `moduleDir`'s installation). False with the
// reason in `why` (also when there is none); `anchorMissing` as VerifyManifest sets it.
bool ReadPendingManifest(const CryptoToolkit& toolkit, const PendingComponent& component,
                         const std::string& unzipDir, const std::string& moduleDir, PackageManifest& manifest,
                         std::string& why, bool& anchorMissing);

// Start side: whether the listed `names` may be installed from `unzipDir` over `moduleDir` by the
// manifest's rules above (no name twice, each a file of the component, exactly the files the manifest
// signs for it (PendingFilesOf), each a regular file with one link that is the file the manifest signs,
// the version not older than `installedVersion`); the
// verified manifest comes out, and each listed file, opened once, in the list's order: what is
// installed is copied from that descriptor (StagedFile.h). False with the reason in `why`;
// `anchorMissing` when Publisher.der is not there (logged already).
bool MayInstallPending(const CryptoToolkit& toolkit, const PendingComponent& component,
                       const std::vector<std::string>& names, const std::string& unzipDir,
                       const std::string& moduleDir, std::u16string_view installedVersion,
                       PackageManifest& manifest, std::vector<StagedFile>& staged, std::string& why,
                       bool& anchorMissing);

// What an earlier sync left in `unzipDir` and nothing may take on its word goes, at the start before
// anything looks there: the reference database "m.db" it kept of every data package, every signature
// ".p7s" but those of the manifests kept beside a waiting list, each extraction list without its
// manifest, and every file of the program or the companion that no waiting list names (a package that
// was refused or retired left it). Each removal is logged.
void ClearUnzipLeftovers(const std::string& unzipDir);

// The list of `component` in the unzip folder of `files` is used up: it is renamed with a time stamp (as
// a record), its manifest and the manifest's signature go.
void RetirePendingList(const CGlobalManager& files, const PendingComponent& component);

// Whether any of `names` in `newDir` carries a version note older than its namesake's in `currentDir`
// (both files with a note); the first such name goes to `why`.
bool HasOlderExecutable(const std::vector<std::string>& names, const std::string& newDir,
                        const std::string& currentDir, std::string& why);

}  // namespace net
