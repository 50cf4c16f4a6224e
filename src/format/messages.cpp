#include "format/messages.hpp"

#include "format/fortran_format.hpp"

namespace shf::fmt {

std::string message_text(const MessageLine& line) {
  switch (line.style) {
    case MessageLine::Style::Plain:
    case MessageLine::Style::Raw: {
      std::string s = line.style == MessageLine::Style::Plain ? " " : "";
      for (const auto& item : line.items)
        if (const auto* t = std::get_if<std::string>(&item)) s += *t;
      return s;
    }
    case MessageLine::Style::Values:
      break;
  }
  FreeLine free;
  for (const auto& item : line.items) {
    if (const auto* t = std::get_if<std::string>(&item))
      free.text(*t);
    else if (const auto* i = std::get_if<long long>(&item))
      free.integer(*i);
    else
      free.real(std::get<double>(item));
  }
  return free.str();
}

std::vector<std::string> message_text(const std::vector<MessageLine>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const MessageLine& line : lines) out.push_back(message_text(line));
  return out;
}

}  // namespace shf::fmt
