#pragma once

#include <string_view>

#include "downloader/text/text.h"

namespace pat {

// `name` with `extension`: the file's own name, the part after the last "/",
// cut after its first "." or given one, then `extension`. A folder's dots
// are part of the folder's name. The output file takes its format's
// extension this way, and the conversion's copy its own from the output
// name.
Text with_extension(std::string_view name, std::string_view extension);

}  // namespace pat
