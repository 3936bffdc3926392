#pragma once

#include <string>
#include <string_view>

namespace auscult {

// Text from the patient file is escaped where it enters a page: & < > and "
// become character references.
std::string htmlEscape(std::string_view text);
// The plain text of a page fragment: the references htmlEscape makes are
// turned back, &nbsp; becomes a blank, and tags are kept as they are.
std::string htmlUnescape(std::string_view html);

}  // namespace auscult
