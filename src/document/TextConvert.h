// Conversions between host text and PDF text strings.
//
// Host text is 8-bit Windows-1252. PDF text strings are either
// PDFDocEncoding (one byte per character) or UTF-16 big-endian behind the
// byte order mark FE FF. The two 8-bit encodings agree on most bytes; the
// fixed one-to-one table behind these functions maps the 34 places where
// they differ.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

// One byte of Windows-1252 as the PDFDocEncoding byte for the same
// character, and back. The two functions are inverse to each other over all
// 256 byte values.
unsigned char Win1252ToPdfDoc(unsigned char c);
unsigned char PdfDocToWin1252(unsigned char c);

// The Unicode code point of a Windows-1252 byte. The five bytes the code
// page leaves undefined (81, 8D, 8F, 90, 9D) give the C1 control with the
// same value, as Windows' own tables do.
char16_t Win1252ToUnicode(unsigned char c);
// The Windows-1252 byte for a code point; '?' when the code page has none.
unsigned char UnicodeToWin1252(char32_t code);

// Host text to a PDF text string: a value that already starts with FE FF is
// kept as it is; anything else is mapped byte by byte to PDFDocEncoding.
std::string HostToPdfText(std::string_view host);

// A PDF text string to host text. Behind FE FF the bytes are read as UTF-16
// big-endian and converted to Windows-1252, which is the 8-bit code page
// this library uses for host text on every platform: characters it cannot
// represent (and broken surrogates) become '?', a surrogate pair counts as
// one character, and a dangling last byte is dropped. Other values are
// mapped byte by byte from PDFDocEncoding.
std::string PdfTextToHost(std::string_view pdf);

}  // namespace kestrel
