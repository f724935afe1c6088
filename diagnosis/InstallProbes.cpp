/*
 * Reads the installation facts the PC environment page shows. INI values come through
 * ReadInstallIni, the broker address from the loaded settings, and the certificate date from statx
 * converted to local time. The crypto version is reported after probing for the SEED cipher in a
 * private library context, and the program version comes from the resident program's version note.
 * Missing files become kNoFile, except in the INI readers, which yield empty text.
 */
#include "diagnosis/InstallProbes.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/stat.h>

#include "platform/files/VersionNote.h"
#include "platform/install/ProgramNames.h"
#include "platform/text/Text.h"

namespace diag {

std::u16string GetAdminCode(const CDiagSettings& s) {
  return ReadInstallIni(s, "Sched.ini", "SyncDB", "AdminCode");
}

std::u16string GetComVersion(const CDiagSettings& s) {
  // Each part is empty when its file or key is missing, so an installation lacking both files
  // shows "()".
  return ReadInstallIni(s, "tarvenix.ini", "Com", "Version") + u"(" +
         ReadInstallIni(s, "Version.ini", "TARVENIX", "Version") + u")";
}

std::u16string GetBrokerAddress(const CDiagSettings& s) {
  if (!s.UseBroker())
    return u"Broker 미사용";
  return s.resident.m_strBroHost1 + u" : " + s.m_strBroPort1;
}

std::optional<std::time_t> FileBirthOrChangeTime(const std::string& path) {
  struct statx st {};
  // A path that cannot be read, or anything other than a regular file, gives no time.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0 || !S_ISREG(st.stx_mode))
    return std::nullopt;
  // The birth time is used only when the file system reports it in stx_mask; otherwise the
  // modification time is returned.
  if (st.stx_mask & STATX_BTIME)
    return static_cast<std::time_t>(st.stx_btime.tv_sec);
  return static_cast<std::time_t>(st.stx_mtime.tv_sec);
}

std::u16string LocalYmd(std::time_t time) {
  std::tm local{};
  if (!::localtime_r(&time, &local))
    return u"00000000";
  // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1.
  return plat::Utf8ToUtf16(
      plat::FormatC("%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

std::u16string GetCertDate(const CDiagSettings& s) {
  const auto time = FileBirthOrChangeTime(s.InstallFile("viViru.der"));
  return time ? LocalYmd(*time) : kNoFile;
}

std::u16string CryptoToolkitVersion(const std::string& modulesFolder) {
  // A library context of its own, so the probe leaves the process's providers as they were.
  OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
  if (!context)
    return kNoFile;
  bool loaded = false;
  // An empty modulesFolder keeps the library's default search path; if setting the given path
  // fails, the probe is skipped and kNoFile results.
  if (modulesFolder.empty() || OSSL_PROVIDER_set_default_search_path(context, modulesFolder.c_str()) == 1) {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(context, "legacy");
    if (legacy) {
      // Fetching SEED-CBC proves the loaded provider really offers the cipher. The cipher is freed
      // at once, and EVP_CIPHER_free accepts null.
      EVP_CIPHER* seed = EVP_CIPHER_fetch(context, "SEED-CBC", nullptr);
      loaded = seed != nullptr;
      EVP_CIPHER_free(seed);
    }
    if (legacy)
      OSSL_PROVIDER_unload(legacy);
  }
  OSSL_LIB_CTX_free(context);
  if (!loaded)
    return kNoFile;
  // The version printed is that of the library running in this process.
  return plat::Utf8ToUtf16(
      plat::FormatC("%u.%u.%u.0", OPENSSL_version_major(), OPENSSL_version_minor(), OPENSSL_version_patch()));
}

std::u16string ProgramFileVersion(const CDiagSettings& s) {
  const auto note = plat::ReadVersionNote(s.InstallFile(plat::installed::kResidentProgram));
  if (!note)
    return kNoFile;
  return plat::Utf8ToUtf16(note->DottedText());
}

}  // namespace diag
