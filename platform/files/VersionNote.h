#pragma once
// Version information of an executable or shared library, read from the file without running it. The
// build writes it into an ELF note (owner "Tarvenix", type 1; see cmake/VersionNote.cmake), the way a
// version resource travels inside a program file elsewhere: four numbers "a, b, c, d" and the company and
// product texts.
//
// Note payload, native byte order, 4-byte words: the four version numbers (each at most 65535), the byte
// length of the company text, the byte length of the product text, then both texts (UTF-8, no terminator).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

inline constexpr char kVersionNoteOwner[] = "Tarvenix";
inline constexpr uint32_t kVersionNoteType = 1;

struct VersionNote {
  std::array<uint16_t, 4> version{};  // major, minor, build, revision
  std::string company;
  std::string product;

  // "a, b, c, d", the form version texts are compared in.
  std::string VersionText() const;
  // "a.b.c.d", the form the version is shown and reported in.
  std::string DottedText() const;
};

// The version note of a file; none when the file is missing, unreadable, not an ELF file of this machine's
// byte order, carries no such note, or the note is malformed.
std::optional<VersionNote> ReadVersionNote(const std::string& path);

// The version note of the running program: of the file it was started from, also once a self-update has
// put another file under its name (the kernel keeps the running file, /proc/self/exe).
std::optional<VersionNote> RunningProgramVersionNote();

}  // namespace plat
