#pragma once
// The order of component versions: is the version the client had older than the one the sync server
// offered (the update check's messages), is a signed package older than what is installed (the sync and
// the updates refuse it)? Versions made of digit groups and dots compare group by group
// as numbers, so "1.10" is newer than "1.9"; equal groups with fewer groups sort first ("1.2" before
// "1.2.0"). Any other text (an empty one, letters, an empty group) compares code unit by code unit, as
// the window always did, and so does a tie of numerically equal groups ("01" before "1"). The
// program's own six-digit versions ("030000") come out the same both ways.
#include <string_view>

namespace net {

bool VersionLess(std::u16string_view a, std::u16string_view b);

}  // namespace net
