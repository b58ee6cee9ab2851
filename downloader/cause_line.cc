#include "downloader/cause_line.h"

#include <cstring>

namespace pat {
namespace {

// A name may hold bytes that a terminal would take as commands.
std::string printable(std::string text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = '?';
  }
  return text;
}

}  // namespace

std::string cause_line(const ErrorCause& cause) {
  std::string reason = cause.detail;
  if (cause.system_error != 0) {
    if (!reason.empty()) reason += ": ";
    reason += std::strerror(cause.system_error);
  }
  std::string line = "pat-downloader: " + cause.what;
  if (!reason.empty()) line += ": " + reason;
  if (!cause.advice.empty()) line += "; " + cause.advice;
  return printable(std::move(line));
}

}  // namespace pat
