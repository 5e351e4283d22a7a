// Bytes written as lower-case hexadecimal digits and back, for tests that
// compare with published vectors.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::test {

std::string ToHex(std::string_view bytes);
// Pairs of hexadecimal digits to bytes; a trailing odd digit is ignored.
std::string FromHex(std::string_view hex);

}  // namespace kestrel::test
