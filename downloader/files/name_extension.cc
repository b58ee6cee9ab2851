/*
 * Gives a name a new extension by cutting its own name, the part after the last slash, at the
 * first point found there.
 */
#include "downloader/files/name_extension.h"

namespace pat {

Text with_extension(std::string_view name, std::string_view extension) {
  const std::size_t slash = name.rfind('/');
  const std::size_t own = slash == std::string_view::npos ? 0 : slash + 1;
  // When the own name has no point this is npos, so substr keeps the whole name.
  const std::size_t point = name.find('.', own);
  return Text(name.substr(0, point)) + "." + Text(extension);
}

}  // namespace pat
